#pragma once

// The month and weekday names of the calendars. Out-of-range numbers give an
// empty text rather than a read outside the table.

#include <cstdint>
#include <string_view>

namespace tirak {

// Month 1 (Farvardin) ... 12 (Esfand): the Persian table or the Latin one.
std::string_view persianMonthName(std::int64_t month, bool persian);

// Weekday 1 (Sunday) ... 7 (Saturday), numbered as ICU and the platform do.
std::string_view weekdayName(std::int64_t weekday, bool persian);

} // namespace tirak
