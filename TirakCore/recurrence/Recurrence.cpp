#include "TirakCore/recurrence/Recurrence.h"

#include "TirakCore/recurrence/AllDaySeries.h"
#include "TirakCore/recurrence/PeriodSeries.h"
#include "TirakCore/recurrence/TimedSeries.h"

#include <algorithm>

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
    return series && series->forEach(from, through, take, each);
}

} // namespace tirak::recurrence
