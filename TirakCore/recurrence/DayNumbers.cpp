/*
 * Converts between dates and a running count of days by arithmetic alone, with one pair of
 * functions for the Gregorian calendar and one for the Julian. The two public conversions choose
 * between them at 15 October 1582, by date in one direction and by day number in the other. Both
 * calendars share one count, so differences of day numbers are true distances even across the
 * change.
 */
#include "TirakCore/recurrence/DayNumbers.h"

#include <tuple>

namespace tirak::recurrence {

namespace {

// Days from 1 January 1970 to a proleptic Gregorian date, for any year.
DayNumber gregorianDayNumberOf(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Years are counted from March, which puts the leap day last: January 1970 becomes month 10 of
    // 1969, with (153 * 10 + 2) / 5 = 306 days before it.
    year -= month <= 2;
    const std::int64_t era = floorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CalendarDate gregorianDateOf(DayNumber day)
{
    day += 719468;
    const std::int64_t era = floorDivide(day, 146097);
    const std::int64_t dayOfEra = day - era * 146097;
    // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
    // spill into the next year.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = shifted + (shifted < 10 ? 3 : -9);
    return {static_cast<int>(yearOfEra + era * 400 + (month <= 2)), static_cast<int>(month),
            static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1)};
}

// The Julian day number of 1 January 1970.
constexpr std::int64_t julianDayOfEpoch = 2440588;

DayNumber julianDayNumberOf(const CalendarDate& date)
{
    // 1 for January and February, else 0: those two months count as the 11th and 12th of the year
    // before.
    const std::int64_t a = (14 - date.month) / 12;
    const std::int64_t y = std::int64_t{date.year} + 4800 - a;
    const std::int64_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + floorDivide(y, 4) - 32083 - julianDayOfEpoch;
}

CalendarDate julianDateOf(DayNumber day)
{
    // Undoes the sum above: d is the March-based year plus 4800, e the day within it from 0, and m
    // the month from March as 0.
    const std::int64_t c = day + julianDayOfEpoch + 32082;
    const std::int64_t d = floorDivide(4 * c + 3, 1461);
    const std::int64_t e = c - floorDivide(1461 * d, 4);
    const std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// ICU's calendar is Gregorian from 15 October 1582, Julian before.
const DayNumber gregorianFrom = gregorianDayNumberOf(1582, 10, 15);

} // namespace

DayNumber dayNumberOf(const CalendarDate& date)
{
    // 4 October 1582 gives -141428 and 15 October -141427, so the count has no gap. The left-out 5
    // October is read as Julian and gives -141427 too.
    if (std::tie(date.year, date.month, date.day) < std::make_tuple(1582, 10, 15)) return julianDayNumberOf(date);
    return gregorianDayNumberOf(date.year, date.month, date.day);
}

CalendarDate calendarDateOf(DayNumber day)
{
    return day < gregorianFrom ? julianDateOf(day) : gregorianDateOf(day);
}

bool exists(const CalendarDate& date)
{
    return !(date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14);
}

// 1 January 1970 was a Thursday.
int weekdayOf(DayNumber day) { return static_cast<int>(((day + 4) % 7 + 7) % 7) + 1; }

DayNumber lastIteratedDay()
{
    static const DayNumber day = dayNumberOf({lastIteratedYear, 12, 31});
    return day;
}

} // namespace tirak::recurrence
