#include "TirakCore/recurrence/Recurrence.h"

#include "TirakCore/recurrence/AllDaySeries.h"
#include "TirakCore/recurrence/PeriodSeries.h"
#include "TirakCore/recurrence/TimedSeries.h"

#include <algorithm>
#include <cstdint>

#include <strings.h>

namespace tirak::recurrence {

namespace {

bool timedTimes(const icalrecurrencetype& rule, const icaltimetype& start, WallSeconds from, WallSeconds through,
                const Take& take, const Each& each)
{
    // A series over before the window needs none of its times.
    if (!icaltime_is_null_time(rule.until) && wallSecondsOf(rule.until) < from) return true;
    const auto series = TimedSeries::of(rule, start, take);
    if (!series) return false;
    std::int64_t counted = 0;
    if (rule.count > 0) {
        // A series whose COUNT ran out before the window is counted only as far as it went.
        const auto before = series->countBefore(from, rule.count, take);
        if (!before) return false;
        if (*before >= rule.count) return true;
        counted = *before;
    }
    return series->forEach(from, through, take, [&](WallSeconds time, int times) {
        if (rule.count > 0 && counted >= rule.count) return false;
        counted += times;
        return each(time, times);
    });
}

bool allDayTimes(const icalrecurrencetype& rule, const icaltimetype& start, WallSeconds from, WallSeconds through,
                 const Take& take, const Each& each)
{
    const auto series = AllDaySeries::of(rule, {start.year, start.month, start.day});
    if (!series) return false;
    const DayNumber first = std::max(series->firstDay(), floorDivide(from, secondsPerDay));
    const DayNumber last = std::min(series->lastDay(), floorDivide(through, secondsPerDay));
    std::int64_t counted = 0;
    if (rule.count > 0) {
        const auto before = series->timesBefore(first, rule.count, take);
        if (!before) return false;
        if (*before >= rule.count) return true;
        counted = *before;
    }
    Charge charge(take);
    if (!charge.add(series->spent())) return false;
    for (DayNumber day = first; day <= last; ++day) {
        // Days without a time cost little, but a window of millennia holds many.
        const std::int64_t times = series->timesOn(day);
        if (!charge.add(2 + series->spent())) return false;
        if (times == 0) continue;
        if (rule.count > 0 && counted >= rule.count) return true;
        // COUNT may end among a date's times.
        const std::int64_t given = rule.count > 0 ? std::min(times, rule.count - counted) : times;
        counted += given;
        if (!each(day * secondsPerDay, static_cast<int>(std::min<std::int64_t>(given, 1 << 30)))) return true;
    }
    return true;
}

// Rules of the scales whose months carry a leap mark, naming weekdays.
bool givesOnlyItsWeekdays(const icalrecurrencetype& rule)
{
    return rule.rscale && (strcasecmp(rule.rscale, "CHINESE") == 0 || strcasecmp(rule.rscale, "DANGI") == 0)
           && rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

} // namespace

bool forEachTime(const icalrecurrencetype& rule, const icaltimetype& start, WallSeconds from, WallSeconds through,
                 const Take& take, const Each& each)
{
    if (rule.freq == ICAL_NO_RECURRENCE || from > through) return true;
    if (stepsByFixedTime(rule)) {
        return start.is_date ? allDayTimes(rule, start, from, through, take, each)
                             : timedTimes(rule, start, from, through, take, each);
    }
    auto series = PeriodSeries::of(rule, start, take);
    if (!series) return false;
    if (!givesOnlyItsWeekdays(rule)) return series->forEach(from, through, take, each);
    // A leap month a year lacks is counted from another year's start where libical walks it: a day it
    // gives there may fall on a weekday the rule does not name, which no reading of the rule gives.
    std::uint8_t named = 0;
    for (int at = 0; at < ICAL_BY_DAY_SIZE && rule.by_day[at] != ICAL_RECURRENCE_ARRAY_MAX; ++at)
        named |= static_cast<std::uint8_t>(1u << icalrecurrencetype_day_day_of_week(rule.by_day[at]));
    const WallSeconds first = wallSecondsOf(start);
    return series->forEach(from, through, take, [&](WallSeconds time, int times) {
        const DayNumber day = floorDivide(time, secondsPerDay);
        const int weekday = static_cast<int>(((day % 7) + 11) % 7) + 1; // 1970-01-01 was a Thursday; Sunday 1
        if (time != first && !(named & (1u << weekday))) return true;
        return each(time, times);
    });
}

} // namespace tirak::recurrence
