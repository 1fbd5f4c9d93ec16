#include "TirakCore/recurrence/Scale.h"

#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/Work.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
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

// What ICU's answers cost in a calendar, in nanoseconds of a release build: the fields worked out
// from a time and a time from fields, a time set (its fields are then worked out afresh), a field
// added to, a field's largest value in the month or year (worked out on a copy), and making the
// calendar. Measured in walks of months, years, days and weeks from the eighth century to 2500, and
// charged at what they cost when the machine is slowest: the same walk takes up to 1.4 times as long
// from one hour to the next (bench_calendar_read shows each scale's charge beside its cost). The
// Chinese and Dangi calendars work out new moons and solar terms, at up to three times the cost in
// some years as in others: they are charged what the costliest years cost.
struct IcuCosts {
    std::int64_t fields = 630;
    std::int64_t time = 410;
    std::int64_t move = 500;
    std::int64_t add = 980;
    std::int64_t maximum = 950;
    std::int64_t create = 2'500;
    // The Umm al-Qura calendar sums its years from 1300 AH (1882): this much more for each year past
    // 1880, to work out fields (and after a time set), and to add to a field or find its largest value.
    std::int64_t fieldsPerYear = 0;
    std::int64_t otherPerYear = 0;
};

IcuCosts costsOf(const std::string& type)
{
    if (type == "chinese") return {75'000, 53'000, 32'000, 75'000, 150'000, 3'000};
    if (type == "dangi") return {69'000, 51'000, 21'000, 69'000, 116'000, 3'000};
    if (type == "islamic-umalqura") return {660, 430, 520, 1'010, 990, 2'500, 86, 89};
    if (type == "islamic" || type == "islamic-rgsa") return {980, 630, 1'050, 2'000, 1'420, 2'500};
    if (type == "hebrew") return {760, 470, 660, 1'470, 1'240, 2'500};
    return {};
}

// A walk's units of work a cost in nanoseconds comes to.
constexpr std::int64_t unitsOf(std::int64_t nanoseconds)
{
    return (nanoseconds * unitsPerStep + nanosecondsPerStep - 1) / nanosecondsPerStep;
}

// The years past 1880 an Umm al-Qura answer sums: its cost grows more slowly past 2100.
std::int64_t yearsSummed(std::int64_t year)
{
    if (year <= 1880) return 0;
    return year <= 2100 ? year - 1880 : 220 + (year - 2100) / 2;
}

// An ICU calendar in the unknown zone (no clock changes), asked as libical asks it. ICU works out
// fields and time lazily: a field set leaves the time to be worked out, a time set or a field
// added leaves the fields; the work is charged when an answer needs it.
class IcuScale final : public Scale {
public:
    IcuScale(std::unique_ptr<icu::Calendar> calendar, int weekStart, const std::string& type)
        : Scale(weekStart)
        , calendar_(std::move(calendar))
        , hebrew_(type == "hebrew")
        , marksLeapMonths_(type == "chinese" || type == "dangi")
        , costs_(costsOf(type))
    {
        spent_ = unitsOf(costs_.create);
        priceAt(0);
        calendar_->setMinimalDaysInFirstWeek(4);
        calendar_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekStart));
        timeKnown_ = true;
        fieldsKnown_ = false;
    }

    ScaleLimits limits() override
    {
        return {calendar_->getMaximum(UCAL_MONTH), calendar_->getMaximum(UCAL_WEEK_OF_YEAR),
                calendar_->getMaximum(UCAL_DAY_OF_MONTH), calendar_->getMaximum(UCAL_DAY_OF_YEAR),
                calendar_->getLeastMaximum(UCAL_DAY_OF_MONTH)};
    }
    bool hebrew() const override { return hebrew_; }
    bool marksLeapMonths() const override { return marksLeapMonths_; }

    void moveTo(DayNumber day) override
    {
        // Where it already is, what ICU worked out there still holds.
        if (timeKnown_ && knownDay_ == day) return;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(static_cast<double>(day) * millisPerDay, status);
        timeKnown_ = true;
        fieldsKnown_ = false;
        knownDay_ = day;
        near(day);
        spent_ += moveCost_;
    }
    void moveTo(const ScaleDate& date) override
    {
        set(UCAL_YEAR, date.year);
        setMonthField(date.month);
        set(UCAL_DAY_OF_MONTH, date.day);
        field(UCAL_DAY_OF_YEAR);
    }
    DayNumber day() override
    {
        if (!timeKnown_) {
            spent_ += timeCost_;
            timeKnown_ = true;
            fieldsKnown_ = false;
        }
        UErrorCode status = U_ZERO_ERROR;
        const auto day = static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay));
        knownDay_ = day;
        near(day);
        return day;
    }
    ScaleDate date() override
    {
        const int month = 1 + field(UCAL_MONTH);
        return {field(UCAL_YEAR), field(UCAL_IS_LEAP_MONTH) ? month | leapMonth : month, field(UCAL_DATE)};
    }
    int runningYear() override { return field(UCAL_EXTENDED_YEAR); }
    int weekday() override { return field(UCAL_DAY_OF_WEEK); }
    int dayOfYear() override { return field(UCAL_DAY_OF_YEAR); }
    void setDayOfYear(int day) override
    {
        if (day < 1) day += daysInYear(0);
        set(UCAL_DAY_OF_YEAR, day);
    }
    void addDays(int count) override { add(UCAL_DAY_OF_MONTH, count); }
    void addMonths(int count) override { add(UCAL_MONTH, count); }
    void addYears(int count) override { add(UCAL_YEAR, count); }

    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        set(UCAL_YEAR, year);
        setMonthField(month);
        if (day < 0) day += 1 + actualMaximum(UCAL_DAY_OF_MONTH);
        set(UCAL_DAY_OF_MONTH, day);
        if (weekday) *weekday = field(UCAL_DAY_OF_WEEK);
        return field(UCAL_DAY_OF_YEAR);
    }
    int daysInMonth(int month, int year) override
    {
        set(UCAL_YEAR, year);
        setMonthField(month);
        return actualMaximum(UCAL_DAY_OF_MONTH);
    }
    int daysInYear(int year) override
    {
        if (year) set(UCAL_YEAR, year);
        return actualMaximum(UCAL_DAY_OF_YEAR);
    }
    int monthsInYear(int year) override
    {
        if (year) set(UCAL_YEAR, year);
        return 1 + actualMaximum(UCAL_MONTH);
    }
    int setMonth(int month, icalrecurrencetype_skip skip) override
    {
        setMonthField(month);
        set(UCAL_DAY_OF_MONTH, 1);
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
        set(UCAL_YEAR, year);
        if (day < 0) day += daysInYear(0) + 1;
        set(UCAL_DAY_OF_YEAR, day);
        return field(UCAL_WEEK_OF_YEAR);
    }

private:
    // ICU works out the fields of a time before it changes one.
    void set(UCalendarDateFields which, int value)
    {
        if (!fieldsKnown_) spent_ += fieldsCost_;
        calendar_->set(which, value);
        fieldsKnown_ = true;
        timeKnown_ = false;
        knownDay_.reset();
    }
    void setMonthField(int month)
    {
        set(UCAL_MONTH, (month & ~leapMonth) - 1);
        if (month & leapMonth) set(UCAL_IS_LEAP_MONTH, 1);
    }
    // ICU works out what is unknown before it answers or adds.
    void complete()
    {
        if (!timeKnown_) spent_ += timeCost_;
        if (!timeKnown_ || !fieldsKnown_) spent_ += fieldsCost_;
        timeKnown_ = fieldsKnown_ = true;
    }
    // Where the calendar is, for what its answers there cost.
    void near(DayNumber day)
    {
        if (costs_.fieldsPerYear) priceAt(1970 + day / 365);
    }
    void priceAt(std::int64_t year)
    {
        const std::int64_t years = yearsSummed(year);
        fieldsCost_ = unitsOf(costs_.fields + costs_.fieldsPerYear * years);
        timeCost_ = unitsOf(costs_.time);
        moveCost_ = unitsOf(costs_.move + costs_.fieldsPerYear * years);
        addCost_ = unitsOf(costs_.add + costs_.otherPerYear * years);
        maximumCost_ = unitsOf(costs_.maximum + costs_.otherPerYear * years);
    }
    int field(UCalendarDateFields which)
    {
        complete();
        UErrorCode status = U_ZERO_ERROR;
        return calendar_->get(which, status);
    }
    int actualMaximum(UCalendarDateFields which)
    {
        // A field whose largest value never changes is answered at once.
        spent_ += calendar_->getLeastMaximum(which) == calendar_->getMaximum(which) ? 1 : maximumCost_;
        UErrorCode status = U_ZERO_ERROR;
        return calendar_->getActualMaximum(which, status);
    }
    void add(UCalendarDateFields which, int count)
    {
        complete();
        spent_ += addCost_;
        fieldsKnown_ = false;
        knownDay_.reset();
        UErrorCode status = U_ZERO_ERROR;
        calendar_->add(which, count, status);
        // The time is known after an add, and cheap to ask.
        if (costs_.fieldsPerYear) near(static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay)));
    }

    std::unique_ptr<icu::Calendar> calendar_;
    bool hebrew_;
    bool marksLeapMonths_;
    IcuCosts costs_;
    bool timeKnown_ = true;
    bool fieldsKnown_ = false;
    std::optional<DayNumber> knownDay_; // the day of the time, where asked since it was set
    std::int64_t fieldsCost_ = 0;
    std::int64_t moveCost_ = 0;
    std::int64_t timeCost_ = 0;
    std::int64_t addCost_ = 0;
    std::int64_t maximumCost_ = 0;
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
    // An answer is a date's arithmetic or two, some 30 ns.
    static constexpr std::int64_t unitsPerCall = 2;

    explicit GregorianScale(int weekStart)
        : Scale(weekStart)
    {
    }

    ScaleLimits limits() override { return {}; }

    void moveTo(DayNumber day) override { day_ = day; }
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
        if (day < 1) day += yearLength(year);
        day_ = firstOf(year) + day - 1;
    }
    void addDays(int count) override { day_ += count; }
    void addMonths(int count) override
    {
        spent_ += unitsPerCall;
        const ScaleDate from = date();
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

int Scale::startOfWeek()
{
    int offset = weekday() - weekStart_;
    if (offset < 0) offset += 7;
    return dayOfYear() - offset;
}

std::unique_ptr<Scale> Scale::of(const char* rscale, int weekStart)
{
    // The Japanese calendar's months and days are the Gregorian ones (Julian before the change); only
    // its years count within eras, some of them a few years long, which no rule names.
    if (!rscale || lowered(rscale) == "gregorian" || lowered(rscale) == "japanese")
        return std::make_unique<GregorianScale>(weekStart);
    return icu(lowered(rscale), weekStart);
}

std::unique_ptr<Scale> Scale::icu(const std::string& name, int weekStart)
{
    if (!knownScales().contains(name)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getUnknown().clone(), icu::Locale(("@calendar=" + name).c_str()), status));
    if (U_FAILURE(status) || !calendar) return nullptr;
    return std::make_unique<IcuScale>(std::move(calendar), weekStart, name);
}

std::vector<int> monthsOf(const icalrecurrencetype& rule, const Scale& scale)
{
    std::vector<int> months = listOf(rule.by_month);
    if (scale.hebrew())
        for (int& month : months)
            if (month > 5) month = (month & ~leapMonth) + 1;
    return months;
}

bool beyondLimits(const icalrecurrencetype& rule, const std::vector<int>& months, const ScaleLimits& limits)
{
    const auto beyond = [](const std::vector<int>& values, int largest) {
        return std::any_of(values.begin(), values.end(), [&](int value) { return std::abs(value) > largest; });
    };
    std::vector<int> monthIndices, positions;
    for (const int month : months) monthIndices.push_back((month & ~leapMonth) - 1);
    for (const int part : listOf(rule.by_day))
        positions.push_back(icalrecurrencetype_day_position(static_cast<short>(part)));
    return beyond(monthIndices, limits.month) || beyond(positions, limits.weekOfYear)
           || beyond(listOf(rule.by_month_day), limits.dayOfMonth) || beyond(listOf(rule.by_year_day), limits.dayOfYear)
           || beyond(listOf(rule.by_week_no), limits.weekOfYear) || beyond(listOf(rule.by_set_pos), limits.dayOfYear);
}

} // namespace tirak::recurrence
