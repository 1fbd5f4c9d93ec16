#pragma once

// The calendar widget: today's Solar Hijri date with its Gregorian
// equivalent, the month grid with holidays and the neighbouring months'
// days, and a short agenda. Its pieces (month title, month grid, day cell,
// day link) also serve the calendar-and-markets face.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/Occasion.h"
#include "TirakWidgets/faces/chrome/WidgetSurface.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <QUrl>

#include <functional>
#include <vector>

namespace tirak::widgets::face {

// The occasions of a day; the shared table in the programs.
using OccasionLookup = std::function<std::vector<Occasion>(const CivilDay&)>;
OccasionLookup sharedOccasions();

// "lomarin://date/YYYY-MM-DD" of the day's Gregorian date.
QUrl dayURL(const CivilDay& day);

// What one day cell shows and says.
struct DayCell {
    CivilDay day;
    bool inMonth = false;
    bool today = false;
    bool holiday = false; // a public holiday that is not provisional
    QString number{};
    QString accessibilityLabel{};
    QString accessibilityValue{}; // "Today", "Public holiday", both, or empty

    friend bool operator==(const DayCell&, const DayCell&) = default;
};
DayCell dayCell(const CivilDay& day, const TirakEntry& entry, const OccasionLookup& occasions);

// The seven weekday headings from Saturday.
std::vector<QString> weekdayHeadings(bool persian);

NodePtr dayNumber(const DayCell& cell, const FaceContext& context, qreal size, qreal diameter,
                  const std::optional<QString>& weekdayHeading);
NodePtr monthTitle(const TirakEntry& entry, const FaceContext& context, bool compact);
NodePtr monthGrid(const TirakEntry& entry, const FaceContext& context, const OccasionLookup& occasions, bool compact,
                  bool tight);

// The whole face for the context's family, with its widget link.
FaceContent calendarFace(const TirakEntry& entry, const FaceContext& context, const OccasionLookup& occasions);

} // namespace tirak::widgets::face
