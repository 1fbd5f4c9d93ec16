/*
 * Converts between calendar dates, day numbers and wall seconds, and tests which days a rule's
 * date parts keep. Both directions switch calendars at 15 October 1582, so they must change
 * together. Wall seconds build on day numbers. DateParts turns a rule's lists into bitsets once
 * and then answers for each day from those.
 */
#include "TirakCore/recurrence/RuleParts.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <tuple>

namespace tirak::recurrence {

namespace {

// ICU's calendar is Gregorian from 15 October 1582, Julian before.
const DayNumber gregorianFrom =
    std::chrono::sys_days(std::chrono::year{1582} / std::chrono::October / 15).time_since_epoch().count();

// The Julian day number of 1 January 1970.
constexpr std::int64_t julianDayOfEpoch = 2440588;

// Counts years from March, so that a leap day comes last and needs no case of its own; a is 1 for
// January and February. 4 October 1582 gives y 6382, m 7 and the result -141428, the day before
// gregorianFrom.
DayNumber julianDayNumberOf(const CalendarDate& date)
{
    const std::int64_t a = (14 - date.month) / 12;
    const std::int64_t y = std::int64_t{date.year} + 4800 - a;
    const std::int64_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083 - julianDayOfEpoch;
}

// Undoes julianDayNumberOf: d is the year from March, e the day within it from 0, m the month with
// March as 0. m / 10 is 1 for January and February, which moves them into the next year.
CalendarDate julianDateOf(DayNumber day)
{
    const std::int64_t c = day + julianDayOfEpoch + 32082;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

} // namespace

DayNumber dayNumberOf(const CalendarDate& date)
{
    using namespace std::chrono;
    // The ten dates left out come here too: 5 October 1582 gets the same number as 15 October.
    if (std::tie(date.year, date.month, date.day) < std::make_tuple(1582, 10, 15)) return julianDayNumberOf(date);
    const year_month_day gregorian{year{date.year}, month{static_cast<unsigned>(date.month)},
                                   day{static_cast<unsigned>(date.day)}};
    return sys_days(gregorian).time_since_epoch().count();
}

bool exists(const CalendarDate& date)
{
    return !(date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14);
}

bool exists(const icaltimetype& date) { return exists(CalendarDate{date.year, date.month, date.day}); }

CalendarDate calendarDateOf(DayNumber day)
{
    using namespace std::chrono;
    if (day < gregorianFrom) return julianDateOf(day);
    const year_month_day date{sys_days(days(day))};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// 1 January 1970 was a Thursday.
int weekdayOf(DayNumber day) { return static_cast<int>(((day + 4) % 7 + 7) % 7) + 1; }

WallSeconds wallSecondsOf(const icaltimetype& wall)
{
    const std::int64_t clock = wall.is_date ? 0 : std::int64_t{wall.hour} * 3600 + wall.minute * 60 + wall.second;
    return dayNumberOf({wall.year, wall.month, wall.day}) * secondsPerDay + clock;
}

icaltimetype wallOf(WallSeconds seconds)
{
    // Rounding down keeps the clock within 0 to 86399: -1 becomes day -1 at 23:59:59.
    const DayNumber day = floorDivide(seconds, secondsPerDay);
    const std::int64_t clock = seconds - day * secondsPerDay;
    const CalendarDate date = calendarDateOf(day);
    icaltimetype wall = icaltime_null_time();
    wall.year = date.year, wall.month = date.month, wall.day = date.day;
    wall.hour = static_cast<int>(clock / 3600), wall.minute = static_cast<int>(clock / 60 % 60);
    wall.second = static_cast<int>(clock % 60);
    return wall;
}

// Plain division rounds towards zero, which would put second -1 on day 0. b must be positive.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::int64_t ceilDivide(std::int64_t a, std::int64_t b) { return -floorDivide(-a, b); }

bool Charge::add(std::int64_t units)
{
    // Work is taken once 1024 units are pending: 1030 take 64 steps and leave 6. Below that the
    // answer is true without asking.
    pending_ += units;
    if (pending_ < lump * daysPerStep) return true;
    const std::int64_t steps = pending_ / daysPerStep;
    pending_ %= daysPerStep;
    return take_(steps);
}

bool has(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

DateParts DateParts::of(const icalrecurrencetype& rule)
{
    DateParts parts;
    // An absent list gives no set and restricts nothing; a list with no value in range gives an
    // empty set, which keeps no day. 2MO is stored as 18, past the 8 bits.
    parts.weekdays_ = valuesOf<8>(rule.by_day);
    parts.monthDays_ = valuesOf<32>(rule.by_month_day);
    parts.months_ = valuesOf<13>(rule.by_month);
    parts.yearDays_ = valuesOf<367>(rule.by_year_day);
    return parts;
}

bool DateParts::keeps(DayNumber day) const
{
    // The weekday follows from the day number alone, so it is tested before the date is worked
    // out.
    if (weekdays_ && !weekdays_->test(static_cast<std::size_t>(weekdayOf(day)))) return false;
    if (!monthDays_ && !months_ && !yearDays_) return true;
    const CalendarDate date = calendarDateOf(day);
    if (monthDays_ && !monthDays_->test(static_cast<std::size_t>(date.day))) return false;
    if (months_ && !months_->test(static_cast<std::size_t>(date.month))) return false;
    if (yearDays_) {
        // Taken from day numbers, so the ten dates left out are not counted: 31 December 1582 is
        // day 355.
        const DayNumber ofYear = day - dayNumberOf({date.year, 1, 1}) + 1;
        if (ofYear < 1 || ofYear >= 367 || !yearDays_->test(static_cast<std::size_t>(ofYear))) return false;
    }
    return true;
}

bool stepsByFixedTime(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
           || rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_DAILY_RECURRENCE;
}

} // namespace tirak::recurrence
