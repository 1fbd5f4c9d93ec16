/*
 * Finds lunar months by day number, from a packed table of month lengths inside its range and from
 * the mean month outside it. Months carry an index counted from the table's first: dayOfMonth
 * turns an index into a first day, indexOf inverts that, and the other month look-ups build on the
 * two. The constructor fills firstDays_ and nothing changes it later. The Gregorian helpers at the
 * end need no table.
 */
#include "TirakCore/recurrence/LunarMonths.h"

#include <algorithm>
#include <cmath>

namespace tirak::recurrence {

namespace {

constexpr double meanMonth = 29.530588853; // days, as ICU's astronomy takes it
// The first day of every sixteenth month is kept; the others are counted on from it by their lengths.
constexpr int everyKept = 16;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::int64_t dayOf(std::int64_t year, int month, int day)
{
    // Years are taken to begin in March, which puts the leap day last: 1 January 1970 becomes day
    // 306 of 1969, and the sum below comes to 0.
    year -= month <= 2;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

int monthLength(std::uint8_t byte) { return 29 + (byte >> 5 & 1); }

} // namespace

const LunarMonths& LunarMonths::chinese()
{
    static const LunarMonths months(chineseMonths);
    return months;
}

const LunarMonths& LunarMonths::dangi()
{
    static const LunarMonths months(dangiMonths);
    return months;
}

// Only a reference to the table is kept, so the table must outlive the object.
LunarMonths::LunarMonths(const LunarTable& table)
    : table_(table)
{
    std::int64_t day = table.firstMonth;
    for (int i = 0; i < table.months; ++i) {
        if (i % everyKept == 0) firstDays_.push_back(static_cast<std::int32_t>(day));
        day += monthLength(table.monthBytes[i]);
    }
}

std::int64_t LunarMonths::dayOfMonth(std::int64_t index) const
{
    // Index -1 begins 30 days before the table and -2 begins 59, multiples of the mean month
    // rounded.
    if (index < 0) return table_.firstMonth - std::llround(static_cast<double>(-index) * meanMonth);
    if (index >= table_.months) {
        const std::int64_t last = table_.months - 1;
        return dayOfMonth(last) + std::llround(static_cast<double>(index - last) * meanMonth);
    }
    std::int64_t day = firstDays_[static_cast<std::size_t>(index / everyKept)];
    // Month 37 starts from the kept day of month 32 and adds the lengths of months 32 to 36.
    for (std::int64_t i = index - index % everyKept; i < index; ++i) day += monthLength(table_.monthBytes[i]);
    return day;
}

std::int64_t LunarMonths::indexOf(std::int64_t day) const
{
    // The mean month finds it, or a neighbour: a new moon is less than a day from its mean.
    auto index = static_cast<std::int64_t>(std::floor(static_cast<double>(day - table_.firstMonth) / meanMonth));
    while (dayOfMonth(index) > day) --index;
    while (dayOfMonth(index + 1) <= day) ++index;
    // Here dayOfMonth(index) <= day < dayOfMonth(index + 1), however far off the first guess was.
    return index;
}

std::int64_t LunarMonths::indexFrom(std::int64_t day) const
{
    const std::int64_t index = indexOf(day);
    return dayOfMonth(index) == day ? index : index + 1;
}

LunarMonths::Name LunarMonths::nameOf(std::int64_t firstDay) const
{
    const std::int64_t index = indexOf(firstDay);
    if (index >= 0 && index < table_.months) {
        const std::uint8_t byte = table_.monthBytes[index];
        return {byte & 15, (byte >> 4 & 1) != 0};
    }
    std::int64_t year = gregorianYearOf(firstDay);
    // A month that begins before its Gregorian year's new year is counted from the previous one.
    if (firstDay < newYear(year)) --year;
    const std::int64_t counted = index - indexOf(newYear(year));
    // Counts 0 to 11 are plain months; a thirteenth, count 12, becomes month 11 with the leap
    // mark.
    return {static_cast<int>(std::min<std::int64_t>(counted, 11)), counted >= 12};
}

std::int64_t LunarMonths::newYear(std::int64_t year) const
{
    if (year >= table_.firstYear && year <= table_.lastYear)
        return dayOf(year, 1, 1) + table_.newYears[year - table_.firstYear];
    return monthFrom(dayOf(year, 1, 21));
}

std::int64_t LunarMonths::gregorianYearOf(std::int64_t day)
{
    day += 719468;
    const std::int64_t era = floorDiv(day, 146097);
    const std::int64_t dayOfEra = day - era * 146097;
    // Leap days are taken out so that dividing by 365 gives the year; the last term keeps the
    // era's final day, 146096, in year 399 rather than 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    return yearOfEra + era * 400 + ((5 * dayOfYear + 2) / 153 >= 10);
}

int LunarMonths::gregorianMonthOf(std::int64_t day)
{
    day += 719468;
    const std::int64_t dayOfEra = day - floorDiv(day, 146097) * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153; // from March
    // March is 0 in shifted and 2 in the result; January is 10 and becomes 0.
    return static_cast<int>(shifted < 10 ? shifted + 2 : shifted - 10);
}

} // namespace tirak::recurrence
