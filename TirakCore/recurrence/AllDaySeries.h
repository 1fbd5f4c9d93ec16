#pragma once

// An all-day series of days, hours, minutes or seconds, counted rather than walked.
//
// libical walks such a series from its start's midnight (UTC, in ICU's
// calendar: Julian before 15 October 1582) in steps of its interval, or of the
// next larger unit when the rule lists values of its own unit, each step giving
// as many times as its listed smaller units multiply to, all on the step's date.
// It ignores set positions in such a rule and refuses week numbers.
// A date start keeps hours, minutes and seconds at midnight's, so only the
// rule's parts on dates (weekday, day of the month or year, month) keep or drop
// a time. COUNT counts the times kept; the series' dates are the dates they fall
// on. Each date's times follow from its distance to the start, so any window is
// reached at once, however long the rule's cycle.

#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/recurrence/Work.h"

#include <libical/ical.h>

#include <cstdint>
#include <optional>

namespace tirak::recurrence {

class AllDaySeries {
public:
    // None for any other rule, or one whose walk this does not follow (a second 60). `rule.until`, when
    // set, is a date.
    static std::optional<AllDaySeries> of(const icalrecurrencetype& rule, const CalendarDate& start);

    DayNumber firstDay() const { return first_; }
    // The UNTIL's day, or the last day of 2582, where libical's iterator ends.
    DayNumber lastDay() const { return last_; }

    // The times kept on `day`; none before the start or past the last day.
    std::int64_t timesOn(DayNumber day) const;
    // The work the scale's calendar took since last asked, in units of a walk's work.
    std::int64_t spent() const { return dates_.spent(); }
    // The times kept before `day`, which COUNT counts, or at least `enough` once that many are;
    // none when the work ran out first. Rules whose parts repeat with the weeks are counted by
    // whole cycles.
    std::optional<std::int64_t> timesBefore(DayNumber day, std::int64_t enough, const Take& take) const;

private:
    // The steps that begin on the `offset`th day after the start.
    std::int64_t stepsOn(std::int64_t offset) const;

    DayNumber first_ = 0;
    DayNumber last_ = 0;
    std::int64_t step_ = 1;         // seconds
    std::int64_t timesPerStep_ = 1; // the listed smaller units' times; none when a time part leaves out midnight
    DateParts dates_;
};

} // namespace tirak::recurrence
