#include "TirakCore/recurrence/PeriodSeries.h"

#include "TirakCore/recurrence/DateParts.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace tirak::recurrence {

namespace {

int weekdayPart(int part) { return icalrecurrencetype_day_day_of_week(static_cast<short>(part)); }
int positionPart(int part) { return icalrecurrencetype_day_position(static_cast<short>(part)); }

} // namespace

bool PeriodSeries::Marked::set(int day, bool value)
{
    if (day < -offset || day >= size - offset) return false;
    days[static_cast<std::size_t>(day + offset)] = value;
    return true;
}

int PeriodSeries::Marked::after(int day) const
{
    for (int next = std::max(day + 1, -offset); next < size - offset; ++next)
        if (days[static_cast<std::size_t>(next + offset)]) return next;
    return none;
}

std::optional<PeriodSeries> PeriodSeries::of(const icalrecurrencetype& rule, const icaltimetype& start, const Take& take)
{
    if (rule.freq != ICAL_WEEKLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE
        && rule.freq != ICAL_YEARLY_RECURRENCE)
        return std::nullopt;
    PeriodSeries series;
    series.frequency_ = rule.freq;
    series.interval_ = std::max<int>(1, rule.interval);
    series.count_ = rule.count;
    series.weekStart_ = rule.week_start;
    series.skip_ = rule.skip;
    series.allDay_ = start.is_date != 0;
    series.otherScale_ = rule.rscale != nullptr;
    series.wallStart_ = {start.year, start.month, start.day};
    series.startDay_ = dayNumberOf(series.wallStart_);
    series.start_ = wallSecondsOf(start);
    series.keptFrom_ = series.startDay_;
    // libical compares the dates it steps to with the start and UNTIL as fields: a day the calendar's
    // change left out (5 to 14 October 1582) comes after 4 October and before the 15th.
    const DayNumber changed = dayNumberOf({1582, 10, 15});
    if (!exists(start)) {
        series.keptFrom_ = changed;
        series.start_ = changed * secondsPerDay;
    }
    if (!icaltime_is_null_time(rule.until)) {
        const icaltimetype until = rule.until;
        // libical compares a date with a date-time on the same day as the earlier of the two.
        const WallSeconds day = dayNumberOf({until.year, until.month, until.day}) * secondsPerDay;
        if (!exists(until)) series.until_ = series.allDay_ ? (changed - 1) * secondsPerDay : changed * secondsPerDay - 1;
        else if (series.allDay_) series.until_ = day;
        else series.until_ = until.is_date ? day - 1 : wallSecondsOf(until);
    }

    // What libical refuses: a start it cannot place, parts a frequency cannot take, a scale ICU lacks,
    // parts past the scale's largest values.
    const bool placeable = start.year >= 0 && start.year <= lastIteratedYear && start.month >= 1 && start.month <= 12
                           && start.day >= 1 && start.day <= icaltime_days_in_month(start.month, start.year);
    const bool illegal =
        (rule.freq != ICAL_YEARLY_RECURRENCE && (has(rule.by_year_day) || has(rule.by_week_no)))
        || (rule.freq == ICAL_WEEKLY_RECURRENCE && has(rule.by_month_day));
    // As the rule writes them, to tell whether a leap month is named; numbered as the scale numbers them below.
    series.months_ = listOf(rule.by_month);
    const bool leapMonths =
        std::any_of(series.months_.begin(), series.months_.end(), [](int month) { return month & leapMonth; });
    // A yearly rule moves a month its year lacks as SKIP says; a monthly one only keeps the months listed.
    const bool skipsMonths = rule.freq == ICAL_YEARLY_RECURRENCE && rule.skip != ICAL_SKIP_OMIT;
    // A Gregorian rule naming a leap month that SKIP moves is left to ICU, which ignores the mark.
    series.scale_ = leapMonths && skipsMonths && (!rule.rscale || strcasecmp(rule.rscale, "GREGORIAN") == 0)
                        ? Scale::icu("gregorian", rule.week_start)
                        : Scale::of(rule.rscale, rule.week_start);
    if (!placeable || illegal || !series.scale_) {
        series.never_ = true;
        return series;
    }
    Scale& scale = *series.scale_;
    const ScaleLimits limits = scale.limits();
    series.shortestMonth_ = limits.shortestMonth;
    series.months_ = monthsOf(rule, scale);
    series.weekdays_ = listOf(rule.by_day);
    series.monthDays_ = listOf(rule.by_month_day);
    series.yearDays_ = listOf(rule.by_year_day);
    series.weekNumbers_ = listOf(rule.by_week_no);
    series.positions_ = listOf(rule.by_set_pos);
    if (beyondLimits(rule, series.months_, limits)) {
        series.never_ = true;
        return series;
    }
    // A leap month a scale never has is never reached: without SKIP to move it, nothing comes of it.
    if (!scale.marksLeapMonths() && !skipsMonths && leapMonths) {
        std::erase_if(series.months_, [](int month) { return month & leapMonth; });
        if (series.months_.empty()) {
            series.never_ = true;
            return series;
        }
    }
    series.hasWeekdays_ = !series.weekdays_.empty();
    series.hasMonthDays_ = !series.monthDays_.empty();
    series.hasYearDays_ = !series.yearDays_.empty();
    series.hasWeekNumbers_ = !series.weekNumbers_.empty();
    series.hasMonths_ = !series.months_.empty();
    series.monthsApart_ = rule.freq == ICAL_YEARLY_RECURRENCE && scale.marksLeapMonths() && series.months_.size() > 1
                          && std::any_of(series.months_.begin(), series.months_.end(),
                                         [](int month) { return (month & leapMonth) != 0; });
    // A yearly rule takes year days alone or with weekdays, week numbers with weekdays or alone.
    if (rule.freq == ICAL_YEARLY_RECURRENCE
        && ((series.hasYearDays_ && (series.hasWeekNumbers_ || series.hasMonths_ || series.hasMonthDays_))
            || (!series.hasYearDays_ && series.hasWeekNumbers_
                && (series.hasMonthDays_ || (series.hasMonths_ && !series.hasWeekdays_))))) {
        series.never_ = true;
        return series;
    }

    // The start in the scale fills what a rule of months or years leaves out.
    scale.moveTo(series.startDay_);
    series.scaleStart_ = scale.date();
    if (series.monthDays_.empty() && rule.freq != ICAL_WEEKLY_RECURRENCE) series.monthDays_ = {series.scaleStart_.day};
    if (series.months_.empty() && rule.freq == ICAL_YEARLY_RECURRENCE) series.months_ = {series.scaleStart_.month};

    // Each date's times: the listed hours, minutes and seconds (the start's where none are), in time order.
    // libical gives them in the listed order, and its COUNT and UNTIL take them so; RFC 5545 counts and
    // bounds a rule's set in time order. Each list sorted makes their product so.
    std::vector<int> hours = listOf(rule.by_hour), minutes = listOf(rule.by_minute), seconds = listOf(rule.by_second);
    for (std::vector<int>* list : {&hours, &minutes, &seconds}) std::sort(list->begin(), list->end());
    if (std::any_of(seconds.begin(), seconds.end(), [](int second) { return second > 59; })) return std::nullopt;
    const icaltimetype clock = series.allDay_ ? icaltime_null_time() : start;
    if (hours.empty()) hours = {clock.hour};
    if (minutes.empty()) minutes = {clock.minute};
    if (seconds.empty()) seconds = {clock.second};
    series.timesPerDate_ = static_cast<std::int64_t>(hours.size() * minutes.size() * seconds.size());
    if (!take(1 + ((series.allDay_ ? 0 : series.timesPerDate_) + scale.spent()) / unitsPerStep)) return std::nullopt;
    if (!series.allDay_) {
        series.times_.reserve(static_cast<std::size_t>(series.timesPerDate_));
        for (const int hour : hours)
            for (const int minute : minutes)
                for (const int second : seconds) series.times_.push_back(hour * 3600 + minute * 60 + second);
    }
    return series;
}

bool PeriodSeries::inMonths(int month) const
{
    return std::find(months_.begin(), months_.end(), month) != months_.end();
}

int PeriodSeries::weeksInYear(int year) const
{
    // libical counts them by its own Gregorian rule, whatever the scale.
    const int weekday = icaltime_day_of_week(icaltime_from_day_of_year(1, year));
    return 52 + (weekday == 5 || (weekday == 4 && icaltime_is_leap_year(year)));
}

int PeriodSeries::addMonthDays(int year, int month)
{
    Scale& scale = *scale_;
    int total = 0;
    // The month's length, asked where a day may be past it; the day then moves the position as asking does.
    std::optional<int> knownLength;
    const auto beyond = [&](int monthDay) {
        if (std::abs(monthDay) <= shortestMonth_) return false;
        if (!knownLength) knownLength = scale.daysInMonth(month, year);
        return std::abs(monthDay) > *knownLength;
    };
    looked_ += static_cast<std::int64_t>(monthDays_.size());
    for (int monthDay : monthDays_) {
        // libical marks a day not yet placed with the size of its year-day lists, 386: a day after a
        // year of 385 days is placed again, from the month after the year's last, on the day asked.
        constexpr int unplaced = ICAL_BY_YEARDAY_SIZE;
        int day = unplaced;
        int inMonth = month;
        if (beyond(monthDay)) {
            const int yearLength = scale.daysInYear(year);
            if (skip_ == ICAL_SKIP_FORWARD) {
                if (monthDay > 0) ++inMonth;
                if (inMonth > scale.monthsInYear(year)) day = yearLength + 1;
                else monthDay = 1;
            } else if (skip_ == ICAL_SKIP_BACKWARD) {
                if (monthDay < 0) --inMonth;
                if (inMonth == 0) day = 0;
                else monthDay = -1;
            } else {
                continue;
            }
        }
        if (day == unplaced) day = scale.dayOfYear(year, inMonth, monthDay, nullptr);
        if (!marked_.set(day, true)) unfollowed_ = true;
        ++total;
        marked_.lower(day);
    }
    return total;
}

int PeriodSeries::addWeekdays(int year, int dayOffset, int lastDay, int firstWeekday, int lastWeekday, bool limiting)
{
    Scale& scale = *scale_;
    Marked found;
    const int weeks = hasWeekNumbers_ ? weeksInYear(year) : 0;
    const auto weekNumbers = static_cast<std::int64_t>(weekNumbers_.size());
    // libical looks up each weekday's week of the year, which leaves the scale where the last one was.
    std::optional<int> lastLookedUp;
    for (const int part : weekdays_) {
        const int weekday = weekdayPart(part);
        const int position = positionPart(part);
        const int firstMatching = (weekday + 7 - firstWeekday) % 7 + 1;
        const int lastMatching = lastDay - (lastWeekday + 7 - weekday) % 7;
        int day = firstMatching;
        if (position > 0) {
            day = firstMatching + (position - 1) * 7;
            if (day > lastMatching) continue;
        } else if (position < 0) {
            day = lastMatching + (position + 1) * 7;
            if (day < firstMatching) continue;
        }
        // The week of the year, counted on from the first day kept.
        int week = 1;
        if (dayOffset >= 0 && hasWeekNumbers_) week = scale.weekOfYear(year, day + dayOffset);
        else if (dayOffset >= 0) lastLookedUp = day + dayOffset;
        do {
            bool kept = true;
            if (hasWeekNumbers_) {
                kept = std::any_of(weekNumbers_.begin(), weekNumbers_.end(),
                                   [&](int number) { return (number < 0 ? number + weeks + 1 : number) == week; });
            }
            if (kept && !found.set(day + dayOffset, true)) unfollowed_ = true;
            looked_ += 1 + weekNumbers;
        } while (position == 0 && (day += 7) <= lastDay && ++week);
    }
    // Only where it leaves the scale matters without week numbers: a day past ICU's end of the year is
    // in the next.
    if (lastLookedUp) scale.weekOfYear(year, *lastLookedUp);
    int total = 0;
    looked_ += lastDay;
    for (int day = dayOffset + 1; day <= dayOffset + lastDay; ++day) {
        const bool kept = limiting ? marked_.test(day) && found.test(day) : found.test(day);
        if (!marked_.set(day, kept)) {
            if (kept) unfollowed_ = true;
            continue;
        }
        if (kept) {
            ++total;
            marked_.lower(day);
        }
    }
    return total;
}

void PeriodSeries::filterPositions(int total, int from, int to)
{
    marked_.first = Marked::none;
    int counted = 0;
    looked_ += to - from + 1 + 2 * static_cast<std::int64_t>(total * positions_.size());
    for (int day = from; day <= to; ++day) {
        if (!marked_.test(day)) continue;
        const bool kept = std::find(positions_.begin(), positions_.end(), counted + 1) != positions_.end()
                          || std::find(positions_.begin(), positions_.end(), counted - total) != positions_.end();
        marked_.set(day, kept);
        if (kept) marked_.lower(day);
        ++counted;
    }
}

void PeriodSeries::alignToInterval()
{
    // libical measures the start's place in the interval from its date in the scale to its Gregorian
    // date, as if both were in the scale, and moves on to where that says an interval begins.
    Scale& scale = *scale_;
    const ScaleDate& from = scaleStart_;
    const CalendarDate& to = wallStart_;
    if (frequency_ == ICAL_MONTHLY_RECURRENCE) {
        int months = to.month - from.month;
        if (from.year != to.year) {
            months = scale.monthsInYear(from.year) - from.month;
            for (int year = from.year + 1; year < to.year; ++year) {
                months += scale.monthsInYear(year);
                ++looked_;
            }
            months += to.month;
            scale.moveTo(startDay_);
        }
        if (const int off = months % interval_) {
            scale.addDays(1 - to.day);
            scale.addMonths(interval_ - off);
        }
    } else if (const int off = (to.year - from.year) % interval_) {
        scale.setDayOfYear(1);
        scale.addYears(interval_ - off);
    }
}

int PeriodSeries::expandMonth(int year, int month)
{
    Scale& scale = *scale_;
    marked_ = {};
    int firstWeekday = 0;
    const int dayOffset = scale.dayOfYear(year, month, 1, &firstWeekday) - 1;
    // Weekdays and set positions count to the month's end, asked first as libical asks it: a period
    // without dates leaves the position where the last look left it.
    const int length = hasWeekdays_ || !positions_.empty() ? scale.daysInMonth(month, year) : 0;
    int total = addMonthDays(year, month);
    if (hasWeekdays_) {
        marked_.first = Marked::none;
        int lastWeekday = 0;
        scale.dayOfYear(year, month, length, &lastWeekday);
        total = addWeekdays(year, dayOffset, length, firstWeekday, lastWeekday, hasMonthDays_);
    }
    if (!positions_.empty()) filterPositions(total, dayOffset + 1, dayOffset + length);
    return marked_.first;
}

int PeriodSeries::expandYear(int year)
{
    Scale& scale = *scale_;
    // The year's length, asked where a part needs it (ICU's Chinese calendar works it out from new moons);
    // asking also moves the position to the year, where it already is.
    std::optional<int> knownLength;
    const auto yearLength = [&] {
        if (!knownLength) knownLength = scale.daysInYear(year);
        return *knownLength;
    };
    // A list naming a leap month gives what each of its months gives alone: each is looked up from the
    // period's position, and the year's dates are placed and the next period found from there. libical
    // looks them up one after another from where the last left ICU: a leap month leaves ICU's leap mark
    // set (3 after 4L is sought as 3L, and a year without it gives 4), and a leap month the year lacks is
    // the month after it, for a twelfth the next year's first (at a cycle's end, the next cycle's).
    const std::optional<DayNumber> periodDay = monthsApart_ ? std::optional(scale.day()) : std::nullopt;
    const auto backToPeriod = [&] {
        if (periodDay) scale.moveTo(*periodDay);
    };
    // Set positions count to the year's end, asked first as libical asks it: a period without dates leaves
    // the position where the last look left it.
    if (!positions_.empty()) yearLength();
    marked_ = {};
    int total = 0;
    if (hasYearDays_) {
        for (int day : yearDays_) {
            if (std::abs(day) > yearLength()) {
                if (skip_ == ICAL_SKIP_FORWARD) day = day < 0 ? 1 : yearLength() + 1;
                else if (skip_ == ICAL_SKIP_BACKWARD) day = day < 0 ? 0 : yearLength();
                else continue;
            } else if (day < 0) {
                day += yearLength() + 1;
            }
            marked_.set(day, true);
            ++total;
            marked_.lower(day);
        }
    } else if (hasWeekNumbers_) {
        if (!hasWeekdays_) {
            // libical places the start's Gregorian day in the year, and each week from there.
            int day = scale.dayOfYear(year, wallStart_.month, wallStart_.day, nullptr);
            const int week = scale.weekOfYear(year, day);
            const int weekStart = scale.startOfWeek();
            if (week > day) day += 7;
            const int first = day + weekStart;
            const int weeks = weeksInYear(year);
            for (int number : weekNumbers_) {
                if (number < 0) number += weeks + 1;
                const int marked = first + 7 * (number - 1);
                if (!marked_.set(marked, true)) unfollowed_ = true;
                ++total;
                marked_.lower(marked);
            }
        }
    } else {
        for (const int month : months_) {
            backToPeriod();
            if (const int reached = scale.setMonth(month, skip_)) total += addMonthDays(year, reached);
        }
    }
    if (hasWeekdays_) {
        const bool limiting = hasYearDays_ || hasMonthDays_;
        marked_.first = Marked::none;
        total = 0;
        int firstWeekday = 0, lastWeekday = 0;
        if (hasMonths_) {
            // Positions count within each listed month.
            for (const int month : months_) {
                backToPeriod();
                const int dayOffset = scale.dayOfYear(year, month, 1, &firstWeekday) - 1;
                const int length = scale.daysInMonth(month, year);
                scale.dayOfYear(year, month, length, &lastWeekday);
                total += addWeekdays(year, dayOffset, length, firstWeekday, lastWeekday, limiting);
            }
        } else {
            int dayOffset = 0, lastDay = 0;
            if (hasWeekNumbers_) {
                // The year of weeks: from the week holding its fourth day.
                if (scale.weekOfYear(year, 1) > 1) dayOffset += 7;
                dayOffset += scale.startOfWeek() - 1;
                lastDay = 7 * weeksInYear(year) - dayOffset - 1;
                firstWeekday = weekStart_;
                lastWeekday = (firstWeekday + 6) % 7;
            } else {
                scale.dayOfYear(year, 1, 1, &firstWeekday);
                lastDay = yearLength();
                scale.setDayOfYear(lastDay);
                lastWeekday = scale.weekday();
            }
            total += addWeekdays(year, dayOffset, lastDay, firstWeekday, lastWeekday, limiting);
        }
    }
    backToPeriod();
    if (!positions_.empty()) filterPositions(total, 1, yearLength());
    return marked_.first;
}

} // namespace tirak::recurrence
