#pragma once

// The months of ICU's Chinese or Dangi calendar, from the table the build asked ICU for (LunarTables.h),
// as ICU's own calendar reads its new moons and new years: the first day of the month a day is in, the
// first month that begins on or after a day, each month's number and leap mark, each year's new year.
//
// Outside the table's years (-10 through 10010, as ICU numbers them), where no rule gives a time, the
// months go on by the mean month, each year from the first new moon from 21 January, its thirteenth
// month a leap twelfth: a calendar of the same shape, not ICU's.

#include "TirakCore/recurrence/LunarTables.h"

#include <cstdint>
#include <vector>

namespace tirak::recurrence {

class LunarMonths {
public:
    static const LunarMonths& chinese();
    static const LunarMonths& dangi();

    explicit LunarMonths(const LunarTable& table);

    // Days are counted from 1 January 1970, years are proleptic Gregorian.
    std::int64_t monthOf(std::int64_t day) const { return dayOfMonth(indexOf(day)); }
    std::int64_t monthFrom(std::int64_t day) const { return dayOfMonth(indexFrom(day)); }
    struct Name {
        int month = 0; // from 0
        bool leap = false;
    };
    // Of the month beginning on `firstDay`.
    Name nameOf(std::int64_t firstDay) const;
    std::int64_t newYear(std::int64_t year) const;

    // The proleptic Gregorian year and month (from 0) of a day.
    static std::int64_t gregorianYearOf(std::int64_t day);
    static int gregorianMonthOf(std::int64_t day);

private:
    // Months are numbered from the table's first: below 0 and past its last they go on by the mean month.
    std::int64_t dayOfMonth(std::int64_t index) const;
    std::int64_t indexOf(std::int64_t day) const;   // of the month the day is in
    std::int64_t indexFrom(std::int64_t day) const; // of the first month beginning on or after the day

    const LunarTable& table_;
    std::vector<std::int32_t> firstDays_; // of each month of the table, from 1970
};

} // namespace tirak::recurrence
