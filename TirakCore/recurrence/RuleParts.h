#pragma once

// What a recurrence rule's parts say, read as libical's iterator reads them:
// the dates its parts on dates keep, and the rules whose dates never come.

#include <libical/ical.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace tirak::recurrence {

// Days since 1 January 1970, the date of each named as ICU's calendar names it:
// Julian before 15 October 1582, Gregorian from then on.
using DayNumber = std::int64_t;

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

DayNumber dayNumberOf(const CalendarDate& date);
// False for 5 to 14 October 1582, which the calendar's change left out: libical
// compares such a start with the dates it steps to as if they came later.
bool exists(const CalendarDate& date);
bool exists(const icaltimetype& date);
CalendarDate calendarDateOf(DayNumber day);
// Sunday 1 … Saturday 7, as ICU numbers them.
int weekdayOf(DayNumber day);

// libical's iterator ends with this year.
constexpr int lastIteratedYear = 2582;
// What looking at this many days costs, in steps of a read's work: a day
// looked at takes some 17 ns in a release build, a step about 250 ns.
constexpr std::int64_t daysPerStep = 16;

constexpr std::int64_t secondsPerDay = 86400;

// A wall time as seconds since 1970, its date as ICU's calendar names it.
using WallSeconds = std::int64_t;

WallSeconds wallSecondsOf(const icaltimetype& wall);
icaltimetype wallOf(WallSeconds seconds);

// Takes `count` steps of a read's work; false once the work is spent.
using Take = std::function<bool(std::int64_t count)>;
// Given each time found with how often libical gives it; false stops the walk.
using Each = std::function<bool(WallSeconds time, int times)>;

std::int64_t floorDivide(std::int64_t a, std::int64_t b);
std::int64_t ceilDivide(std::int64_t a, std::int64_t b);

// Days or steps looked at, handed to the read's work in lumps of about 64 days' worth.
class Charge {
public:
    explicit Charge(const Take& take)
        : take_(take)
    {
    }
    // False once the work is spent.
    bool add(std::int64_t units);

private:
    static constexpr std::int64_t lump = 64;
    const Take& take_;
    std::int64_t pending_ = 0;
};

bool has(const short* parts);

template <std::size_t size>
std::int64_t countOf(const short (&parts)[size])
{
    std::int64_t count = 0;
    while (count < static_cast<std::int64_t>(size) && parts[count] != ICAL_RECURRENCE_ARRAY_MAX) ++count;
    return count;
}

template <std::size_t size>
bool within(const short (&parts)[size], int highest)
{
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] < 0 || parts[i] > highest) return false;
    return true;
}

// A time part libical checks against a date start's midnight: without 0 it keeps no time.
template <std::size_t size>
bool leavesOutMidnight(const short (&parts)[size])
{
    if (!has(parts)) return false;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] == 0) return false;
    return true;
}

// The values libical compares a field with; others never match it.
template <std::size_t bits, std::size_t size>
std::optional<std::bitset<bits>> valuesOf(const short (&parts)[size])
{
    if (!has(parts)) return std::nullopt;
    std::bitset<bits> values;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] >= 0 && static_cast<std::size_t>(parts[i]) < bits) values.set(static_cast<std::size_t>(parts[i]));
    return values;
}

// The parts on dates of a rule of seconds, minutes, hours or days, which
// keep or drop each date whole. libical compares their values with the
// date's as they stand: a weekday with a position, a day counted from the
// month's or the year's end, keeps no date.
class DateParts {
public:
    static DateParts of(const icalrecurrencetype& rule);

    bool any() const { return weekdays_ || monthDays_ || months_ || yearDays_; }
    // Whether only weekdays are named, so that the dates kept repeat every week.
    bool onWeekdaysAlone() const { return weekdays_ && !monthDays_ && !months_ && !yearDays_; }
    bool keeps(DayNumber day) const;

private:
    std::optional<std::bitset<8>> weekdays_;
    std::optional<std::bitset<32>> monthDays_;
    std::optional<std::bitset<13>> months_;
    std::optional<std::bitset<367>> yearDays_;
};

// A rule of seconds, minutes, hours or days: libical steps it by a fixed
// time and drops the steps its parts refuse one by one, inside one call.
bool stepsByFixedTime(const icalrecurrencetype& rule);

} // namespace tirak::recurrence
