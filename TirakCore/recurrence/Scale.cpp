#include "TirakCore/recurrence/Scale.h"

#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/ScaleCalendar.h"
#include "TirakCore/recurrence/Work.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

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
// Chinese and Dangi calendars are our own, answered from tables (LunarCalendar): a month added costs a
// third of what a year added does, both charged alike, so their walks of months are charged up to 1.3
// times what their walks of years are.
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
    if (type == "chinese" || type == "dangi") return {500, 1'000, 750, 600, 2'000, 300};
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

// What each kind of ICU answer costs in a calendar near a year, in units of a walk's work.
struct AnswerPrices {
    std::int64_t fields = 0;
    std::int64_t time = 0;
    std::int64_t move = 0;
    std::int64_t add = 0;
    std::int64_t maximum = 0;

    static AnswerPrices at(const IcuCosts& costs, std::int64_t year)
    {
        const std::int64_t years = yearsSummed(year);
        return {unitsOf(costs.fields + costs.fieldsPerYear * years), unitsOf(costs.time),
                unitsOf(costs.move + costs.fieldsPerYear * years), unitsOf(costs.add + costs.otherPerYear * years),
                unitsOf(costs.maximum + costs.otherPerYear * years)};
    }
};

// The questions libical asks an ICU calendar, asked as it asks them, over the fields a scale sets, reads,
// adds to and finds the largest of: the scale that asks ICU each time and the one that shares its answers
// ask them alike.
template <class Calendar>
class LibicalQuestions : public Scale {
public:
    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        self().set(UCAL_YEAR, year);
        self().setMonthField(month);
        if (day < 0) day += 1 + self().actualMaximum(UCAL_DAY_OF_MONTH);
        self().set(UCAL_DAY_OF_MONTH, day);
        if (weekday) *weekday = self().field(UCAL_DAY_OF_WEEK);
        return self().field(UCAL_DAY_OF_YEAR);
    }
    int daysInMonth(int month, int year) override
    {
        self().set(UCAL_YEAR, year);
        self().setMonthField(month);
        return self().actualMaximum(UCAL_DAY_OF_MONTH);
    }
    int daysInYear(int year) override
    {
        if (year) self().set(UCAL_YEAR, year);
        return self().actualMaximum(UCAL_DAY_OF_YEAR);
    }
    int monthsInYear(int year) override
    {
        if (year) self().set(UCAL_YEAR, year);
        return 1 + self().actualMaximum(UCAL_MONTH);
    }
    int setMonth(int month, icalrecurrencetype_skip skip) override
    {
        self().setMonthField(month);
        self().set(UCAL_DAY_OF_MONTH, 1);
        int reached = 1 + self().field(UCAL_MONTH);
        if (self().field(UCAL_IS_LEAP_MONTH)) reached |= leapMonth;
        if (reached != month) {
            if (skip == ICAL_SKIP_BACKWARD) self().add(UCAL_MONTH, -1);
            else if (skip != ICAL_SKIP_FORWARD) return 0; // ICU itself moves on to the next month
        }
        return 1 + self().field(UCAL_MONTH);
    }
    int weekOfYear(int year, int day) override
    {
        self().set(UCAL_YEAR, year);
        if (day < 0) day += daysInYear(0) + 1;
        self().set(UCAL_DAY_OF_YEAR, day);
        return self().field(UCAL_WEEK_OF_YEAR);
    }

    bool hebrew() const override { return hebrew_; }
    bool marksLeapMonths() const override { return marksLeapMonths_; }

protected:
    LibicalQuestions(int weekStart, const std::string& type)
        : Scale(weekStart)
        , hebrew_(type == "hebrew")
        , marksLeapMonths_(type == "chinese" || type == "dangi")
        , costs_(costsOf(type))
        , prices_(AnswerPrices::at(costs_, 0))
    {
    }

    // Where the calendar is, for what its answers there cost.
    void near(DayNumber day)
    {
        if (costs_.fieldsPerYear) prices_ = AnswerPrices::at(costs_, 1970 + day / 365);
    }

    const bool hebrew_;
    const bool marksLeapMonths_;
    const IcuCosts costs_;
    AnswerPrices prices_;

private:
    Calendar& self() { return static_cast<Calendar&>(*this); }
};

// An ICU calendar in the unknown zone (no clock changes), asked as libical asks it. ICU works out
// fields and time lazily: a field set leaves the time to be worked out, a time set or a field
// added leaves the fields; the work is charged when an answer needs it.
class IcuScale final : public LibicalQuestions<IcuScale> {
    friend LibicalQuestions<IcuScale>;

public:
    IcuScale(std::unique_ptr<icu::Calendar> calendar, int weekStart, const std::string& type)
        : LibicalQuestions(weekStart, type)
        , calendar_(std::move(calendar))
    {
        spent_ = unitsOf(costs_.create);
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
        spent_ += prices_.move;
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
            spent_ += prices_.time;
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

private:
    // ICU works out the fields of a time before it changes one.
    void set(UCalendarDateFields which, int value)
    {
        if (!fieldsKnown_) spent_ += prices_.fields;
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
        if (!timeKnown_) spent_ += prices_.time;
        if (!timeKnown_ || !fieldsKnown_) spent_ += prices_.fields;
        timeKnown_ = fieldsKnown_ = true;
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
        spent_ += calendar_->getLeastMaximum(which) == calendar_->getMaximum(which) ? 1 : prices_.maximum;
        UErrorCode status = U_ZERO_ERROR;
        return calendar_->getActualMaximum(which, status);
    }
    void add(UCalendarDateFields which, int count)
    {
        complete();
        spent_ += prices_.add;
        fieldsKnown_ = false;
        knownDay_.reset();
        UErrorCode status = U_ZERO_ERROR;
        calendar_->add(which, count, status);
        // The time is known after an add, and cheap to ask.
        if (costs_.fieldsPerYear) near(static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay)));
    }

    std::unique_ptr<icu::Calendar> calendar_;
    bool timeKnown_ = true;
    bool fieldsKnown_ = false;
    std::optional<DayNumber> knownDay_; // the day of the time, where asked since it was set
};

// What ICU works out from a time, of the fields a walk asks or a later field set leaves in place.
struct DayFields {
    int era = 0;
    int year = 0;
    int extendedYear = 0;
    int month = 0;
    int leap = 0;
    int date = 0;
    int dayOfYear = 0;
    int weekday = 0;
    int weekOfYear = 0;
    bool weekKnown = true; // read off the month's first day, the week of the year is not

    int operator[](UCalendarDateFields which) const
    {
        switch (which) {
        case UCAL_ERA: return era;
        case UCAL_YEAR: return year;
        case UCAL_EXTENDED_YEAR: return extendedYear;
        case UCAL_MONTH: return month;
        case UCAL_IS_LEAP_MONTH: return leap;
        case UCAL_DATE: return date;
        case UCAL_DAY_OF_YEAR: return dayOfYear;
        case UCAL_DAY_OF_WEEK: return weekday;
        default: return weekOfYear;
        }
    }
};

// A reused answer: a look-up under a lock. Making a scale finds the type's answers and largest values
// (its ICU calendar is made at the first answer not found).
constexpr std::int64_t reuseCost = unitsOf(150);
constexpr std::int64_t sharedScaleNanoseconds = 2'500;

// The answers of one ICU calendar type and week start, shared by every series of that scale on every
// thread and kept between reads, each kind up to a bound. Each is a pure function of its key: the
// fields of a day, and a time or a field's largest value of the fields a position holds.
class SharedAnswers {
public:
    std::optional<DayFields> fields(DayNumber day)
    {
        const std::lock_guard hold(lock_);
        const auto found = fields_.find(day);
        if (found == fields_.end()) return std::nullopt;
        return found->second;
    }
    void keep(DayNumber day, const DayFields& fields)
    {
        const std::lock_guard hold(lock_);
        if (fields_.size() >= most) fields_.clear();
        fields_.insert_or_assign(day, fields);
    }
    // The fields of the first day of the month a day was found in, and of that day.
    std::optional<std::pair<DayNumber, DayFields>> monthBefore(DayNumber day)
    {
        const std::lock_guard hold(lock_);
        auto found = monthStarts_.upper_bound(day);
        if (found == monthStarts_.begin()) return std::nullopt;
        --found;
        return *found;
    }
    void keepMonthStart(DayNumber day, const DayFields& fields)
    {
        const std::lock_guard hold(lock_);
        if (monthStarts_.size() >= most) monthStarts_.clear();
        monthStarts_.insert_or_assign(day, fields);
    }
    std::optional<std::int64_t> answer(const std::string& key)
    {
        const std::lock_guard hold(lock_);
        const auto found = answers_.find(key);
        if (found == answers_.end()) return std::nullopt;
        return found->second;
    }
    void keep(const std::string& key, std::int64_t answer)
    {
        const std::lock_guard hold(lock_);
        if (answers_.size() >= most) answers_.clear();
        answers_.emplace(key, answer);
    }

    // Of `type` and `weekStart`, made once.
    static std::shared_ptr<SharedAnswers> of(const std::string& type, int weekStart)
    {
        static std::mutex lock;
        static std::map<std::pair<std::string, int>, std::shared_ptr<SharedAnswers>> all;
        const std::lock_guard hold(lock);
        auto& answers = all[{type, weekStart}];
        if (!answers) answers = std::make_shared<SharedAnswers>();
        return answers;
    }

private:
    // Some 100 bytes each: a few megabytes for every scale a read may ask.
    static constexpr std::size_t most = 1 << 14;
    std::mutex lock_;
    std::unordered_map<DayNumber, DayFields> fields_;
    std::map<DayNumber, DayFields> monthStarts_;
    std::unordered_map<std::string, std::int64_t> answers_;
};

// An ICU calendar asked as IcuScale asks it, whose answers are found once for all series of the scale.
// The position is kept as ICU keeps it: the fields worked out for a day, then the fields set or added
// to since, in order (a field set again counts as set last). A time worked out from fields depends on
// the fields set and on those left from before that ICU reads: the era and year, and the month, leap
// month and day of the month unless set or the day of the year decides; an answer after a field added
// to, on the day it was added to. ICU itself is asked, brought to the position first, only for answers
// not yet found, and charged at what they cost there; a reused one costs a look-up.
//
// Outside the Gregorian calendars (whose days of the change ICU counts apart), ICU counts a day of the
// month or of the year on from the first, in any month: a time is the first day's time and the day
// counted on; a day's fields, but for the week of the year, those of its month's first day counted on,
// where a month that short is in every year; and ICU adds years and months (the Chinese, Dangi and
// Hebrew months apart) by setting the field and keeping the day within the month, as asked here. The
// Chinese and Dangi calendars add months from a month's first new moon, the day counted on from it.
class SharedIcuScale final : public LibicalQuestions<SharedIcuScale> {
    friend LibicalQuestions<SharedIcuScale>;

public:
    SharedIcuScale(const std::string& type, int weekStart, const ScaleLimits& limits)
        : LibicalQuestions(weekStart, type)
        , type_(type)
        , limits_(limits)
        , countsOn_(type != "gregorian" && type != "buddhist" && type != "roc" && type != "iso8601"
                    && type != "japanese")
        , answers_(SharedAnswers::of(type, weekStart))
    {
        spent_ = unitsOf(sharedScaleNanoseconds);
    }

    ScaleLimits limits() override { return limits_; }

    void moveTo(DayNumber day) override
    {
        if (knownDay_ == day) return;
        at(day);
        knownDay_ = day;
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
        const DayNumber day = time();
        knownDay_ = day;
        return day;
    }
    ScaleDate date() override
    {
        const DayFields& fields = complete();
        const int month = 1 + fields.month;
        return {fields.year, fields.leap ? month | leapMonth : month, fields.date};
    }
    int runningYear() override { return field(UCAL_EXTENDED_YEAR); }
    int weekday() override { return field(UCAL_DAY_OF_WEEK); }
    int dayOfYear() override { return field(UCAL_DAY_OF_YEAR); }
    void setDayOfYear(int day) override
    {
        if (day < 1) day += daysInYear(0);
        set(UCAL_DAY_OF_YEAR, day);
    }
    void addDays(int count) override
    {
        knownDay_.reset();
        if (count == 0) return;
        // ICU moves the time on by whole days in a zone without clock changes.
        const DayNumber from = time();
        at(from + count);
    }
    void addMonths(int count) override { add(UCAL_MONTH, count); }
    void addYears(int count) override { add(UCAL_YEAR, count); }

private:
    // A field set, or added to.
    struct Change {
        UCalendarDateFields field;
        int value;
        bool add;
    };

    // The fields of `day`, where nothing has been set or added since.
    void at(DayNumber day)
    {
        leapLeft_ = 0; // a time set clears every field
        base_ = day;
        changes_.clear();
        inStep_ = false;
        near(day);
    }
    void set(UCalendarDateFields which, int value)
    {
        if (which == UCAL_IS_LEAP_MONTH) leapLeft_ = value;
        // A field set again takes the newest place; the order of the others stays.
        std::erase_if(changes_, [&](const Change& change) { return !change.add && change.field == which; });
        changes_.push_back({which, value, false});
        unapplied_.push_back({which, value, false});
        knownDay_.reset();
    }
    void setMonthField(int month)
    {
        set(UCAL_MONTH, (month & ~leapMonth) - 1);
        if (month & leapMonth) set(UCAL_IS_LEAP_MONTH, 1);
    }
    void add(UCalendarDateFields which, int count)
    {
        knownDay_.reset();
        // ICU changes nothing, but for Hebrew months: it sets the month and year it stands at anyway.
        if (count == 0 && !(hebrew_ && which == UCAL_MONTH)) return;
        if (countsOn_ && (which == UCAL_YEAR || (which == UCAL_MONTH && !marksLeapMonths_ && !hebrew_))) {
            // ICU sets the field added to, from its value at the position, and keeps the day within the
            // month; the Coptic years before the era count back.
            const DayFields now = complete();
            if (!(type_ == "coptic" && now.era == 0)) {
                set(which, now[which] + count);
                const int largest = actualMaximum(UCAL_DATE);
                if (now.date > largest) set(UCAL_DATE, largest);
                else if (now.date < 1) set(UCAL_DATE, 1);
                return;
            }
        }
        // ICU works out the position before it adds.
        base_ = time();
        near(base_);
        changes_.assign(1, {which, count, true});
        unapplied_.push_back({which, count, true});
    }
    int valueSet(UCalendarDateFields which) const
    {
        for (const Change& change : changes_)
            if (!change.add && change.field == which) return change.value;
        return 0;
    }
    bool isSet(UCalendarDateFields which) const
    {
        return std::any_of(changes_.begin(), changes_.end(),
                           [&](const Change& change) { return !change.add && change.field == which; });
    }

    // The key of what ICU works out from the position: what it reads there, and `kind`.
    std::string keyOf(int kind, bool dateSet = false, bool dayOfYearSet = false,
                      UCalendarDateFields counted = UCAL_FIELD_COUNT)
    {
        std::string key;
        const auto put = [&](std::int64_t value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
        put(kind);
        if (!changes_.empty() && changes_.front().add) {
            put(base_);
            put(leapLeft_);
        } else {
            const DayFields fields = withLeapLeft(fieldsOf(base_));
            constexpr std::int64_t unread = INT64_MIN;
            dateSet = dateSet || isSet(UCAL_DATE);
            dayOfYearSet = dayOfYearSet || isSet(UCAL_DAY_OF_YEAR);
            // A day of the year set decides unless a day of the month is set too.
            const bool byDayOfYear = dayOfYearSet && !dateSet;
            const bool yearSet = isSet(UCAL_YEAR);
            put(fields.era);
            put(yearSet ? unread : fields.year);
            put(yearSet ? unread : fields.extendedYear);
            put(byDayOfYear || isSet(UCAL_MONTH) ? unread : fields.month);
            put(byDayOfYear || isSet(UCAL_IS_LEAP_MONTH) ? unread : fields.leap);
            put(byDayOfYear || dateSet || counted == UCAL_DATE ? unread : fields.date);
        }
        for (const Change& change : changes_) {
            put(change.add);
            put(change.field);
            put(!change.add && change.field == counted ? INT64_MIN : change.value);
        }
        return key;
    }

    // The day the position's time falls on.
    DayNumber time()
    {
        if (changes_.empty()) return base_;
        // Where the day is counted on from the month's or year's first, the first's time is kept.
        std::int64_t counted = 0;
        std::string key;
        const bool added = changes_.front().add;
        if (countsOn_ && !added) {
            const bool byDayOfYear = isSet(UCAL_DAY_OF_YEAR) && !isSet(UCAL_DATE);
            const UCalendarDateFields which = byDayOfYear ? UCAL_DAY_OF_YEAR : UCAL_DATE;
            counted = (isSet(which) ? valueSet(which) : fieldsOf(base_).date) - 1;
            key = keyOf(0, !byDayOfYear, byDayOfYear, which);
        } else if (added && marksLeapMonths_ && changes_.size() == 1 && changes_.front().field == UCAL_MONTH
                   && fieldsOf(base_).date <= 29) {
            counted = fieldsOf(base_).date - 1;
            const DayNumber firstDay = base_ - counted;
            key.assign("m");
            key.append(reinterpret_cast<const char*>(&firstDay), sizeof firstDay);
            key.append(reinterpret_cast<const char*>(&changes_.front().value), sizeof(int));
        } else {
            key = keyOf(0);
        }
        if (const auto found = answers_->answer(key)) {
            spent_ += reuseCost;
            return static_cast<DayNumber>(*found + counted);
        }
        icu::Calendar& calendar = inPosition();
        if (!icuTimeKnown_) {
            spent_ += prices_.time;
            icuTimeKnown_ = true;
            icuFieldsKnown_ = false;
        }
        UErrorCode status = U_ZERO_ERROR;
        const auto day = static_cast<DayNumber>(std::floor(calendar.getTime(status) / millisPerDay));
        answers_->keep(key, day - counted);
        return day;
    }
    // The fields of `day`.
    DayFields fieldsOf(DayNumber day)
    {
        if (const auto found = answers_->fields(day)) {
            spent_ += reuseCost;
            return *found;
        }
        if (countsOn_) {
            // The Chinese and Dangi calendars share ICU's new years between them, whichever asked first, and
            // a year may then begin a day from its first month's: the days of the first and last months are
            // asked of ICU.
            const auto month = answers_->monthBefore(day);
            if (month && day - month->first < limits_.shortestMonth
                && !(marksLeapMonths_ && (month->second.month == 0 || month->second.month == 11))) {
                spent_ += reuseCost;
                DayFields fields = month->second;
                const auto days = static_cast<int>(day - month->first);
                fields.date += days;
                fields.dayOfYear += days;
                fields.weekday = weekdayOf(day);
                fields.weekKnown = false;
                answers_->keep(day, fields);
                return fields;
            }
        }
        return icuFieldsOf(day);
    }
    DayFields icuFieldsOf(DayNumber day)
    {
        // ICU works them out afresh at the day; the position is left unchanged.
        icu::Calendar& calendar = made();
        inStep_ = false;
        UErrorCode status = U_ZERO_ERROR;
        calendar.setTime(static_cast<double>(day) * millisPerDay, status);
        near(day);
        spent_ += prices_.move + prices_.fields;
        const auto get = [&](UCalendarDateFields which) { return calendar.get(which, status); };
        const DayFields fields{get(UCAL_ERA),         get(UCAL_YEAR),        get(UCAL_EXTENDED_YEAR),
                               get(UCAL_MONTH),       get(UCAL_IS_LEAP_MONTH), get(UCAL_DATE),
                               get(UCAL_DAY_OF_YEAR), get(UCAL_DAY_OF_WEEK), get(UCAL_WEEK_OF_YEAR)};
        // The calendar now stands at the day with its fields worked out.
        icuBase_ = day;
        inStep_ = changes_.empty() && base_ == day;
        unapplied_.clear();
        icuTimeKnown_ = icuFieldsKnown_ = true;
        answers_->keep(day, fields);
        if (countsOn_) {
            DayFields first = fields;
            first.date = 1;
            first.dayOfYear -= fields.date - 1;
            first.weekKnown = false;
            answers_->keepMonthStart(day - fields.date + 1, first);
        }
        return fields;
    }
    // ICU works out the time of the fields set and the fields of that time.
    const DayFields& complete()
    {
        // Fields ICU already worked out are answered at once.
        if (changes_.empty() && completedDay_ == base_) return completed_ = withLeapLeft(completed_);
        if (!changes_.empty()) {
            const DayNumber day = time();
            base_ = day;
            changes_.clear();
            // ICU, where it answered, has not worked the fields out yet: in step again only once it does.
            inStep_ = false;
        }
        completed_ = withLeapLeft(fieldsOf(base_));
        completedDay_ = base_;
        return completed_;
    }
    // Only the Chinese and Dangi calendars work the leap month out: elsewhere it is what was set last
    // since the time was.
    DayFields withLeapLeft(DayFields fields) const
    {
        if (!marksLeapMonths_) fields.leap = leapLeft_;
        return fields;
    }
    int field(UCalendarDateFields which)
    {
        complete();
        if (which == UCAL_WEEK_OF_YEAR && !completed_.weekKnown) completed_ = withLeapLeft(icuFieldsOf(base_));
        return completed_[which];
    }
    int actualMaximum(UCalendarDateFields which)
    {
        const std::string key = keyOf(1 + which, which == UCAL_DATE, which == UCAL_DAY_OF_YEAR);
        if (const auto found = answers_->answer(key)) {
            spent_ += reuseCost;
            return static_cast<int>(*found);
        }
        icu::Calendar& calendar = inPosition();
        // A field whose largest value never changes is answered at once.
        spent_ += calendar.getLeastMaximum(which) == calendar.getMaximum(which) ? 1 : prices_.maximum;
        UErrorCode status = U_ZERO_ERROR;
        const int largest = calendar.getActualMaximum(which, status);
        answers_->keep(key, largest);
        return largest;
    }

    icu::Calendar& made()
    {
        if (!calendar_) {
            calendar_ = calendarOfType(type_);
            calendar_->setMinimalDaysInFirstWeek(4);
            calendar_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekStart_));
            spent_ += unitsOf(costs_.create);
            inStep_ = false;
        }
        return *calendar_;
    }
    // ICU's calendar brought to the position: the changes since it was last there, or the day's time
    // and every change since.
    icu::Calendar& inPosition()
    {
        icu::Calendar& calendar = made();
        UErrorCode status = U_ZERO_ERROR;
        if (!inStep_) {
            calendar.setTime(static_cast<double>(base_) * millisPerDay, status);
            spent_ += prices_.move;
            icuTimeKnown_ = true;
            icuFieldsKnown_ = false;
            icuBase_ = base_;
            unapplied_ = changes_;
            inStep_ = true;
        }
        for (const Change& change : unapplied_) {
            if (change.add) {
                if (!icuTimeKnown_) spent_ += prices_.time;
                if (!icuTimeKnown_ || !icuFieldsKnown_) spent_ += prices_.fields;
                spent_ += prices_.add;
                calendar.add(change.field, change.value, status);
                icuTimeKnown_ = change.field == UCAL_DAY_OF_MONTH;
                icuFieldsKnown_ = false;
            } else {
                if (!icuFieldsKnown_) spent_ += prices_.fields;
                calendar.set(change.field, change.value);
                icuFieldsKnown_ = true;
                icuTimeKnown_ = false;
            }
        }
        unapplied_.clear();
        return calendar;
    }


    std::string type_;
    ScaleLimits limits_;
    bool countsOn_; // days counted on from the month's or year's first
    std::shared_ptr<SharedAnswers> answers_;
    DayNumber base_ = 0;
    std::vector<Change> changes_;
    std::optional<DayNumber> knownDay_; // the day of the time, where asked since it was set
    DayFields completed_;
    std::optional<DayNumber> completedDay_; // the day of completed_
    int leapLeft_ = 0;                      // the leap month last set, where ICU does not work it out
    // ICU's own calendar, made at the first answer not found: at the position once `unapplied_` is
    // applied, when in step.
    std::unique_ptr<icu::Calendar> calendar_;
    bool inStep_ = false;
    DayNumber icuBase_ = 0;
    std::vector<Change> unapplied_;
    bool icuTimeKnown_ = true;
    bool icuFieldsKnown_ = false;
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

namespace {
std::atomic<bool> sharingAnswers{true};
}

bool Scale::sharing() { return sharingAnswers.load(std::memory_order_relaxed); }

void Scale::setSharing(bool shared) { sharingAnswers.store(shared, std::memory_order_relaxed); }

std::unique_ptr<Scale> Scale::icu(const std::string& name, int weekStart, bool shared)
{
    if (!knownScales().contains(name)) return nullptr;
    const auto create = [&] { return calendarOfType(name); };
    if (!shared) {
        auto calendar = create();
        if (!calendar) return nullptr;
        return std::make_unique<IcuScale>(std::move(calendar), weekStart, name);
    }
    // The largest values are the type's, asked once.
    static std::mutex lock;
    static std::map<std::string, ScaleLimits> known;
    ScaleLimits limits;
    {
        const std::lock_guard hold(lock);
        const auto found = known.find(name);
        if (found != known.end()) {
            limits = found->second;
        } else {
            auto calendar = create();
            if (!calendar) return nullptr;
            limits = IcuScale(std::move(calendar), weekStart, name).limits();
            known.emplace(name, limits);
        }
    }
    return std::make_unique<SharedIcuScale>(name, weekStart, limits);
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
