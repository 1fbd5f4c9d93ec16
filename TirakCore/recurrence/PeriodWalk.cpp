// The walks of a PeriodSeries: weeks stepped by arithmetic, months and years
// period by period through the scale.

#include "TirakCore/recurrence/PeriodSeries.h"

#include <algorithm>
#include <cstdlib>

namespace tirak::recurrence {

namespace {

// A period's dates lie within this many days of it: a day skipped forward or back, the days of a
// year's first and last weeks.
constexpr int reach = 8;

int weekdayPart(int part) { return icalrecurrencetype_day_day_of_week(static_cast<short>(part)); }
int positionPart(int part) { return icalrecurrencetype_day_position(static_cast<short>(part)); }

} // namespace

struct PeriodSeries::Walk {
    PeriodSeries& series;
    Charge charge;
    DayNumber fromDay;
    DayNumber throughDay;
    DayNumber lastDay;   // the last day libical gives a time on: 2582's, or UNTIL's
    DayNumber skipUntil; // periods wholly before it need not be walked (no COUNT)
    WallSeconds from;
    WallSeconds through;
    const Each& each;
    std::int64_t counted = 0;
    bool spent = false; // the work ran out

    // Charges `units` and what the scale's answers took; false once the work is spent.
    bool take(std::int64_t units)
    {
        if (charge.add(units + series.scale_->spent())) return true;
        spent = true;
        return false;
    }

    // Looks at one date libical steps to, in `month` of the scale when the rule keeps months;
    // false once the walk is over.
    bool visit(DayNumber day, int month)
    {
        if (!take(1)) return false;
        if (day > lastDay) return false;
        const bool kept = day >= series.keptFrom_ && (!series.keepsMonths() || series.inMonths(month));
        if (series.allDay_) {
            if (!kept) return true;
            std::int64_t times = series.timesPerDate_;
            if (series.count_ > 0) times = std::min(times, series.count_ - counted);
            counted += times;
            if (day >= fromDay && day <= throughDay && !each(day * secondsPerDay, static_cast<int>(times)))
                return false;
            return series.count_ == 0 || counted < series.count_;
        }
        const WallSeconds base = day * secondsPerDay;
        // A date wholly before the window and inside the series only counts.
        if (kept && base > series.start_ && base + secondsPerDay <= from
            && (!series.until_ || base + secondsPerDay <= *series.until_)
            && (series.count_ == 0 || counted + series.timesPerDate_ < series.count_)) {
            counted += series.timesPerDate_;
            return true;
        }
        if (!take(static_cast<std::int64_t>(series.times_.size()))) return false;
        for (const int time : series.times_) {
            const WallSeconds at = base + time;
            if (series.until_ && at > *series.until_) return false;
            if (!kept || at < series.start_) continue;
            ++counted;
            if (at >= from && at <= through && !each(at, 1)) return false;
            if (series.count_ > 0 && counted >= series.count_) return false;
        }
        return true;
    }

    // Whether a period beginning on `day` can show nothing more.
    bool pastWindow(DayNumber day) const { return day - reach > std::min(throughDay, lastDay); }
};

// The scale's year and month a day falls in, asked of the scale once a year and once a month.
class PeriodSeries::Spans {
public:
    explicit Spans(Scale& scale)
        : scale_(scale)
    {
    }

    DayNumber yearBegins(DayNumber day)
    {
        if (day < year_.from || day >= year_.to) {
            scale_.moveTo(day);
            scale_.setDayOfYear(1);
            year_.from = scale_.day();
            scale_.addYears(1);
            year_.to = scale_.day();
            // ICU's years of the calendar's change need not meet: the day is at least in neither.
            if (day < year_.from || day >= year_.to) year_ = {day - scale_.dayOfYear() + 1, day + 1};
        }
        return year_.from;
    }

    int month(DayNumber day)
    {
        if (day < month_.from || day >= month_.to) {
            scale_.moveTo(day);
            const ScaleDate date = scale_.date();
            monthNumber_ = date.month;
            month_ = {day - date.day + 1, day + 1};
            scale_.dayOfYear(date.year, date.month, 1, nullptr);
            const DayNumber first = scale_.day();
            scale_.addMonths(1);
            if (first <= day && scale_.day() > day) month_ = {first, scale_.day()};
        }
        return monthNumber_;
    }

private:
    struct Span {
        DayNumber from = 1;
        DayNumber to = 0; // past the last
    };
    Scale& scale_;
    Span year_, month_;
    int monthNumber_ = 0;
};

bool PeriodSeries::forEach(WallSeconds from, WallSeconds through, const Take& take, const Each& each)
{
    if (never_ || from > through) return true;
    const DayNumber fromDay = floorDivide(from, secondsPerDay);
    const DayNumber lastDay =
        until_ ? std::min(lastIteratedDay(), floorDivide(*until_, secondsPerDay)) : lastIteratedDay();
    // Periods whose dates may come in a later year, where ICU's Chinese and Dangi calendars have leap
    // months. A day past a leap month's end skipped forward is placed on the first day of the year after
    // (libical takes the marked month for one past the year's last): a month up to a year before gives
    // it. A twelfth leap month that a year lacks is the next year's first month, and the year's first date
    // is placed in the year ICU was left in: a year up to two years before gives it.
    DayNumber before = reach;
    if (scale_->marksLeapMonths() && frequency_ == ICAL_MONTHLY_RECURRENCE && skip_ == ICAL_SKIP_FORWARD
        && std::any_of(monthDays_.begin(), monthDays_.end(), [&](int day) { return std::abs(day) > shortestMonth_; }))
        before = 385 + reach;
    if (scale_->marksLeapMonths() && frequency_ == ICAL_YEARLY_RECURRENCE
        && std::any_of(months_.begin(), months_.end(), [](int month) { return (month & leapMonth) != 0; }))
        before = 2 * 385 + reach;
    Walk walk{*this, Charge(take), fromDay, floorDivide(through, secondsPerDay), lastDay,
              count_ > 0 ? startDay_ : fromDay - before, from, through, each};
    if (walk.fromDay > walk.lastDay) return true;
    scale_->spent(); // what building the series took was charged with it
    if (frequency_ == ICAL_WEEKLY_RECURRENCE) return hasWeekdays_ ? walkWeekdays(walk) : walkWeeks(walk);
    return walkMonthsOrYears(walk);
}

bool PeriodSeries::walkWeeks(Walk& walk)
{
    // Every interval of weeks from the start.
    Spans spans(*scale_);
    const std::int64_t step = 7 * std::int64_t{interval_};
    const std::int64_t first = std::max<std::int64_t>(0, (walk.skipUntil - startDay_) / step - 1);
    for (DayNumber day = startDay_ + first * step; !walk.pastWindow(day); day += step)
        if (!walk.visit(day, keepsMonths() ? spans.month(day) : 0)) break;
    return !walk.spent;
}

bool PeriodSeries::walkWeekdays(Walk& walk)
{
    // libical moves the start back or on to the first listed weekday, as it reads the week.
    Spans spans(*scale_);
    const auto visit = [&](DayNumber day) { return walk.visit(day, keepsMonths() ? spans.month(day) : 0); };
    const int listed = static_cast<int>(weekdays_.size());
    const int startWeekday = weekdayOf(startDay_);
    const int firstListed = weekdayPart(weekdays_[0]);
    int shift = firstListed - startWeekday;
    if (shift != 0 && startWeekday < weekStart_) shift -= 7;
    DayNumber day = startDay_;
    if ((startWeekday < firstListed && shift >= 0) || shift < 0) day += shift;
    if (!visit(day)) return !walk.spent;

    // Each listed weekday in turn in the week of the date before it; the first again an interval of
    // weeks later. A listed day that falls in the scale's year before that date's is passed over, but
    // for the week's first.
    const std::int64_t step = 7 * std::int64_t{interval_};
    int index = 0;
    bool wrapped = false;
    for (;;) {
        if (!walk.take(1)) return false;
        const DayNumber weekBegins = day - (weekdayOf(day) - weekStart_ + 7) % 7;
        bool end = false;
        DayNumber next = day;
        for (;;) {
            if (++index == listed) {
                index = 0;
                end = true;
            }
            next = weekBegins + (weekdayPart(weekdays_[static_cast<std::size_t>(index)]) - weekStart_ + 7) % 7;
            if (!end && next < spans.yearBegins(day)) continue;
            break;
        }
        if (end) {
            next += step;
            // From the second week on, each is the one before it an interval later.
            if (wrapped) {
                const std::int64_t skipped = (walk.skipUntil - next) / step - 1;
                if (skipped > 0) next += skipped * step;
            }
            wrapped = true;
            if (walk.pastWindow(next)) return true;
        }
        day = next;
        if (!visit(day)) return !walk.spent;
    }
}

bool PeriodSeries::walkMonthsOrYears(Walk& walk)
{
    Scale& scale = *scale_;
    const bool monthly = frequency_ == ICAL_MONTHLY_RECURRENCE;
    const int interval = interval_;
    // The first day of the period the position is in.
    const auto periodBegins = [&] { return scale.day() - (monthly ? scale.date().day : scale.dayOfYear()) + 1; };
    ScaleDate periodStart;
    // Expands the period at the position: the first day it marks, Marked::none for none; nullopt once
    // the work is spent or a day marked is one this does not follow.
    const auto expand = [&]() -> std::optional<int> {
        looked_ = 0;
        const ScaleDate at = scale.date();
        const int first = monthly ? expandMonth(at.year, at.month) : expandYear(at.year);
        if (!walk.take(unitsPerStep + looked_) || unfollowed_) return std::nullopt;
        return first;
    };
    // Moves on `count` periods, and on through months the rule does not list, as libical does;
    // false once the periods are past the window or the work is spent.
    const auto nextPeriod = [&](std::int64_t count) {
        if (monthly) {
            scale.addMonths(static_cast<int>(count));
            if (hasMonths_) {
                for (ScaleDate at = scale.date(); !inMonths(at.month); at = scale.date()) {
                    if (!walk.take(1) || walk.pastWindow(scale.day() - at.day + 1)) return false;
                    scale.addMonths(interval);
                }
            }
        } else {
            scale.addYears(static_cast<int>(count));
        }
        periodStart = scale.date();
        return walk.take(1) && !walk.pastWindow(periodBegins());
    };

    scale.moveTo(startDay_);
    if (interval > 1 && otherScale_) {
        looked_ = 0;
        alignToInterval();
        if (!walk.take(looked_)) return false;
    }
    // Periods wholly before the window are passed over when nothing counts them. Where a period without
    // dates leaves libical elsewhere (a day skipped to the next month, the week of a year's late weekday) it
    // moves on from there; otherwise each period is an interval after the one before it, from its start,
    // whatever a look at its days left ICU at (past a month of five days, say).
    const DayNumber periodLength = monthly ? 31 : 385;
    const bool inPlace = skip_ == ICAL_SKIP_OMIT
                         && !(hasWeekNumbers_ && std::any_of(weekdays_.begin(), weekdays_.end(),
                                                             [](int part) { return positionPart(part) != 0; }));
    // A period with dates moves on from its start whatever SKIP says, so only a period without any can
    // leave the walk elsewhere. Days skipped forward or back always give a date, but for the weekdays
    // and set positions that may then keep none of them; and only three kinds of rule end such a look
    // outside the period: set positions over month days skipped to the next or last month, a leap month
    // skipped into the next year, weekdays of week-numbered years. Where only leap months are listed, each
    // with its days, a year without them still has dates, and moves on from its start to the next year;
    // but for a twelfth leap month skipped forward, into the year after, and for a start in the year's
    // last month, which the leap month a look at the days leaves set may take on into the year after. A
    // list whose months are each looked up from the period's position ends its look there.
    const auto isLeapMonth = [](int month) { return (month & leapMonth) != 0; };
    const bool leapMonthsListed = std::any_of(months_.begin(), months_.end(), isLeapMonth);
    const bool leapMonthDays =
        leapMonthsListed
        && (monthsApart_
            || (std::all_of(months_.begin(), months_.end(), isLeapMonth) && !hasWeekdays_ && positions_.empty()
                && !(skip_ == ICAL_SKIP_FORWARD && inMonths(12 | leapMonth))))
        && !(scale.marksLeapMonths() && (scaleStart_.month & ~leapMonth) == 12);
    const bool mayLeaveEmpty = monthly ? !positions_.empty() && !hasWeekdays_
                                       : (leapMonthsListed && !leapMonthDays) || (hasWeekNumbers_ && hasWeekdays_);
    const bool fromStarts = inPlace || (skip_ != ICAL_SKIP_OMIT && !mayLeaveEmpty);
    // Moves on from a period without more dates, past those wholly before the window where it may: the
    // scale's own date there tells how many (a month fewer, for a Hebrew year's place of Adar I).
    const auto moveOn = [&] {
        if (inPlace) scale.moveTo(periodStart);
        std::int64_t periods = 1;
        if (fromStarts && walk.skipUntil - scale.day() > 2 * periodLength * interval) {
            // The position is in the period, whose month is its start's.
            const DayNumber at = scale.day();
            const std::int64_t year = scale.runningYear();
            scale.moveTo(walk.skipUntil);
            std::int64_t yearThere = scale.runningYear();
            int monthThere = scale.date().month & ~leapMonth;
            scale.moveTo(at);
            // Chinese and Dangi years are numbered within cycles of sixty. A date of a cycle's last year
            // placed in the next year leaves ICU in the next cycle, where setting the year's number again
            // moves the walk a cycle on: the last year of a cycle is walked, not passed over. And a year
            // added to a leap month that year lacks is the month after it, and to a 30th of a month of 29
            // days the 29th, where the walk then stays: from a leap month or a 30th, a yearly walk steps
            // one period at a time.
            if (scale.marksLeapMonths()) {
                const std::int64_t lastOfCycle = year + 60 - periodStart.year;
                if (lastOfCycle == year
                    || (!monthly && ((periodStart.month & leapMonth) || periodStart.day > shortestMonth_))) {
                    yearThere = year - 1; // one period on
                } else if (yearThere >= lastOfCycle) {
                    yearThere = lastOfCycle;
                    monthThere = 1;
                }
            }
            const std::int64_t between =
                monthly ? (yearThere - year) * 12 + monthThere - (periodStart.month & ~leapMonth) - 1 : yearThere - year;
            periods = std::max<std::int64_t>(1, between / interval);
        }
        if (!nextPeriod(interval * periods)) return false;
        // Step by step, a month's day is cut to each shorter month's length in turn, and ICU's Chinese
        // months step by it: a year of months has passed the shortest.
        if (monthly && interval * periods >= 12 && periodStart.day > shortestMonth_) {
            scale.addDays(shortestMonth_ - periodStart.day);
            periodStart = scale.date();
        }
        return true;
    };
    periodStart = scale.date();
    std::optional<int> day = expand();
    while (day && *day >= Marked::none) {
        if (!moveOn()) return !walk.spent;
        day = expand();
    }
    if (!day) return false;
    // The first date is placed in the period's year as it stands, even when it is one of the year before.
    scale.setDayOfYear(*day);
    const auto visitPosition = [&] {
        const DayNumber at = scale.day();
        return walk.visit(at, keepsMonths() ? scale.date().month : 0);
    };
    if (!visitPosition()) return !walk.spent;
    for (;;) {
        scale.moveTo(periodStart);
        const int previous = *day;
        day = marked_.after(previous);
        if (!walk.take(1 + (std::min(*day, Marked::size) - previous) / 16)) return false;
        while (*day >= Marked::none) {
            if (!moveOn()) return !walk.spent;
            day = expand();
            if (!day) return false;
        }
        if (*day < 1) scale.addYears(-1);
        scale.setDayOfYear(*day);
        if (!visitPosition()) return !walk.spent;
    }
}

} // namespace tirak::recurrence
