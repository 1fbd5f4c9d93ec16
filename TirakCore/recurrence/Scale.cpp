#include "TirakCore/recurrence/Scale.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace tirak::recurrence {

namespace {

constexpr double millisPerDay = 86'400'000.0;

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The calendars ICU knows by the names a rule's RSCALE gives.
const std::set<std::string>& knownScales()
{
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> values(
            icu::Calendar::getKeywordValuesForLocale("calendar", icu::Locale::getRoot(), false, status));
        if (U_FAILURE(status) || !values) return found;
        while (const char* name = values->next(nullptr, status)) {
            if (U_FAILURE(status)) break;
            found.insert(name);
        }
        return found;
    }();
    return names;
}

// An ICU calendar in the unknown zone (no clock changes), asked as libical asks it.
class IcuScale final : public Scale {
public:
    IcuScale(std::unique_ptr<icu::Calendar> calendar, int weekStart, bool hebrew)
        : Scale(weekStart)
        , calendar_(std::move(calendar))
        , hebrew_(hebrew)
    {
        calendar_->setMinimalDaysInFirstWeek(4);
        calendar_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekStart));
    }

    ScaleLimits limits() override
    {
        return {calendar_->getMaximum(UCAL_MONTH), calendar_->getMaximum(UCAL_WEEK_OF_YEAR),
                calendar_->getMaximum(UCAL_DAY_OF_MONTH), calendar_->getMaximum(UCAL_DAY_OF_YEAR)};
    }
    bool hebrew() const override { return hebrew_; }

    void moveTo(DayNumber day) override
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(static_cast<double>(day) * millisPerDay, status);
    }
    void moveTo(const ScaleDate& date) override
    {
        calendar_->set(UCAL_YEAR, date.year);
        setMonthField(date.month);
        calendar_->set(UCAL_DAY_OF_MONTH, date.day);
        field(UCAL_DAY_OF_YEAR);
    }
    DayNumber day() override
    {
        UErrorCode status = U_ZERO_ERROR;
        return static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay));
    }
    ScaleDate date() override
    {
        const int month = 1 + field(UCAL_MONTH);
        return {field(UCAL_YEAR), field(UCAL_IS_LEAP_MONTH) ? month | leapMonth : month, field(UCAL_DATE)};
    }
    int weekday() override { return field(UCAL_DAY_OF_WEEK); }
    int dayOfYear() override { return field(UCAL_DAY_OF_YEAR); }
    void setDayOfYear(int day) override
    {
        if (day < 1) day += daysInYear(0);
        calendar_->set(UCAL_DAY_OF_YEAR, day);
    }
    void addDays(int count) override { add(UCAL_DAY_OF_MONTH, count); }
    void addMonths(int count) override { add(UCAL_MONTH, count); }
    void addYears(int count) override { add(UCAL_YEAR, count); }

    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        calendar_->set(UCAL_YEAR, year);
        setMonthField(month);
        if (day < 0) day += 1 + actualMaximum(UCAL_DAY_OF_MONTH);
        calendar_->set(UCAL_DAY_OF_MONTH, day);
        if (weekday) *weekday = field(UCAL_DAY_OF_WEEK);
        return field(UCAL_DAY_OF_YEAR);
    }
    int daysInMonth(int month, int year) override
    {
        calendar_->set(UCAL_YEAR, year);
        setMonthField(month);
        return actualMaximum(UCAL_DAY_OF_MONTH);
    }
    int daysInYear(int year) override
    {
        if (year) calendar_->set(UCAL_YEAR, year);
        return actualMaximum(UCAL_DAY_OF_YEAR);
    }
    int monthsInYear(int year) override
    {
        if (year) calendar_->set(UCAL_YEAR, year);
        return 1 + actualMaximum(UCAL_MONTH);
    }
    int setMonth(int month, icalrecurrencetype_skip skip) override
    {
        setMonthField(month);
        calendar_->set(UCAL_DAY_OF_MONTH, 1);
        int reached = 1 + field(UCAL_MONTH);
        if (field(UCAL_IS_LEAP_MONTH)) reached |= leapMonth;
        if (reached != month) {
            if (skip == ICAL_SKIP_BACKWARD) add(UCAL_MONTH, -1);
            else if (skip != ICAL_SKIP_FORWARD) return 0; // ICU itself moves on to the next month
        }
        return 1 + field(UCAL_MONTH);
    }
    int weekOfYear(int year, int day) override
    {
        calendar_->set(UCAL_YEAR, year);
        if (day < 0) day += daysInYear(0) + 1;
        calendar_->set(UCAL_DAY_OF_YEAR, day);
        return field(UCAL_WEEK_OF_YEAR);
    }

private:
    void setMonthField(int month)
    {
        calendar_->set(UCAL_MONTH, (month & ~leapMonth) - 1);
        if (month & leapMonth) calendar_->set(UCAL_IS_LEAP_MONTH, 1);
    }
    int field(UCalendarDateFields which)
    {
        UErrorCode status = U_ZERO_ERROR;
        return calendar_->get(which, status);
    }
    int actualMaximum(UCalendarDateFields which)
    {
        UErrorCode status = U_ZERO_ERROR;
        return calendar_->getActualMaximum(which, status);
    }
    void add(UCalendarDateFields which, int count)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar_->add(which, count, status);
    }

    std::unique_ptr<icu::Calendar> calendar_;
    bool hebrew_;
};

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
    explicit GregorianScale(int weekStart)
        : Scale(weekStart)
    {
    }

    ScaleLimits limits() override { return {}; }

    void moveTo(DayNumber day) override { day_ = day; }
    void moveTo(const ScaleDate& date) override
    {
        if (nearTheChange(date.year)) return ask([&](Scale& icu) { icu.moveTo(date); });
        day_ = dayNumberOf({date.year, date.month, 1}) + date.day - 1;
    }
    DayNumber day() override { return day_; }
    ScaleDate date() override
    {
        const CalendarDate date = calendarDateOf(day_);
        return {date.year, date.month, date.day};
    }
    int weekday() override { return weekdayOf(day_); }
    int dayOfYear() override
    {
        const int year = date().year;
        if (nearTheChange(year)) return ask([](Scale& icu) { return icu.dayOfYear(); });
        return static_cast<int>(day_ - firstOf(year)) + 1;
    }
    void setDayOfYear(int day) override
    {
        const int year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { icu.setDayOfYear(day); });
        if (day < 1) day += yearLength(year);
        day_ = firstOf(year) + day - 1;
    }
    void addDays(int count) override { day_ += count; }
    void addMonths(int count) override
    {
        const ScaleDate from = date();
        const std::int64_t months = std::int64_t{from.year} * 12 + from.month - 1 + count;
        const int year = static_cast<int>(floorDivide(months, 12));
        const int month = static_cast<int>(months - std::int64_t{year} * 12) + 1;
        if (nearTheChange(from.year) || nearTheChange(year)) return ask([&](Scale& icu) { icu.addMonths(count); });
        day_ = dayNumberOf({year, month, std::min(from.day, monthLength(month, year))});
    }
    void addYears(int count) override
    {
        const ScaleDate from = date();
        const int year = from.year + count;
        if (nearTheChange(from.year) || nearTheChange(year)) return ask([&](Scale& icu) { icu.addYears(count); });
        day_ = dayNumberOf({year, from.month, std::min(from.day, monthLength(from.month, year))});
    }

    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.dayOfYear(year, month, day, weekday); });
        if (day < 0) day += 1 + monthLength(month, year);
        day_ = dayNumberOf({year, month, 1}) + day - 1;
        if (weekday) *weekday = weekdayOf(day_);
        return static_cast<int>(day_ - firstOf(year)) + 1;
    }
    int daysInMonth(int month, int year) override
    {
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.daysInMonth(month, year); });
        return monthLength(month, year);
    }
    int daysInYear(int year) override
    {
        if (year == 0) year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.daysInYear(year); });
        return yearLength(year);
    }
    int monthsInYear(int) override { return 12; }
    int setMonth(int month, icalrecurrencetype_skip) override
    {
        const int year = date().year;
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.setMonth(month, ICAL_SKIP_OMIT); });
        day_ = dayNumberOf({year, month, 1});
        return month;
    }
    int weekOfYear(int year, int day) override
    {
        if (nearTheChange(year)) return ask([&](Scale& icu) { return icu.weekOfYear(year, day); });
        if (day < 0) day += yearLength(year) + 1;
        day_ = firstOf(year) + day - 1;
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
        const int relativeFirst = (weekdayNow - day + 7001 - weekStart_) % 7;
        int week = (day - 1 + relativeFirst) / 7;
        if (7 - relativeFirst >= 4) ++week;
        if (week == 0) {
            const int previous = day + yearLength(year - 1);
            int start = (weekdayNow - weekStart_ - previous + 1) % 7;
            if (start < 0) start += 7;
            week = (previous + start - 1) / 7;
            if (7 - start >= 4) ++week;
        } else {
            const int last = yearLength(year);
            if (day >= last - 5) {
                int lastRelative = (relative + last - day) % 7;
                if (lastRelative < 0) lastRelative += 7;
                if (6 - lastRelative >= 4 && day + 7 - relative > last) week = 1;
            }
        }
        return week;
    }

    template <typename Ask>
    auto ask(Ask&& question) -> decltype(question(std::declval<Scale&>()))
    {
        if (!icu_) icu_ = Scale::icu("gregorian", weekStart_);
        icu_->moveTo(day_);
        if constexpr (std::is_void_v<decltype(question(*icu_))>) {
            question(*icu_);
            day_ = icu_->day();
        } else {
            const auto answer = question(*icu_);
            day_ = icu_->day();
            return answer;
        }
    }

    DayNumber day_ = 0;
    std::unique_ptr<Scale> icu_;
};

} // namespace

int Scale::startOfWeek()
{
    int offset = weekday() - weekStart_;
    if (offset < 0) offset += 7;
    return dayOfYear() - offset;
}

std::unique_ptr<Scale> Scale::of(const char* rscale, int weekStart)
{
    if (!rscale || lowered(rscale) == "gregorian") return std::make_unique<GregorianScale>(weekStart);
    return icu(lowered(rscale), weekStart);
}

std::unique_ptr<Scale> Scale::icu(const std::string& name, int weekStart)
{
    if (!knownScales().contains(name)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getUnknown().clone(), icu::Locale(("@calendar=" + name).c_str()), status));
    if (U_FAILURE(status) || !calendar) return nullptr;
    return std::make_unique<IcuScale>(std::move(calendar), weekStart, name == "hebrew");
}

} // namespace tirak::recurrence
