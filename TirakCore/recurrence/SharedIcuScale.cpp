#include "TirakCore/recurrence/SharedIcuScale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tirak::recurrence {

namespace {

constexpr double millisPerDay = 86'400'000.0;
constexpr std::int64_t lookUp = unitsOf(SharedIcuScale::lookUpNanoseconds);

bool fits32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The fields a scale sets or adds to, as a key names them; 0 for any other.
std::uint32_t codeOf(UCalendarDateFields which)
{
    switch (which) {
    case UCAL_YEAR: return 1;
    case UCAL_MONTH: return 2;
    case UCAL_IS_LEAP_MONTH: return 3;
    case UCAL_DATE: return 4;
    case UCAL_DAY_OF_YEAR: return 5;
    default: return 0;
    }
}

} // namespace

const CalendarTypeFacts* CalendarTypeFacts::of(const std::string& name)
{
    const int type = icuCalendarType(name);
    if (type < 0) return nullptr;
    static std::mutex lock;
    static std::array<std::unique_ptr<CalendarTypeFacts>, mostIcuCalendarTypes> known;
    const std::lock_guard hold(lock);
    auto& facts = known[static_cast<std::size_t>(type)];
    if (!facts) {
        const auto calendar = makeCalendar(name, 1);
        if (!calendar) return nullptr;
        facts = std::make_unique<CalendarTypeFacts>();
        facts->type = type;
        facts->name = name;
        facts->limits = {calendar->getMaximum(UCAL_MONTH), calendar->getMaximum(UCAL_WEEK_OF_YEAR),
                         calendar->getMaximum(UCAL_DAY_OF_MONTH), calendar->getMaximum(UCAL_DAY_OF_YEAR),
                         calendar->getLeastMaximum(UCAL_DAY_OF_MONTH)};
        facts->costs = costsOf(name);
        facts->sharesAnswers = facts->costs.fields > SharedIcuScale::sharedFieldsNanoseconds || facts->costs.fieldsPerYear > 0;
        for (int field = 0; field < UCAL_FIELD_COUNT; ++field) {
            const auto which = static_cast<UCalendarDateFields>(field);
            const int most = calendar->getMaximum(which);
            facts->fixedMaximum[static_cast<std::size_t>(field)] = calendar->getLeastMaximum(which) == most ? most : -1;
        }
    }
    return facts.get();
}

SharedIcuScale::SharedIcuScale(const CalendarTypeFacts& facts, int weekStart)
    : LibicalQuestions(weekStart, facts.name)
    , facts_(facts)
    , countsOn_(facts.name != "gregorian" && facts.name != "buddhist" && facts.name != "roc"
                && facts.name != "iso8601" && facts.name != "japanese")
    , coptic_(facts.name == "coptic")
    , prices_(AnswerPrices::at(facts.costs, 0))
    , asked_(facts.costs)
    , askedUnits_(asked_.made())
    , ownUnits_(unitsOf(makingNanoseconds))
    , chargedUnits_(ownUnits_)
{
}

void SharedIcuScale::settle()
{
    // Never more than asking ICU afresh would have been charged so far, never given back.
    const std::int64_t charged = std::max(settled_, std::min(askedUnits_, chargedUnits_));
    spent_ += charged - settled_;
    settled_ = charged;
}

// One question libical asks, charged as it ends: where ICU was asked, at least what IcuScale would be
// charged for it and for the questions before it that needed neither ICU nor a look-up (ICU does their
// work now: the fields of a day before a field is set); where an answer was found, what finding it cost.
class SharedIcuScale::Question {
public:
    explicit Question(SharedIcuScale& scale)
        : scale_(scale)
        , own_(scale.ownUnits_)
        , asked_(scale.askedUnits_)
        , lookedUp_(scale.lookedUp_)
    {
        scale.askedIcu_ = false;
        // Keeping the position as ICU would.
        scale.ownUnits_ += 1;
    }
    ~Question()
    {
        const std::int64_t own = scale_.ownUnits_ - own_;
        const std::int64_t asked = scale_.askedUnits_ - asked_;
        if (scale_.askedIcu_) {
            scale_.chargedUnits_ += std::max(own, asked + scale_.deferredUnits_);
            scale_.deferredUnits_ = 0;
        } else {
            scale_.chargedUnits_ += own;
            scale_.deferredUnits_ = scale_.lookedUp_ != lookedUp_ ? 0 : scale_.deferredUnits_ + asked;
        }
    }

private:
    SharedIcuScale& scale_;
    const std::int64_t own_;
    const std::int64_t asked_;
    const std::int64_t lookedUp_;
};

void SharedIcuScale::moveTo(DayNumber day)
{
    const Question question(*this);
    askedUnits_ += asked_.moveTo(day);
    if (knownDay_ == day) return;
    at(day);
    knownDay_ = day;
}

DayNumber SharedIcuScale::day()
{
    const Question question(*this);
    const DayNumber day = time();
    knownDay_ = day;
    askedUnits_ += asked_.time(day);
    return day;
}

ScaleDate SharedIcuScale::date()
{
    const Question question(*this);
    askedUnits_ += asked_.complete();
    const DayFields& fields = complete();
    const int month = 1 + fields.month;
    return {fields.year, fields.leap ? month | leapMonth : month, fields.date};
}

void SharedIcuScale::addDays(int count)
{
    const Question question(*this);
    askedUnits_ += asked_.add();
    knownDay_.reset();
    if (count == 0) {
        if (asked_.pricedByYear()) asked_.near(time());
        return;
    }
    // ICU moves the time on by whole days in a zone without clock changes.
    const DayNumber from = time();
    at(from + count);
    asked_.near(from + count);
}

void SharedIcuScale::set(UCalendarDateFields which, int value)
{
    const Question question(*this);
    askedUnits_ += asked_.set();
    setField(which, value);
}

void SharedIcuScale::setMonthField(int month)
{
    set(UCAL_MONTH, (month & ~leapMonth) - 1);
    if (month & leapMonth) set(UCAL_IS_LEAP_MONTH, 1);
}

int SharedIcuScale::field(UCalendarDateFields which)
{
    const Question question(*this);
    askedUnits_ += asked_.complete();
    return fieldNow(which);
}

int SharedIcuScale::actualMaximum(UCalendarDateFields which)
{
    const Question question(*this);
    askedUnits_ += asked_.maximum(facts_.fixedMaximum[which] >= 0);
    return largest(which);
}

void SharedIcuScale::add(UCalendarDateFields which, int count)
{
    const Question question(*this);
    askedUnits_ += asked_.add();
    addTo(which, count);
    // Where ICU's answers cost more the later the year, what they cost where the add leads.
    if (asked_.pricedByYear()) asked_.near(time());
}

// The fields of `day`, where nothing has been set or added since.
void SharedIcuScale::at(DayNumber day)
{
    leapLeft_ = 0; // a time set clears every field
    base_ = day;
    changes_.clear();
    inStep_ = false;
    near(day);
}

void SharedIcuScale::setField(UCalendarDateFields which, int value)
{
    if (which == UCAL_IS_LEAP_MONTH) leapLeft_ = value;
    // A field set again takes the newest place; the order of the others stays.
    const auto kept = std::remove_if(changes_.items.begin(), changes_.items.begin() + changes_.count,
                                     [&](const Change& change) { return !change.add && change.field == which; });
    changes_.count = static_cast<std::size_t>(kept - changes_.items.begin());
    changes_.push({which, value, false});
    if (inStep_) {
        if (unapplied_.full()) inStep_ = false;
        else unapplied_.push({which, value, false});
    }
    knownDay_.reset();
}

void SharedIcuScale::addTo(UCalendarDateFields which, int count)
{
    knownDay_.reset();
    // ICU changes nothing, but for Hebrew months: it sets the month and year it stands at anyway.
    if (count == 0 && !(hebrew_ && which == UCAL_MONTH)) return;
    if (countsOn_ && (which == UCAL_YEAR || (which == UCAL_MONTH && !marksLeapMonths_ && !hebrew_))) {
        // ICU sets the field added to, from its value at the position, and keeps the day within the
        // month; the Coptic years before the era count back.
        const DayFields now = complete();
        if (!(coptic_ && now.era == 0)) {
            setField(which, now[which] + count);
            const int most = largest(UCAL_DATE);
            if (now.date > most) setField(UCAL_DATE, most);
            else if (now.date < 1) setField(UCAL_DATE, 1);
            return;
        }
    }
    // ICU works out the position before it adds.
    base_ = time();
    near(base_);
    changes_.clear();
    changes_.push({which, count, true});
    if (inStep_) {
        if (unapplied_.full()) inStep_ = false;
        else unapplied_.push({which, count, true});
    }
}

int SharedIcuScale::valueSet(UCalendarDateFields which) const
{
    for (const Change& change : changes_)
        if (!change.add && change.field == which) return change.value;
    return 0;
}

bool SharedIcuScale::isSet(UCalendarDateFields which) const
{
    return std::any_of(changes_.begin(), changes_.end(),
                       [&](const Change& change) { return !change.add && change.field == which; });
}

// The key of what ICU works out from the position: what it reads there, and `kind`; false where the
// position cannot be put in one.
bool SharedIcuScale::keyOf(AnswerKey& key, int kind, bool dateSet, bool dayOfYearSet, UCalendarDateFields counted)
{
    if (changes_.count > AnswerKey::mostChanges) return false;
    std::uint32_t shape = 0;
    std::int32_t base[6] = {};
    if (!changes_.empty() && changes_.front().add) {
        if (!fits32(base_)) return false;
        shape = AnswerKey::dayBased;
        base[0] = static_cast<std::int32_t>(base_);
        base[1] = leapLeft_;
    } else {
        const DayFields& fields = baseFields();
        dateSet = dateSet || isSet(UCAL_DATE);
        dayOfYearSet = dayOfYearSet || isSet(UCAL_DAY_OF_YEAR);
        // A day of the year set decides unless a day of the month is set too.
        const bool byDayOfYear = dayOfYearSet && !dateSet;
        const bool yearSet = isSet(UCAL_YEAR);
        const int values[6] = {fields.era, fields.year, fields.extendedYear, fields.month,
                               marksLeapMonths_ ? fields.leap : leapLeft_, fields.date};
        const bool unread[6] = {false,
                                yearSet,
                                yearSet,
                                byDayOfYear || isSet(UCAL_MONTH),
                                byDayOfYear || isSet(UCAL_IS_LEAP_MONTH),
                                byDayOfYear || dateSet || counted == UCAL_DATE};
        for (int i = 0; i < 6; ++i) {
            base[i] = unread[i] ? 0 : values[i];
            if (unread[i]) shape |= 1u << i;
        }
    }
    // A day of the year set before a day of the month is not read: the newest of the two decides.
    const Change* lastDate = nullptr;
    for (const Change& change : changes_)
        if (!change.add && change.field == UCAL_DATE) lastDate = &change;
    std::uint32_t layout = 0;
    std::int32_t values[AnswerKey::mostChanges] = {};
    int count = 0;
    for (const Change& change : changes_) {
        if (!change.add && change.field == UCAL_DAY_OF_YEAR && lastDate && &change < lastDate) continue;
        const std::uint32_t code = codeOf(change.field);
        if (code == 0) return false;
        const bool countedOn = !change.add && change.field == counted;
        layout |= (code | (change.add ? 8u : 0u) | (countedOn ? 16u : 0u)) << (5 * count);
        values[count++] = countedOn ? 0 : change.value;
    }
    key = AnswerKey(facts_.type + 1, kind, shape, base, count, layout, values);
    return true;
}

// The day the position's time falls on.
DayNumber SharedIcuScale::time()
{
    if (changes_.empty()) return base_;
    // Where the day is counted on from the month's or year's first, the first's time is kept.
    std::int64_t counted = 0;
    AnswerKey key;
    bool keyed = false;
    const bool added = changes_.front().add;
    if (!shares()) {
        keyed = false;
    } else if (countsOn_ && !added) {
        const bool byDayOfYear = isSet(UCAL_DAY_OF_YEAR) && !isSet(UCAL_DATE);
        const UCalendarDateFields which = byDayOfYear ? UCAL_DAY_OF_YEAR : UCAL_DATE;
        counted = (isSet(which) ? valueSet(which) : baseFields().date) - 1;
        keyed = keyOf(key, 0, !byDayOfYear, byDayOfYear, which);
    } else if (added && marksLeapMonths_ && changes_.count == 1 && changes_.front().field == UCAL_MONTH
               && baseFields().date <= 29) {
        counted = baseFields().date - 1;
        const DayNumber firstDay = base_ - counted;
        if (fits32(firstDay)) {
            const std::int32_t base[6] = {static_cast<std::int32_t>(firstDay), changes_.front().value};
            key = AnswerKey(facts_.type + 1, 0, AnswerKey::monthAdded, base, 0, 0, {});
            keyed = true;
        }
    } else {
        keyed = keyOf(key, 0);
    }
    if (keyed) {
        if (const auto found = SharedAnswers::answer(key)) {
            ownUnits_ += lookUp;
            ++lookedUp_;
            return *found + counted;
        }
    }
    icu::Calendar& calendar = inPosition();
    if (!icuTimeKnown_) {
        ownUnits_ += prices_.time;
        icuTimeKnown_ = true;
        icuFieldsKnown_ = false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto day = static_cast<DayNumber>(std::floor(calendar.getTime(status) / millisPerDay));
    icuDay_ = day;
    if (keyed && fits32(day - counted)) SharedAnswers::keep(key, static_cast<std::int32_t>(day - counted));
    return day;
}

// The fields of the day the position was worked out at, found once for it.
const DayFields& SharedIcuScale::baseFields()
{
    if (baseFieldsDay_ != base_) {
        baseFields_ = fieldsOf(base_);
        baseFieldsDay_ = base_;
    }
    return baseFields_;
}

// The fields of `day`.
DayFields SharedIcuScale::fieldsOf(DayNumber day)
{
    if (!shares()) return icuFieldsOf(day);
    if (const auto found = SharedAnswers::fields(facts_.type, weekStart_, day)) {
        ownUnits_ += lookUp;
        ++lookedUp_;
        return *found;
    }
    if (countsOn_) {
        // The Chinese and Dangi calendars share ICU's new years between them, whichever asked first, and
        // a year may then begin a day from its first month's: the days of the first and last months are
        // asked of ICU.
        const auto month = SharedAnswers::monthStart(facts_.type, day, facts_.limits.shortestMonth);
        if (month && !(marksLeapMonths_ && (month->second.month == 0 || month->second.month == 11))) {
            // The day looked for, and its month's first.
            ownUnits_ += 2 * lookUp;
            ++lookedUp_;
            DayFields fields = month->second;
            const auto days = static_cast<int>(day - month->first);
            fields.date += days;
            fields.dayOfYear += days;
            fields.weekday = weekdayOf(day);
            fields.weekOfYear = 0;
            SharedAnswers::keep(facts_.type, weekStart_, day, fields);
            return fields;
        }
    }
    return icuFieldsOf(day);
}

DayFields SharedIcuScale::icuFieldsOf(DayNumber day)
{
    // ICU works them out at the day, where it stands there already, or afresh; the position is left
    // unchanged.
    icu::Calendar& calendar = made();
    UErrorCode status = U_ZERO_ERROR;
    if (icuDay_ != day || !icuTimeKnown_) {
        calendar.setTime(static_cast<double>(day) * millisPerDay, status);
        near(day);
        ownUnits_ += prices_.move;
        icuFieldsKnown_ = false;
        icuDay_ = day;
    }
    if (!icuFieldsKnown_) ownUnits_ += prices_.fields;
    const auto get = [&](UCalendarDateFields which) { return calendar.get(which, status); };

    const DayFields fields{get(UCAL_ERA),         get(UCAL_YEAR),        get(UCAL_EXTENDED_YEAR),
                           get(UCAL_MONTH),       get(UCAL_IS_LEAP_MONTH), get(UCAL_DATE),
                           get(UCAL_DAY_OF_YEAR), get(UCAL_DAY_OF_WEEK), get(UCAL_WEEK_OF_YEAR)};
    // The calendar now stands at the day with its fields worked out: in step, the changes since to be
    // applied, where that is the position's day.
    inStep_ = base_ == day;
    unapplied_.clear();
    if (inStep_)
        for (const Change& change : changes_) unapplied_.push(change);
    icuTimeKnown_ = icuFieldsKnown_ = true;
    if (day == base_) {
        baseFields_ = fields;
        baseFieldsDay_ = day;
    }
    if (!shares()) return fields;
    SharedAnswers::keep(facts_.type, weekStart_, day, fields);
    if (countsOn_) {
        DayFields first = fields;
        first.date = 1;
        first.dayOfYear -= fields.date - 1;
        SharedAnswers::keepMonthStart(facts_.type, day - fields.date + 1, first);
    }
    return fields;
}

// ICU works out the time of the fields set and the fields of that time.
const DayFields& SharedIcuScale::complete()
{
    // Fields ICU already worked out are answered at once.
    if (changes_.empty() && completedDay_ == base_) {
        withLeapLeft(completed_);
        return completed_;
    }
    if (!changes_.empty()) {
        const DayNumber day = time();
        base_ = day;
        near(day);
        changes_.clear();
        // ICU, where it answered, has not worked the fields out yet: in step again only once it does.
        inStep_ = false;
    }
    completed_ = baseFields();
    withLeapLeft(completed_);
    completedDay_ = base_;
    return completed_;
}

// Only the Chinese and Dangi calendars work the leap month out: elsewhere it is what was set last
// since the time was.
void SharedIcuScale::withLeapLeft(DayFields& fields) const
{
    if (!marksLeapMonths_) fields.leap = leapLeft_;
}

int SharedIcuScale::fieldNow(UCalendarDateFields which)
{
    complete();
    if (which == UCAL_WEEK_OF_YEAR && completed_.weekOfYear == 0) {
        completed_ = icuFieldsOf(base_);
        withLeapLeft(completed_);
    }
    return completed_[which];
}

int SharedIcuScale::largest(UCalendarDateFields which)
{
    // A field whose largest value never changes is answered at once.
    if (const int fixed = facts_.fixedMaximum[which]; fixed >= 0) {
        ownUnits_ += 1;
        return fixed;
    }
    AnswerKey key;
    const bool keyed = shares() && keyOf(key, 1 + which, which == UCAL_DATE, which == UCAL_DAY_OF_YEAR);
    if (keyed) {
        if (const auto found = SharedAnswers::answer(key)) {
            ownUnits_ += lookUp;
            ++lookedUp_;
            return *found;
        }
    }
    icu::Calendar& calendar = inPosition();
    ownUnits_ += prices_.maximum;
    UErrorCode status = U_ZERO_ERROR;
    const int most = calendar.getActualMaximum(which, status);
    if (keyed) SharedAnswers::keep(key, most);
    return most;
}

icu::Calendar& SharedIcuScale::made()
{
    askedIcu_ = true;
    if (!calendar_) {
        calendar_ = makeCalendar(facts_.name, weekStart_);
        ownUnits_ += unitsOf(facts_.costs.create);
        inStep_ = false;
        icuDay_.reset();
    }
    return *calendar_;
}

// ICU's calendar brought to the position: the changes since it was last there, or the day's time and
// every change since.
icu::Calendar& SharedIcuScale::inPosition()
{
    icu::Calendar& calendar = made();
    UErrorCode status = U_ZERO_ERROR;
    if (!inStep_) {
        if (icuDay_ == base_ && icuTimeKnown_) {
            // It stands at the day already: once its fields are worked out, it holds nothing set before.
            if (!icuFieldsKnown_) {
                calendar.get(UCAL_ERA, status);
                ownUnits_ += prices_.fields;
                icuFieldsKnown_ = true;
            }
        } else {
            calendar.setTime(static_cast<double>(base_) * millisPerDay, status);
            ownUnits_ += prices_.move;
            icuTimeKnown_ = true;
            icuFieldsKnown_ = false;
            icuDay_ = base_;
        }
        unapplied_.clear();
        for (const Change& change : changes_) unapplied_.push(change);
        inStep_ = true;
    }
    if (!unapplied_.empty()) icuDay_.reset();
    for (const Change& change : unapplied_) {
        if (change.add) {
            if (!icuTimeKnown_) ownUnits_ += prices_.time;
            if (!icuTimeKnown_ || !icuFieldsKnown_) ownUnits_ += prices_.fields;
            ownUnits_ += prices_.add;
            calendar.add(change.field, change.value, status);
            icuTimeKnown_ = change.field == UCAL_DAY_OF_MONTH;
            icuFieldsKnown_ = false;
        } else {
            if (!icuFieldsKnown_) ownUnits_ += prices_.fields;
            calendar.set(change.field, change.value);
            icuFieldsKnown_ = true;
            icuTimeKnown_ = false;
        }
    }
    unapplied_.clear();
    return calendar;
}

// Whether answers are found and kept here: where a day's fields cost ICU more than a look-up that finds
// nothing and the keeping of it, as they do but in the calendars ICU answers by arithmetic, and in the
// Umm al-Qura calendar before 1882.
bool SharedIcuScale::shares() const { return prices_.fields > unitsOf(sharedFieldsNanoseconds); }

void SharedIcuScale::near(DayNumber day)
{
    if (facts_.costs.fieldsPerYear) prices_ = AnswerPrices::at(facts_.costs, 1970 + day / 365);
}

} // namespace tirak::recurrence
