#pragma once

// Persian (Solar Hijri) and Gregorian dates on a plain day count, with every
// answer taken from ICU. Calendars are redrawn constantly, so ICU's own year
// starts and month lengths are kept per year and reused; a year whose ICU
// answers do not form a plain sequence of months (the Gregorian calendar's
// 1582 cutover) and anything beyond the kept years go to ICU directly.
//
// Both calendars are pinned to UTC. The Gregorian one is ICU's, which is
// Julian before 15 October 1582, as the platform calendar is.

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class Calendar;
class TimeZone;
U_NAMESPACE_END

namespace tirak::calendar_detail {

// Days since 1970-01-01, taken at UTC.
using DayNumber = std::int64_t;

inline constexpr std::int64_t millisecondsPerDay = 86'400'000;

struct YearMonthDay {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    friend bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

// The day of a Persian date, none when the date does not exist (31 Mehr,
// 30 Esfand of a common year) or lies outside years 1 ... 9999.
std::optional<DayNumber> persianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day);
YearMonthDay persianDate(DayNumber day);
// Days of a Persian month; 0 outside years 1 ... 9999 or months 1 ... 12.
int persianMonthLength(std::int64_t year, std::int64_t month);

// The same for the Gregorian calendar, years 1 ... 9999.
std::optional<DayNumber> gregorianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day);
YearMonthDay gregorianDate(DayNumber day);

// Fresh ICU calendars pinned to UTC (ICU calendars are not thread-safe: one
// per call or per thread).
std::unique_ptr<icu::Calendar> makePersianCalendar(const icu::TimeZone& zone);
std::unique_ptr<icu::Calendar> makeGregorianCalendar(const icu::TimeZone& zone);

// floor(a / b) for b > 0.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace tirak::calendar_detail
