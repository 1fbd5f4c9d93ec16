/*
 * Turns libical's wall times into one count of seconds and back, by day number and clock, ignoring
 * any zone; a date counts as its midnight and comes back as a date-time.
 */
#include "TirakCore/recurrence/WallSeconds.h"

namespace tirak::recurrence {

WallSeconds wallSecondsOf(const icaltimetype& wall)
{
    const std::int64_t clock = wall.is_date ? 0 : std::int64_t{wall.hour} * 3600 + wall.minute * 60 + wall.second;
    return dayNumberOf({wall.year, wall.month, wall.day}) * secondsPerDay + clock;
}

icaltimetype wallOf(WallSeconds seconds)
{
    // Floored, so that times before 1970 keep a clock from 0 up: -1 is day -1 at 23:59:59.
    const DayNumber day = floorDivide(seconds, secondsPerDay);
    const std::int64_t clock = seconds - day * secondsPerDay;
    const CalendarDate date = calendarDateOf(day);
    icaltimetype wall = icaltime_null_time();
    wall.year = date.year, wall.month = date.month, wall.day = date.day;
    wall.hour = static_cast<int>(clock / 3600), wall.minute = static_cast<int>(clock / 60 % 60);
    wall.second = static_cast<int>(clock % 60);
    return wall;
}

bool exists(const icaltimetype& date) { return exists(CalendarDate{date.year, date.month, date.day}); }

} // namespace tirak::recurrence
