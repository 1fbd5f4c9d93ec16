/*
 * Counts how often an all-day event recurs on a day, or before it, under a rule of seconds,
 * minutes or hours, by arithmetic instead of stepping through the times. AllDaySeries::of turns
 * the rule into a step in seconds, a number of times per step, day filters and a first and last
 * day, or gives nothing for a rule this arithmetic does not cover. timesOn and timesBefore then
 * work from those values, on day numbers counted from 1 January 1970. dayNumberOf and
 * calendarDateOf convert between such numbers and dates, changing from Julian to Gregorian in
 * October 1582.
 */
#include "TirakCore/platform/CalendarStoreAllDaySeries.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <strings.h>
#include <tuple>

namespace tirak::calendarexpansion {

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// libical's iterator ends with this year.
constexpr int lastIteratedYear = 2582;
// What looking at this many days costs, in steps of a walk.
constexpr std::int64_t daysPerStep = 256;

// ICU's calendar is Gregorian from 15 October 1582, Julian before.
const DayNumber gregorianFrom =
    std::chrono::sys_days(std::chrono::year{1582} / std::chrono::October / 15).time_since_epoch().count();

// The Julian day number of 1 January 1970.
constexpr std::int64_t julianDayOfEpoch = 2440588;

// The year is taken to begin in March, so that the leap day comes last and (153 * m + 2) / 5 gives
// the days before month m. 4 October 1582 has a = 0, y = 6382 and m = 7 and becomes -141428, one
// less than the Gregorian 15 October, so the numbers run on without a gap.
DayNumber julianDayNumberOf(const CalendarDate& date)
{
    const std::int64_t a = (14 - date.month) / 12;
    const std::int64_t y = std::int64_t{date.year} + 4800 - a;
    const std::int64_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083 - julianDayOfEpoch;
}

// Undoes julianDayNumberOf: d is the year from March, e the day in it from 0, m the month with
// March as 0. For -141428 they are 6382, 217 and 7, which give back 4 October 1582.
CalendarDate julianDateOf(DayNumber day)
{
    const std::int64_t c = day + julianDayOfEpoch + 32082;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// Rounds up, for a positive b: 7 by 2 gives 4, -7 by 2 gives -3.
std::int64_t ceilDivide(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

bool has(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// The bound on size ends the count of a full list, which has no end mark. A value listed twice
// counts twice.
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

// A time part libical checks against the date start's midnight: without 0 it keeps no time.
template <std::size_t size>
bool leavesOutMidnight(const short (&parts)[size])
{
    if (!has(parts)) return false;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] == 0) return false;
    return true;
}

// The values libical compares a date's field with; others never match it.
template <std::size_t bits, std::size_t size>
std::optional<std::bitset<bits>> valuesOf(const short (&parts)[size])
{
    // No set means no restriction, but an empty set matches no day, as BYMONTHDAY=-1 alone leaves
    // it.
    if (!has(parts)) return std::nullopt;
    std::bitset<bits> values;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] >= 0 && static_cast<std::size_t>(parts[i]) < bits) values.set(static_cast<std::size_t>(parts[i]));
    return values;
}

// Sunday 1 … Saturday 7; 1 January 1970 was a Thursday.
int weekdayOf(DayNumber day) { return static_cast<int>(((day + 4) % 7 + 7) % 7) + 1; }

} // namespace

DayNumber dayNumberOf(const CalendarDate& date)
{
    using namespace std::chrono;
    if (std::tie(date.year, date.month, date.day) < std::make_tuple(1582, 10, 15)) return julianDayNumberOf(date);
    const year_month_day gregorian{year{date.year}, month{static_cast<unsigned>(date.month)},
                                   day{static_cast<unsigned>(date.day)}};
    return sys_days(gregorian).time_since_epoch().count();
}

CalendarDate calendarDateOf(DayNumber day)
{
    using namespace std::chrono;
    if (day < gregorianFrom) return julianDateOf(day);
    const year_month_day date{sys_days(days(day))};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::optional<AllDaySeries> AllDaySeries::of(const icalrecurrencetype& rule, const CalendarDate& start)
{
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE
        && rule.freq != ICAL_HOURLY_RECURRENCE)
        return std::nullopt;
    if (has(rule.by_week_no) || has(rule.by_set_pos) || rule.interval < 1 || start.year == 1582) return std::nullopt;
    if (rule.rscale && strcasecmp(rule.rscale, "GREGORIAN") != 0) return std::nullopt;
    // A second 60 would carry a step's last minute into the next day.
    if (!within(rule.by_second, 59) || !within(rule.by_minute, 59) || !within(rule.by_hour, 23)) return std::nullopt;

    AllDaySeries series;
    const std::int64_t interval = rule.interval;
    const std::int64_t seconds = has(rule.by_second) ? countOf(rule.by_second) : 1;
    const std::int64_t minutes = has(rule.by_minute) ? countOf(rule.by_minute) : 1;
    const std::int64_t hours = has(rule.by_hour) ? countOf(rule.by_hour) : 1;
    // A listed value of the rule's own unit takes the place of its interval: the list, then the next unit.
    bool never = leavesOutMidnight(rule.by_hour);
    // Lists of the rule's own and smaller units multiply the times per step; lists of larger units
    // are just checked against midnight. Every 15 minutes with BYSECOND=0,30 is a step of 900
    // seconds with 2 times, 192 a day.
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        series.step_ = has(rule.by_second) ? 60 : interval;
        series.timesPerStep_ = seconds;
        never = never || leavesOutMidnight(rule.by_second) || leavesOutMidnight(rule.by_minute);
        break;
    case ICAL_MINUTELY_RECURRENCE:
        series.step_ = has(rule.by_minute) ? 3600 : 60 * interval;
        series.timesPerStep_ = seconds * minutes;
        never = never || leavesOutMidnight(rule.by_minute);
        break;
    default:
        series.step_ = has(rule.by_hour) ? secondsPerDay : 3600 * interval;
        series.timesPerStep_ = seconds * minutes * hours;
        break;
    }
    if (never) series.timesPerStep_ = 0;
    series.weekdays_ = valuesOf<8>(rule.by_day);
    series.monthDays_ = valuesOf<32>(rule.by_month_day);
    series.months_ = valuesOf<13>(rule.by_month);
    series.yearDays_ = valuesOf<367>(rule.by_year_day);
    series.first_ = dayNumberOf(start);
    series.last_ = dayNumberOf({lastIteratedYear, 12, 31});
    // UNTIL counts by its date, that day included; its time of day is not looked at.
    if (!icaltime_is_null_time(rule.until))
        series.last_ = std::min(series.last_, dayNumberOf({rule.until.year, rule.until.month, rule.until.day}));
    return series;
}

bool AllDaySeries::keeps(DayNumber day) const
{
    if (weekdays_ && !weekdays_->test(static_cast<std::size_t>(weekdayOf(day)))) return false;
    // Weekdays need no date, so a series without other filters skips the conversion.
    if (!monthDays_ && !months_ && !yearDays_) return true;
    const CalendarDate date = calendarDateOf(day);
    if (monthDays_ && !monthDays_->test(static_cast<std::size_t>(date.day))) return false;
    if (months_ && !months_->test(static_cast<std::size_t>(date.month))) return false;
    if (yearDays_) {
        const DayNumber ofYear = day - dayNumberOf({date.year, 1, 1}) + 1;
        if (ofYear < 1 || ofYear >= 367 || !yearDays_->test(static_cast<std::size_t>(ofYear))) return false;
    }
    return true;
}

// Steps fall on multiples of step_ seconds from the first day's midnight, and the difference
// counts those within the day at this offset. Steps of 7 hours give 4 on the first day and 7 - 4 =
// 3 on the second; steps of 36 hours give 1, 1 and 0.
std::int64_t AllDaySeries::stepsOn(std::int64_t offset) const
{
    return ceilDivide((offset + 1) * secondsPerDay, step_) - ceilDivide(offset * secondsPerDay, step_);
}

std::int64_t AllDaySeries::timesOn(DayNumber day) const
{
    if (day < first_ || day > last_ || timesPerStep_ == 0 || !keeps(day)) return 0;
    return stepsOn(day - first_) * timesPerStep_;
}

// Counts from the first day up to but not including the given day. Adds to work what the days
// looked at cost, but does not stop early on it.
std::int64_t AllDaySeries::timesBefore(DayNumber day, std::int64_t& work) const
{
    const std::int64_t length = std::min(day, last_ + 1) - first_;
    if (length <= 0 || timesPerStep_ == 0) return 0;
    // Without filters the daily differences of stepsOn add up to one division, which costs no
    // work.
    if (!weekdays_ && !monthDays_ && !months_ && !yearDays_) return ceilDivide(length * secondsPerDay, step_) * timesPerStep_;

    const auto sum = [&](std::int64_t from, std::int64_t to) {
        work += (to - from) / daysPerStep + 1;
        std::int64_t times = 0;
        for (std::int64_t offset = from; offset < to; ++offset)
            if (keeps(first_ + offset)) times += stepsOn(offset);
        return times * timesPerStep_;
    };
    // These filters follow the calendar's months and years, so the days are tested one by one.
    if (monthDays_ || months_ || yearDays_) return sum(0, length);
    // Weekdays alone: the days' steps repeat every step's worth of days, the weekdays every seven.
    const std::int64_t cycle = std::lcm(std::int64_t{7}, step_ / std::gcd(step_, secondsPerDay));
    if (length <= cycle) return sum(0, length);
    // Steps of 5 hours repeat after 5 days, with the weekdays after 35. For 100 days the first 35
    // are summed and doubled, then days 70 to 99 are added.
    return length / cycle * sum(0, cycle) + sum(length / cycle * cycle, length);
}

} // namespace tirak::calendarexpansion
