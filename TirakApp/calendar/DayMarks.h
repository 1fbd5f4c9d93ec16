#pragma once

// The marks of the days of a month grid, worked out once per redraw from the
// navigation, today, the task list, the prebuilt personal-event index and the
// occasions. Both grids (the calendar page's and the panel's) draw from it;
// each keeps its own colour precedence.

#include "TirakCore/calendar/CalendarNavigation.h"
#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/tasks/BoardTask.h"

#include <unordered_set>
#include <vector>

namespace tirak {

class CalendarOccasions;
class EventDayIndex;

struct DayMarks {
    CivilDay day;
    bool inMonth = false;  // of the visible month; neighbouring days are "outside"
    bool selected = false; // the selection, when it lies in the visible month
    bool today = false;    // only within the visible month
    bool holiday = false;  // an occasion of the day is a public holiday
    bool occasion = false; // an occasion of the day is not a public holiday
    bool friday = false;
    bool dueTask = false;  // a task of any column is due that day
    // The personal-event index lists an event that day; looked up only when
    // no task is due that day, since either makes the day personal.
    bool events = false;
    bool showable = true;  // its month can be shown (false only past the ends of the calendar)

    bool outside() const { return !inMonth; }
    bool personal() const { return dueTask || events; }

    friend bool operator==(const DayMarks&, const DayMarks&) = default;
};

// The number colour of a day, first that applies; the two grids differ on purpose.
enum class DayNumberColor { white, holiday, muted, ink };

// Calendar page: selected, holiday, outside, ink (a neighbouring holiday stays red).
DayNumberColor pageNumberColor(const DayMarks& marks);
// Panel: selected, outside, holiday, ink (a neighbouring day is always grey).
DayNumberColor panelNumberColor(const DayMarks& marks);

// The background of a day in the calendar page's grid, first that applies.
enum class DayBackground { selection, todayRing, hover, none };
DayBackground pageBackground(const DayMarks& marks, bool hovered);

class DayMarksModel {
public:
    // The due days of the tasks, done tasks included.
    static std::unordered_set<CivilDay> dueDays(const std::vector<BoardTask>& tasks);

    // The first monthWeekCount() x 7 days of the visible month's grid, marked.
    // `events` may be null (no index yet); it is read only for days that no
    // task is due on.
    static std::vector<DayMarks> month(const CalendarNavigation& navigation, const CivilDay& today,
                                       const std::unordered_set<CivilDay>& dueDays, const EventDayIndex* events,
                                       const CalendarOccasions& occasions);
};

} // namespace tirak
