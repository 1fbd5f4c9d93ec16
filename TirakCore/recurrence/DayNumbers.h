#pragma once

// Dates as day numbers, named as ICU's calendar names them: Julian before
// 15 October 1582, Gregorian from then on, in 64-bit arithmetic that any
// year a rule can reach stays within.

#include <cstdint>

namespace tirak::recurrence {

// Days since 1 January 1970.
using DayNumber = std::int64_t;

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

constexpr std::int64_t secondsPerDay = 86400;

// libical's iterator gives no time past this year.
constexpr int lastIteratedYear = 2582;

DayNumber dayNumberOf(const CalendarDate& date);
CalendarDate calendarDateOf(DayNumber day);
// False for 5 to 14 October 1582, which the calendar's change left out: libical
// compares such a start with the dates it steps to as if they came later.
bool exists(const CalendarDate& date);
// Sunday 1 … Saturday 7, as ICU numbers them.
int weekdayOf(DayNumber day);
// The last day libical's iterator gives a time on.
DayNumber lastIteratedDay();

constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr std::int64_t ceilDivide(std::int64_t a, std::int64_t b) { return -floorDivide(-a, b); }

} // namespace tirak::recurrence
