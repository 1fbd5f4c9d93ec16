/*
 * Turns a rule's lists into sets of allowed values once, then tests day numbers against them. The
 * weekday set is tested in any scale; months, month days and year days are tested either here by
 * calendar arithmetic or by the ScaleDays object, whichever `of` set up. Work is counted as it is
 * done and handed over when asked for.
 */
#include "TirakCore/recurrence/DateParts.h"

#include "TirakCore/recurrence/ScaleDays.h"

#include <utility>

namespace tirak::recurrence {

bool has(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

DateParts DateParts::of(const icalrecurrencetype& rule, const CalendarDate& start)
{
    DateParts parts;
    parts.weekdays_ = valuesOf<8>(rule.by_day);
    ScaleDays::Made scale = ScaleDays::of(rule, start);
    parts.never_ = scale.refused;
    parts.made_ = scale.spent;
    parts.laterDays_ = scale.laterDays;
    // With a scale's own days the three lists below stay empty, since their numbers would be read
    // as Gregorian ones; `keeps` then asks the scale instead.
    if (scale.days) {
        parts.scale_ = std::move(scale.days);
        return parts;
    }
    parts.monthDays_ = valuesOf<32>(rule.by_month_day);
    parts.months_ = valuesOf<13>(rule.by_month);
    parts.yearDays_ = valuesOf<367>(rule.by_year_day);
    return parts;
}

// Asking resets the count, so the cost of making the scale is reported just once, by the first
// call.
std::int64_t DateParts::spent() const { return std::exchange(made_, 0) + (scale_ ? scale_->spent() : 0); }

bool DateParts::keeps(DayNumber day) const
{
    if (weekdays_ && !weekdays_->test(static_cast<std::size_t>(weekdayOf(day)))) return false;
    if (scale_) return scale_->keeps(day);
    if (!monthDays_ && !months_ && !yearDays_) return true;
    const CalendarDate date = calendarDateOf(day);
    if (monthDays_ && !monthDays_->test(static_cast<std::size_t>(date.day))) return false;
    if (months_ && !months_->test(static_cast<std::size_t>(date.month))) return false;
    if (yearDays_) {
        // Counted in day numbers, so the days left out in 1582 are not counted: 31 December 1582
        // is the 355th day of its year.
        const DayNumber ofYear = day - dayNumberOf({date.year, 1, 1}) + 1;
        if (ofYear < 1 || ofYear >= 367 || !yearDays_->test(static_cast<std::size_t>(ofYear))) return false;
    }
    return true;
}

bool stepsByFixedTime(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
           || rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_DAILY_RECURRENCE;
}

} // namespace tirak::recurrence
