#include "TirakCore/recurrence/TimedSeries.h"

#include <algorithm>
#include <limits>

namespace tirak::recurrence {

namespace {

bool ascending(const std::vector<std::int64_t>& values)
{
    return std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) == values.end();
}

} // namespace

std::optional<TimedSeries> TimedSeries::of(const icalrecurrencetype& rule, const icaltimetype& start, const Take& take)
{
    if (!stepsByFixedTime(rule) || rule.interval < 1 || start.is_date || !exists(start)) return std::nullopt;
    if (!within(rule.by_second, 59) || !within(rule.by_minute, 59) || !within(rule.by_hour, 23)) return std::nullopt;

    TimedSeries series;
    series.dates_ = DateParts::of(rule, {start.year, start.month, start.day});
    series.never_ = has(rule.by_week_no) || (rule.freq == ICAL_DAILY_RECURRENCE && has(rule.by_year_day))
                    || start.year < 0 || start.year > lastIteratedYear || series.dates_.never();
    series.start_ = wallSecondsOf(start);
    series.last_ = dayNumberOf({lastIteratedYear, 12, 31}) * secondsPerDay + secondsPerDay - 1;
    if (!icaltime_is_null_time(rule.until)) series.last_ = std::min(series.last_, wallSecondsOf(rule.until));

    // The fields from hours to seconds: their units, the start's values and the rule's lists.
    const std::int64_t units[3] = {3600, 60, 1};
    const std::int64_t started[3] = {start.hour, start.minute, start.second};
    std::vector<std::int64_t> lists[3] = {listOf<std::int64_t>(rule.by_hour), listOf<std::int64_t>(rule.by_minute),
                                          listOf<std::int64_t>(rule.by_second)};
    // The rule's own field (days have none): larger units' lists keep or drop times, smaller ones' give them.
    int own = 3;
    switch (rule.freq) {
    case ICAL_HOURLY_RECURRENCE: own = 0; break;
    case ICAL_MINUTELY_RECURRENCE: own = 1; break;
    case ICAL_SECONDLY_RECURRENCE: own = 2; break;
    default: break;
    }
    std::int64_t firstListed[3] = {0, 0, 0};
    for (int field = 0; field < 3; ++field)
        if (!lists[field].empty()) firstListed[field] = lists[field].front();
    for (int field = 0; field < 3; ++field) {
        std::vector<std::int64_t>& list = lists[field];
        // A larger unit's list only keeps or drops times: its order does not matter.
        if ((field < own && own < 3) || ascending(list)) continue;
        // libical steps through its own unit's list in the listed order, from the start's value: out of
        // order, its first step gives times the list's order decides.
        if (field == own) return std::nullopt;
        // libical gives a smaller unit's values in the listed order, and COUNT and UNTIL take them so; a
        // step's times are the same set in time order, and counted and bounded in that order.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }

    // Each step's times below the rule's unit: the product of the lists, or the start's values. Every
    // hour, minute and second of a day listed is 86,400 of them, twice: charged before they are built.
    std::int64_t product = own < 3 && !lists[own].empty() ? static_cast<std::int64_t>(lists[own].size()) : 1;
    for (int field = own < 3 ? own + 1 : 0; field < 3; ++field)
        product *= std::max<std::int64_t>(1, static_cast<std::int64_t>(lists[field].size()));
    if (!take(1 + (2 * product + series.dates_.spent()) / unitsPerStep)) return std::nullopt;
    std::vector<std::int64_t> lower = {0};
    for (int field = own < 3 ? own + 1 : 0; field < 3; ++field) {
        const std::vector<std::int64_t> values = lists[field].empty() ? std::vector{started[field]} : lists[field];
        std::vector<std::int64_t> product;
        for (const std::int64_t outer : lower)
            for (const std::int64_t value : values) product.push_back(outer + value * units[field]);
        lower = std::move(product);
    }
    // libical begins at the start's date and own unit, with each other field at its list's first value.
    WallSeconds begin = floorDivide(series.start_, secondsPerDay) * secondsPerDay;
    for (int field = 0; field < 3; ++field)
        begin += units[field] * (field == own || lists[field].empty() ? started[field] : firstListed[field]);
    const std::int64_t unit = own < 3 ? units[own] : secondsPerDay;
    if (own < 3 && !lists[own].empty()) {
        // The listed values take the place of the interval: steps of the next larger unit.
        series.step_ = own == 0 ? secondsPerDay : unit * 60;
        series.firstBase_ = floorDivide(begin, series.step_) * series.step_;
        for (const std::int64_t value : lists[own])
            for (const std::int64_t offset : lower) series.offsets_.push_back(value * unit + offset);
        // The first step begins at the start's own value, which must be listed, and goes on from the
        // list's second value.
        const std::vector<std::int64_t>& list = lists[own];
        if (std::find(list.begin(), list.end(), started[own]) != list.end())
            for (const std::int64_t offset : lower) series.firstOffsets_.push_back(started[own] * unit + offset);
        for (std::size_t i = 1; i < list.size(); ++i)
            for (const std::int64_t offset : lower) series.firstOffsets_.push_back(list[i] * unit + offset);
        std::stable_sort(series.firstOffsets_.begin(), series.firstOffsets_.end());
    } else {
        series.step_ = unit * rule.interval;
        series.firstBase_ = floorDivide(begin, unit) * unit;
        series.offsets_ = lower;
        series.firstOffsets_ = lower;
    }
    // A daily rule in another scale may take its first step days after the start: every time of that
    // day comes after the start.
    if (const int later = series.dates_.startsLaterBy()) {
        series.firstBase_ += later * secondsPerDay;
        series.start_ = series.firstBase_;
    }

    // The hours (for minutes and seconds) and minutes (for seconds) that the rule keeps, as stretches of a day.
    std::bitset<1440> minutes;
    for (int minute = 0; minute < 1440; ++minute) {
        const auto keeps = [&](int field, std::int64_t value) {
            return field >= own || own == 3 || lists[field].empty()
                   || std::find(lists[field].begin(), lists[field].end(), value) != lists[field].end();
        };
        minutes[static_cast<std::size_t>(minute)] = keeps(0, minute / 60) && keeps(1, minute % 60);
    }
    for (std::size_t minute = 0; minute < 1440; ++minute) {
        if (!minutes[minute]) continue;
        const auto begin = static_cast<std::int64_t>(minute) * 60;
        if (!series.kept_.empty() && series.kept_.back().second == begin)
            series.kept_.back().second = begin + 60;
        else
            series.kept_.emplace_back(begin, begin + 60);
    }
    if (series.kept_.empty()) series.never_ = true;
    return series;
}

bool TimedSeries::keeps(WallSeconds time) const
{
    const DayNumber day = floorDivide(time, secondsPerDay);
    const std::int64_t clock = time - day * secondsPerDay;
    return dates_.keeps(day)
           && std::any_of(kept_.begin(), kept_.end(), [&](auto& s) { return clock >= s.first && clock < s.second; });
}

std::pair<std::int64_t, std::int64_t> TimedSeries::stepsBetween(WallSeconds from, WallSeconds to) const
{
    const std::int64_t first = std::max<std::int64_t>(1, ceilDivide(from - firstBase_, step_));
    const std::int64_t end = ceilDivide(to - firstBase_, step_);
    return {first, std::max(first, end)};
}

std::optional<std::int64_t> TimedSeries::countBefore(WallSeconds at, std::int64_t enough, const Take& take) const
{
    at = std::min(at, last_ + 1);
    if (never_ || at <= start_) return 0;
    Charge charge(take);
    std::int64_t count = 0;
    for (const std::int64_t offset : firstOffsets_) {
        const WallSeconds time = firstBase_ + offset;
        if (time >= start_ && time < at && keeps(time)) ++count;
    }
    if (!charge.add(dates_.spent())) return std::nullopt;
    // A step's times lie within its first unit (the next one's for listed values): all before `at`
    // once it begins this long before.
    const std::int64_t span = offsets_.back() + 1;
    // libical may begin before the start (a larger unit's first listed value), and skips what does.
    const auto countSome = [&](WallSeconds from, WallSeconds to) {
        const auto [first, end] = stepsBetween(from, to);
        for (std::int64_t k = first; k < end; ++k)
            for (const std::int64_t offset : offsets_) {
                const WallSeconds time = firstBase_ + k * step_ + offset;
                if (time >= start_ && time < at) ++count;
            }
    };
    const auto countSteps = [&](WallSeconds from, WallSeconds to) {
        const WallSeconds whole = std::max(from, start_);
        countSome(std::max(from, start_ - span + 1), std::min(to, whole));
        const auto [first, end] = stepsBetween(whole, std::min(to, at - span + 1));
        count += (end - first) * static_cast<std::int64_t>(offsets_.size());
        countSome(std::max(whole, at - span + 1), std::min(to, at));
    };
    const bool wholeDays = kept_.size() == 1 && kept_[0] == std::pair<std::int64_t, std::int64_t>(0, secondsPerDay);
    if (!dates_.any() && wholeDays) {
        countSteps(firstBase_ + step_, at);
        return count;
    }
    const DayNumber lastDay = floorDivide(at - 1, secondsPerDay);
    for (DayNumber day = floorDivide(firstBase_ + step_, secondsPerDay); day <= lastDay && count < enough; ++day) {
        const bool kept = dates_.keeps(day);
        // Each stretch takes a dozen divisions, and the edges of the series a step at a time.
        const std::int64_t stretches = kept ? 6 * static_cast<std::int64_t>(kept_.size()) : 0;
        if (!charge.add(dates_.unitsPerDay() + dates_.spent() + stretches)) return std::nullopt;
        if (!kept) continue;
        for (const auto& [begin, end] : kept_) countSteps(day * secondsPerDay + begin, day * secondsPerDay + end);
    }
    return count;
}

bool TimedSeries::forEach(WallSeconds from, WallSeconds through, const Take& take,
                          const std::function<bool(WallSeconds, int)>& each) const
{
    const WallSeconds low = std::max(from, start_), high = std::min(through, last_);
    if (never_ || low > high) return true;
    Charge charge(take);
    for (std::size_t i = 0; i < firstOffsets_.size();) {
        std::size_t next = i + 1;
        while (next < firstOffsets_.size() && firstOffsets_[next] == firstOffsets_[i]) ++next;
        const WallSeconds time = firstBase_ + firstOffsets_[i];
        if (time >= low && time <= high && keeps(time) && !each(time, static_cast<int>(next - i)))
            return true;
        i = next;
    }
    if (!charge.add(dates_.spent())) return false;
    const std::int64_t span = offsets_.back() + 1;
    const DayNumber lastDay = floorDivide(high, secondsPerDay);
    for (DayNumber day = floorDivide(std::max(low, firstBase_ + step_), secondsPerDay); day <= lastDay; ++day) {
        const bool kept = dates_.keeps(day);
        if (!charge.add(dates_.unitsPerDay() + dates_.spent())) return false;
        if (!kept) continue;
        for (const auto& [begin, end] : kept_) {
            const WallSeconds rangeLow = std::max(day * secondsPerDay + begin, low);
            const WallSeconds rangeEnd = std::min(day * secondsPerDay + end, high + 1);
            if (rangeLow >= rangeEnd) continue;
            const auto [first, stop] = stepsBetween(rangeLow - span + 1, rangeEnd);
            for (std::int64_t k = first; k < stop; ++k) {
                if (!charge.add(unitsPerStep)) return false;
                const WallSeconds base = firstBase_ + k * step_;
                for (auto offset = std::lower_bound(offsets_.begin(), offsets_.end(), rangeLow - base);
                     offset != offsets_.end() && base + *offset < rangeEnd; ++offset)
                    if (!each(base + *offset, 1)) return true;
            }
        }
    }
    return true;
}

} // namespace tirak::recurrence
