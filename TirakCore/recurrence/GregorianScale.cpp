/*
 * Keeps one position, a day number, that the methods read, move and do arithmetic on. Questions
 * that name their own date, such as the week of a year's day, leave the position on that date as
 * well. Where a year involved is 1582 or 1583, `ask` passes the question to an ICU scale and takes
 * back both the answer and the position. Methods add their cost to `spent_`, and those that begin
 * by reading the date pay for that reading too.
 */
#include "TirakCore/recurrence/GregorianScale.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace tirak::recurrence {

namespace {

// The Julian rule has no exception for centuries: 1500 is a leap year here, 1700 is not.
bool isLeap(int year) { return year < 1582 ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int month, int year)
{
    static constexpr int lengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month];
}

// The years whose days ICU counts unlike the plain Julian or Gregorian rule: the change, and the weeks
// of the year after it, which count from the change's year.
bool nearTheChange(int year) { return year == 1582 || year == 1583; }

// Gregorian, Julian before the change, by arithmetic; the years of the change are asked of ICU.
class GregorianScale final : public Scale {
public:
    // An answer is a date's arithmetic or two, some 30 ns.
    static constexpr std::int64_t unitsPerCall = 2;

    explicit GregorianScale(int weekStart)
        : Scale(weekStart)
    {
    }

    ScaleLimits limits() override { return {}; }

    void moveTo(DayNumber day) override { day_ = day; }
    // Counts on from the first of the month, so a day past the month's end runs into the next: 31
    // April becomes 1 May.
    void moveTo(const ScaleDate& date) override
    {
        spent_ += unitsPerCall;
        if (nearTheChange(date.year)) return ask([&](Scale& icu) { icu.moveTo(date); });
        day_ = dayNumberOf({date.year, date.month, 1}) + date.day - 1;
    }
    DayNumber day() override
    {
        spent_ += unitsPerCall;
        return day_;
    }
    ScaleDate date() override
    {
        spent_ += unitsPerCall;
        const CalendarDate date = calendarDateOf(day_);
        return {date.year, date.month, date.day};
    }
    int runningYear() override { return date().year; }
    int weekday() override { return weekdayOf(day_); }
    int dayOfYear() override
    {
        spent_ += unitsPerCall;
        const int year = date().year;
        if (nearTheChange(year)) return ask([](Scale& icu) { return icu.dayOfYear(); });
        return static_cast<int>(day_ - firstOf(year)) + 1;
    }
    void setDayOfYear(int day) override
    {
        spent_ += unitsPerCall;
        const int year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { icu.setDayOfYear(day); });
        // 0 is the last day of the position's year and -1 the day before it, whereas `weekOfYear`
        // takes -1 for the last day.
        if (day < 1) day += yearLength(year);
        day_ = firstOf(year) + day - 1;
    }
    void addDays(int count) override { day_ += count; }
    void addMonths(int count) override
    {
        spent_ += unitsPerCall;
        const ScaleDate from = date();
        // Months are counted through from year 0, so a negative count crosses years correctly. A
        // day the new month lacks becomes its last: 31 January 2023 plus one month is 28 February.
        const std::int64_t months = std::int64_t{from.year} * 12 + from.month - 1 + count;
        const int year = static_cast<int>(floorDivide(months, 12));
        const int month = static_cast<int>(months - std::int64_t{year} * 12) + 1;
        if (nearTheChange(from.year) || nearTheChange(year)) return ask([&](Scale& icu) { icu.addMonths(count); });
        day_ = dayNumberOf({year, month, std::min(from.day, monthLength(month, year))});
    }
    void addYears(int count) override
    {
        spent_ += unitsPerCall;
        const ScaleDate from = date();
        const int year = from.year + count;
        if (nearTheChange(from.year) || nearTheChange(year)) return ask([&](Scale& icu) { icu.addYears(count); });
        day_ = dayNumberOf({year, from.month, std::min(from.day, monthLength(from.month, year))});
    }

    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        spent_ += unitsPerCall;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.dayOfYear(year, month, day, weekday); });
        // A negative day counts from the month's end: -1 in February 2024 becomes 29, the 60th day
        // of the year.
        if (day < 0) day += 1 + monthLength(month, year);
        day_ = dayNumberOf({year, month, 1}) + day - 1;
        if (weekday) *weekday = weekdayOf(day_);
        return static_cast<int>(day_ - firstOf(year)) + 1;
    }
    int daysInMonth(int month, int year) override
    {
        spent_ += unitsPerCall;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.daysInMonth(month, year); });
        return monthLength(month, year);
    }
    int daysInYear(int year) override
    {
        spent_ += unitsPerCall;
        if (year == 0) year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.daysInYear(year); });
        return yearLength(year);
    }
    int monthsInYear(int) override { return 12; }
    // Moves to the first of the month, whatever day the position had. The twelve months occur in
    // each year, so the skip rule has nothing to decide and the month comes back as given.
    int setMonth(int month, icalrecurrencetype_skip) override
    {
        spent_ += unitsPerCall;
        const int year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.setMonth(month, ICAL_SKIP_OMIT); });
        day_ = dayNumberOf({year, month, 1});
        return month;
    }
    int weekOfYear(int year, int day) override
    {
        spent_ += unitsPerCall;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.weekOfYear(year, day); });
        if (day < 0) day += yearLength(year) + 1;
        day_ = firstOf(year) + day - 1;
        // A day outside `year` lands in a neighbouring year, whose length and first weekday then
        // decide the week. That year may be one of the change even when `year` is not.
        const int reached = date().year;
        if (nearTheChange(reached)) return ask([&](Scale& icu) { return icu.weekOfYear(year, day); });
        return weekOfYearAt(static_cast<int>(day_ - firstOf(reached)) + 1, reached);
    }

private:
    static DayNumber firstOf(int year) { return dayNumberOf({year, 1, 1}); }
    static int yearLength(int year) { return isLeap(year) ? 366 : 365; }

    // ICU's week of the year of the position, the `day`th of `year`.
    int weekOfYearAt(int day, int year) const
    {
        const int weekdayNow = weekdayOf(day_);
        const int relative = (weekdayNow + 7 - weekStart_) % 7;
        // The place in its week of the year's first day, 0 for the week's first. The 7000 within
        // 7001 is a multiple of 7 that keeps the dividend positive.
        const int relativeFirst = (weekdayNow - day + 7001 - weekStart_) % 7;
        int week = (day - 1 + relativeFirst) / 7;
        if (7 - relativeFirst >= 4) ++week;
        if (week == 0) {
            // The day comes before week 1, so it is counted on from the previous year's start.
            // With weeks from Monday, Sunday 1 January 2023 is day 366 of 2022, in week 52.
            const int previous = day + yearLength(year - 1);
            int start = (weekdayNow - weekStart_ - previous + 1) % 7;
            if (start < 0) start += 7;
            week = (previous + start - 1) / 7;
            if (7 - start >= 4) ++week;
        } else {
            const int last = yearLength(year);
            // The last days of a year belong to week 1 of the next when at least four days of
            // their week fall there. With weeks from Monday, Monday 30 December 2024 is day 365 of
            // 366 and gives 1.
            if (day >= last - 5) {
                int lastRelative = (relative + last - day) % 7;
                if (lastRelative < 0) lastRelative += 7;
                if (6 - lastRelative >= 4 && day + 7 - relative > last) week = 1;
            }
        }
        return week;
    }

    // Makes the ICU scale on first use and keeps it. The position must go in before the question
    // and come back after it, or later arithmetic would start from the old day. The two branches
    // differ because a void answer cannot be held in a variable while the position is read back.
    template <typename Ask>
    auto ask(Ask&& question) -> decltype(question(std::declval<Scale&>()))
    {
        if (!icu_) icu_ = Scale::icu("gregorian", weekStart_);
        icu_->moveTo(day_);
        if constexpr (std::is_void_v<decltype(question(*icu_))>) {
            question(*icu_);
            day_ = icu_->day();
            spent_ += icu_->spent();
        } else {
            const auto answer = question(*icu_);
            day_ = icu_->day();
            spent_ += icu_->spent();
            return answer;
        }
    }

    DayNumber day_ = 0;
    std::unique_ptr<Scale> icu_;
};

} // namespace

std::unique_ptr<Scale> makeGregorianScale(int weekStart) { return std::make_unique<GregorianScale>(weekStart); }

} // namespace tirak::recurrence
