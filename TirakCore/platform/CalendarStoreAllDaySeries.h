#pragma once

// An all-day series of hours, minutes or seconds, counted rather than walked.
//
// libical walks such a series from its start's midnight (UTC, in ICU's
// calendar: Julian before 15 October 1582) in steps of its interval, or of the
// next larger unit when the rule lists values of its own unit, each step giving
// as many times as its listed smaller units multiply to, all on the step's date.
// A date start keeps hours, minutes and seconds at midnight's, so only the
// rule's parts on dates (weekday, day of the month or year, month) keep or drop
// a time. COUNT counts the times kept; the series' dates are the dates they fall
// on. Each date's times follow from its distance to the start, so any window is
// reached at once, however long the rule's cycle.

#include <libical/ical.h>

#include <bitset>
#include <cstdint>
#include <optional>

namespace tirak::calendarexpansion {

// Days since 1 January 1970, the date of each named as ICU's calendar names it.
using DayNumber = std::int64_t;

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

DayNumber dayNumberOf(const CalendarDate& date);
CalendarDate calendarDateOf(DayNumber day);

class AllDaySeries {
public:
    // None for any other rule, or one whose walk this does not follow (week numbers, set positions,
    // another calendar scale, a value out of its unit's range, a start in the year of the calendar's
    // change): such a rule is walked as libical gives it. `rule.until`, when set, is a date.
    static std::optional<AllDaySeries> of(const icalrecurrencetype& rule, const CalendarDate& start);

    DayNumber firstDay() const { return first_; }
    // The UNTIL's day, or the last day of 2582, where libical's iterator ends.
    DayNumber lastDay() const { return last_; }

    // The times kept on `day`; none before the start or past the last day.
    std::int64_t timesOn(DayNumber day) const;
    // The times kept before `day`, which COUNT counts. `work` grows by about one for every thousand
    // days looked at: rules whose parts repeat with the weeks are counted by whole cycles.
    std::int64_t timesBefore(DayNumber day, std::int64_t& work) const;

private:
    bool keeps(DayNumber day) const;
    // The steps that begin on the `offset`th day after the start.
    std::int64_t stepsOn(std::int64_t offset) const;

    DayNumber first_ = 0;
    DayNumber last_ = 0;
    std::int64_t step_ = 1;         // seconds
    std::int64_t timesPerStep_ = 1; // the listed smaller units' times; none when a time part leaves out midnight
    // The parts on dates, by their values as libical compares them: a weekday with a position, a day
    // counted from the month's end, is none of these and keeps no date.
    std::optional<std::bitset<8>> weekdays_; // ICU's numbering, Sunday 1
    std::optional<std::bitset<32>> monthDays_;
    std::optional<std::bitset<13>> months_;
    std::optional<std::bitset<367>> yearDays_;
};

} // namespace tirak::calendarexpansion
