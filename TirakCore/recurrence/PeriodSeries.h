#pragma once

// A series of weeks, months or years, found as libical's iterator finds it
// walking from the series' start, but bounded by the work a read grants.
//
// libical steps such a rule period by period, one every INTERVAL: a week from
// the week start, a month or a year. A month's or a year's dates are the days
// of the year its parts mark (BYMONTH, BYWEEKNO, BYYEARDAY, BYMONTHDAY, BYDAY
// with positions in the month or the year as it counts them, what the rule
// leaves out taken from the start), BYSETPOS keeping some of them in order; a
// week's are its listed weekdays in turn. Each date is given the times of the
// hours, minutes and seconds listed, here in time order as RFC 5545 counts
// them (libical gives and counts them in the order they are listed). Inside one
// call libical looks through the periods until one holds a date: parts that
// never meet hold it there up to the year 20000. Here every period and every
// day looked at is charged to the read at what it costs in the scale, and a
// walk ends past its window or the last day libical gives, in day numbers.
//
// Weeks are stepped by arithmetic from the start's week: libical's walk slips
// a week where ICU's years of the calendar's change disagree with its days
// (January 1583), and a read from the start would follow the slip where a read
// of a later window does not.

#include "TirakCore/recurrence/Scale.h"
#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/recurrence/Work.h"

#include <libical/ical.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tirak::recurrence {

class PeriodSeries {
public:
    // None for a rule this does not follow (a second 60, week numbers that mark days outside the
    // year's reach); a series without times for a rule libical refuses. `start` is a wall time (a
    // date for an all-day series); `rule.until`, when set, a wall time on its clock. Building the
    // list of times a date is given is charged to `take`.
    static std::optional<PeriodSeries> of(const icalrecurrencetype& rule, const icaltimetype& start, const Take& take);

    // Calls `each` for the times from `from` through `through` (days, for an all-day series) that the
    // rule gives, COUNT counted from the start, each date's in time order. Stops when `each` returns
    // false; false when the work ran out first.
    bool forEach(WallSeconds from, WallSeconds through, const Take& take, const Each& each);

private:
    struct Walk;
    class Spans;

    bool walkWeeks(Walk& walk);
    bool walkWeekdays(Walk& walk);
    bool walkMonthsOrYears(Walk& walk);

    // The days of the year one month or year of the rule marks (from 4 days before the year to the
    // days of the next), as libical marks them, and the first of them it steps to.
    struct Marked {
        static constexpr int offset = 4;
        static constexpr int size = 386 + 7;
        static constexpr int none = size;
        std::bitset<size> days;
        int first = none;
        bool test(int day) const { return day >= -offset && day < size - offset && days[static_cast<std::size_t>(day + offset)]; }
        bool set(int day, bool value);
        void lower(int day) { first = std::min(first, day); }
        int after(int day) const;
    };

    void alignToInterval();
    int expandMonth(int year, int month);
    int expandYear(int year);
    int addMonthDays(int year, int month);
    int addWeekdays(int year, int dayOffset, int lastDay, int firstWeekday, int lastWeekday, bool limiting);
    void filterPositions(int total, int from, int to);
    int weeksInYear(int year) const;
    bool inMonths(int month) const;
    // Whether the months listed keep or drop each date, rather than name the periods.
    bool keepsMonths() const { return hasMonths_ && frequency_ != ICAL_YEARLY_RECURRENCE; }

    bool never_ = false;      // libical refuses the rule, or its parts never meet: no times
    bool unfollowed_ = false; // a period marked days this does not follow
    icalrecurrencetype_frequency frequency_ = ICAL_WEEKLY_RECURRENCE;
    int interval_ = 1;
    int count_ = 0;
    int weekStart_ = ICAL_MONDAY_WEEKDAY;
    int shortestMonth_ = 28; // a month day up to this is in every month of the scale
    icalrecurrencetype_skip skip_ = ICAL_SKIP_OMIT;
    bool allDay_ = false;
    bool otherScale_ = false; // RSCALE named, even the Gregorian
    bool monthsApart_ = false; // a year's listed months each looked up from the period's position
    
    DayNumber startDay_ = 0;
    DayNumber keptFrom_ = 0; // the first date libical does not compare as before the start
    WallSeconds start_ = 0;
    std::optional<WallSeconds> until_;
    ScaleDate scaleStart_;
    CalendarDate wallStart_;
    std::vector<int> weekdays_, monthDays_, yearDays_, weekNumbers_, months_, positions_;
    bool hasWeekdays_ = false, hasMonthDays_ = false, hasYearDays_ = false, hasWeekNumbers_ = false,
         hasMonths_ = false;
    std::vector<int> times_; // seconds of the day each date is given, in time order
    std::int64_t timesPerDate_ = 1;
    std::unique_ptr<Scale> scale_;
    Marked marked_;
    std::int64_t looked_ = 0; // units of work of the last expansion, the scale's apart
};

} // namespace tirak::recurrence
