#include "TirakCore/recurrence/ScaleDays.h"

#include "TirakCore/recurrence/DateParts.h"

#include <algorithm>
#include <strings.h>
#include <utility>

namespace tirak::recurrence {

namespace {

bool listed(const std::vector<int>& values, int value)
{
    return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
}

// In the scales that share the Gregorian change, October 1582's dates leap from the 4th to the 15th.
const DayNumber changed = dayNumberOf({1582, 10, 15});

// The days from the start's date in the scale to its Gregorian date read as a date of the scale,
// reckoned as libical reckons a daily rule's interval in another scale: the lengths of the years from
// the earlier year to the later, less the earlier date's day of the year, and the later's added.
int daysToGregorianReading(Scale& scale, DayNumber startDay, const CalendarDate& start)
{
    scale.moveTo(startDay);
    ScaleDate early = scale.date(), late{start.year, start.month, start.day};
    const bool flipped = early.year > late.year;
    // The years between are counted from first day to first day, in the start's era as libical counts
    // them, but in the scales whose months and days are the Gregorian ones: ICU gives their years of the
    // calendar's change 365 or 366 days, and they are counted one by one, as ICU answers for each.
    const bool fromFirstDays =
        early.year != late.year && !(early.month == late.month && early.day == late.day);
    std::int64_t years = 0;
    if (fromFirstDays) {
        scale.setDayOfYear(1);
        const DayNumber first = scale.day();
        scale.addYears(late.year - early.year);
        years = flipped ? first - scale.day() : scale.day() - first;
        scale.moveTo(startDay);
    }
    scale.setDayOfYear(1);
    if (early.year == late.year) {
        const int reading = scale.dayOfYear(late.year, late.month, late.day, nullptr);
        return reading - scale.dayOfYear(early.year, early.month, early.day, nullptr);
    }
    if (flipped) std::swap(early, late);
    if (!fromFirstDays) years = scale.daysInYear(early.year);
    const int earlyDay = scale.dayOfYear(early.year, early.month, early.day, nullptr);
    if (!fromFirstDays)
        for (int year = early.year + 1; year < late.year; ++year) years += scale.daysInYear(year);
    const auto days = static_cast<int>(years - earlyDay + scale.dayOfYear(late.year, late.month, late.day, nullptr));
    return flipped ? -days : days;
}

} // namespace

ScaleDays::Made ScaleDays::of(const icalrecurrencetype& rule, const CalendarDate& start)
{
    Made made;
    if (!rule.rscale || strcasecmp(rule.rscale, "GREGORIAN") == 0) return made;
    std::unique_ptr<Scale> scale = Scale::of(rule.rscale, rule.week_start);
    if (!scale) {
        made.refused = true;
        return made;
    }
    made.spent = scale->spent();

    // libical checks the parts against the scale's largest values, whatever the frequency.
    std::vector<int> months = monthsOf(rule, *scale);
    if (beyondLimits(rule, months, scale->limits())) {
        made.refused = true;
        return made;
    }
    if (rule.freq == ICAL_DAILY_RECURRENCE && rule.interval > 1) {
        const int off = daysToGregorianReading(*scale, dayNumberOf(start), start) % rule.interval;
        if (off != 0) made.laterDays = rule.interval - off;
    }
    made.spent += scale->spent();
    std::vector<int> monthDays = listOf(rule.by_month_day), yearDays = listOf(rule.by_year_day);
    if (months.empty() && monthDays.empty() && yearDays.empty()) return made;
    made.days.reset(new ScaleDays);
    made.days->scale_ = std::move(scale);
    made.days->months_ = std::move(months);
    made.days->monthDays_ = std::move(monthDays);
    made.days->yearDays_ = std::move(yearDays);
    return made;
}

bool ScaleDays::keeps(DayNumber day)
{
    lookUp(day);
    const auto offset = static_cast<int>(day - month_.from);
    return listed(months_, month_.month) && listed(monthDays_, month_.day + offset)
           && listed(yearDays_, month_.dayOfYear + offset);
}

bool ScaleDays::readMonth(DayNumber from)
{
    Scale& scale = *scale_;
    const ScaleDate date = scale.date();
    const int dayOfYear = scale.dayOfYear();
    scale.addMonths(1);
    const DayNumber to = scale.day();
    standsAtNext_ = date.day == 1 && to > from && !(from < changed && to > changed);
    if (standsAtNext_) month_ = {from, to, date.month, 1, dayOfYear};
    return standsAtNext_;
}

void ScaleDays::lookUp(DayNumber day)
{
    if (day >= month_.from && day < month_.to) return;
    Scale& scale = *scale_;
    // A day within months of the last one read: the months in turn, each from where the last left the scale.
    if (standsAtNext_ && day >= month_.to && day - month_.to < 190)
        while (readMonth(month_.to))
            if (day < month_.to) return;
    scale.moveTo(day);
    const ScaleDate date = scale.date();
    if (date.day > 1) scale.dayOfYear(date.year, date.month, 1, nullptr);
    const DayNumber first = scale.day();
    if (first <= day && readMonth(first) && day < month_.to) return;
    // Where the month's dates do not run on day by day, each day is asked on its own.
    scale.moveTo(day);
    const ScaleDate own = scale.date();
    month_ = {day, day + 1, own.month, own.day, scale.dayOfYear()};
    standsAtNext_ = false;
}

} // namespace tirak::recurrence
