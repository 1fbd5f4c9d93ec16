#pragma once

// The marks of the days of a month grid, worked out once per redraw from the
// navigation, today, the task list, the prebuilt personal-event index and the
// occasions. Both grids (the calendar page's and the panel's) draw from it
// and colour their day numbers by the same rule.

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
    bool friday = false;   // only the weekday header is red; the number follows the occasions
    bool dueTask = false;  // a task of any column is due that day
    // The personal-event index lists an event that day; looked up only when
    // no task is due that day, since either makes the day personal.
    bool events = false;
    bool showable = true;  // its month can be shown (false only past the ends of the calendar)

    bool outside() const { return !inMonth; }
    bool personal() const { return dueTask || events; }

    friend bool operator==(const DayMarks&, const DayMarks&) = default;
};

// The number colour of a day in either grid, first that applies: selected,
// holiday (a neighbouring month's holiday stays red), outside, ink. A Friday
// is coloured only when it is a holiday.
enum class DayNumberColor { white, holiday, muted, ink };
DayNumberColor dayNumberColor(const DayMarks& marks);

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
