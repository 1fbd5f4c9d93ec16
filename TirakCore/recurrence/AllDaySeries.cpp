#include "TirakCore/recurrence/AllDaySeries.h"

#include <algorithm>
#include <numeric>

namespace tirak::recurrence {

std::optional<AllDaySeries> AllDaySeries::of(const icalrecurrencetype& rule, const CalendarDate& start)
{
    if (!stepsByFixedTime(rule) || rule.interval < 1 || !exists(start)) return std::nullopt;
    // A second 60 would carry a step's last minute into the next day.
    if (!within(rule.by_second, 59) || !within(rule.by_minute, 59) || !within(rule.by_hour, 23)) return std::nullopt;

    AllDaySeries series;
    const std::int64_t interval = rule.interval;
    const std::int64_t seconds = has(rule.by_second) ? countOf(rule.by_second) : 1;
    const std::int64_t minutes = has(rule.by_minute) ? countOf(rule.by_minute) : 1;
    const std::int64_t hours = has(rule.by_hour) ? countOf(rule.by_hour) : 1;
    series.dates_ = DateParts::of(rule, start);
    // A listed value of the rule's own unit takes the place of its interval: the list, then the next unit.
    // Of a date start libical checks the units at or above the rule's own against midnight's.
    bool never = has(rule.by_week_no) || (rule.freq == ICAL_DAILY_RECURRENCE && has(rule.by_year_day))
                 || series.dates_.never();
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        series.step_ = has(rule.by_second) ? 60 : interval;
        series.timesPerStep_ = seconds;
        never = never || leavesOutMidnight(rule.by_second) || leavesOutMidnight(rule.by_minute)
                || leavesOutMidnight(rule.by_hour);
        break;
    case ICAL_MINUTELY_RECURRENCE:
        series.step_ = has(rule.by_minute) ? 3600 : 60 * interval;
        series.timesPerStep_ = seconds * minutes;
        never = never || leavesOutMidnight(rule.by_minute) || leavesOutMidnight(rule.by_hour);
        break;
    case ICAL_HOURLY_RECURRENCE:
        series.step_ = has(rule.by_hour) ? secondsPerDay : 3600 * interval;
        series.timesPerStep_ = seconds * minutes * hours;
        never = never || leavesOutMidnight(rule.by_hour);
        break;
    default: // days: the listed hours, minutes and seconds of each are all on its date
        series.step_ = secondsPerDay * interval;
        series.timesPerStep_ = seconds * minutes * hours;
        break;
    }
    if (never) series.timesPerStep_ = 0;
    series.first_ = dayNumberOf(start) + series.dates_.startsLaterBy();
    series.last_ = dayNumberOf({lastIteratedYear, 12, 31});
    if (!icaltime_is_null_time(rule.until))
        series.last_ = std::min(series.last_, dayNumberOf({rule.until.year, rule.until.month, rule.until.day}));
    return series;
}

std::int64_t AllDaySeries::stepsOn(std::int64_t offset) const
{
    return ceilDivide((offset + 1) * secondsPerDay, step_) - ceilDivide(offset * secondsPerDay, step_);
}

std::int64_t AllDaySeries::timesOn(DayNumber day) const
{
    if (day < first_ || day > last_ || timesPerStep_ == 0 || !dates_.keeps(day)) return 0;
    return stepsOn(day - first_) * timesPerStep_;
}

std::optional<std::int64_t> AllDaySeries::timesBefore(DayNumber day, std::int64_t enough, const Take& take) const
{
    const std::int64_t length = std::min(day, last_ + 1) - first_;
    if (length <= 0 || timesPerStep_ == 0) return 0;
    if (!dates_.any()) return ceilDivide(length * secondsPerDay, step_) * timesPerStep_;

    Charge charge(take);
    const std::int64_t perDay = dates_.unitsPerDay();
    // The times on the days from `from` to `to` after the first, or `enough` and more.
    const auto sum = [&](std::int64_t from, std::int64_t to) -> std::optional<std::int64_t> {
        std::int64_t times = 0;
        for (std::int64_t offset = from; offset < to && times < enough; ++offset) {
            const bool kept = dates_.keeps(first_ + offset);
            if (!charge.add(perDay + dates_.spent())) return std::nullopt;
            if (kept) times += stepsOn(offset) * timesPerStep_;
        }
        return times;
    };
    if (dates_.onWeekdaysAlone()) {
        // The days' steps repeat every step's worth of days, the weekdays every seven.
        const std::int64_t cycle = std::lcm(std::int64_t{7}, step_ / std::gcd(step_, secondsPerDay));
        if (length > cycle) {
            const auto perCycle = sum(0, cycle);
            if (!perCycle) return std::nullopt;
            if (*perCycle >= enough) return perCycle;
            const auto rest = sum(length / cycle * cycle, length);
            if (!rest) return std::nullopt;
            return length / cycle * *perCycle + *rest;
        }
    }
    return sum(0, length);
}

} // namespace tirak::recurrence
