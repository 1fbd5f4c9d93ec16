#include "TirakCore/recurrence/LunarCalendar.h"

#include <unicode/timezone.h>

#include <algorithm>
#include <cstdint>

namespace tirak::recurrence {

namespace {

constexpr int32_t julianDayOf1970 = 2440588;
constexpr double meanMonth = 29.530588853;
// Days after a month's first that are still before the next month's (ICU's "synodic gap").
constexpr int32_t withinMonth = 25;
// The Gregorian year before year 1 of the calendars' cycles (ICU counts Dangi cycles from it too).
constexpr int32_t chineseEpochYear = -2636;
constexpr int32_t dangiEpochYear = -2332;

// ICU's field resolution: the remapped entry and the end of an entry, as ICU's own tables mark them.
constexpr int32_t resolveStop = -1;
constexpr int32_t resolveRemap = 32;

// The least and greatest values of each field, as ICU's Chinese calendar gives them: least, greatest
// least, least greatest, greatest.
constexpr int32_t limits[UCAL_FIELD_COUNT][4] = {
    {1, 1, 83333, 83333},                         // ERA
    {1, 1, 60, 60},                               // YEAR
    {0, 0, 11, 11},                               // MONTH
    {1, 1, 50, 55},                               // WEEK_OF_YEAR
    {-1, -1, -1, -1},                             // WEEK_OF_MONTH
    {1, 1, 29, 30},                               // DAY_OF_MONTH
    {1, 1, 353, 385},                             // DAY_OF_YEAR
    {-1, -1, -1, -1},                             // DAY_OF_WEEK
    {-1, -1, 5, 5},                               // DAY_OF_WEEK_IN_MONTH
    {-1, -1, -1, -1},                             // AM_PM
    {-1, -1, -1, -1},                             // HOUR
    {-1, -1, -1, -1},                             // HOUR_OF_DAY
    {-1, -1, -1, -1},                             // MINUTE
    {-1, -1, -1, -1},                             // SECOND
    {-1, -1, -1, -1},                             // MILLISECOND
    {-1, -1, -1, -1},                             // ZONE_OFFSET
    {-1, -1, -1, -1},                             // DST_OFFSET
    {-5'000'000, -5'000'000, 5'000'000, 5'000'000}, // YEAR_WOY
    {-1, -1, -1, -1},                             // DOW_LOCAL
    {-5'000'000, -5'000'000, 5'000'000, 5'000'000}, // EXTENDED_YEAR
    {-1, -1, -1, -1},                             // JULIAN_DAY
    {-1, -1, -1, -1},                             // MILLISECONDS_IN_DAY
    {0, 0, 1, 1},                                 // IS_LEAP_MONTH
};

// Which fields decide a date, and which a day of the week, as ICU's Chinese calendar resolves them: a
// day of the month set with a leap month decides as a day of the month.
const icu::UFieldResolutionTable precedence[] = {
    {
        {UCAL_DAY_OF_MONTH, resolveStop},
        {UCAL_WEEK_OF_YEAR, UCAL_DAY_OF_WEEK, resolveStop},
        {UCAL_WEEK_OF_MONTH, UCAL_DAY_OF_WEEK, resolveStop},
        {UCAL_DAY_OF_WEEK_IN_MONTH, UCAL_DAY_OF_WEEK, resolveStop},
        {UCAL_WEEK_OF_YEAR, UCAL_DOW_LOCAL, resolveStop},
        {UCAL_WEEK_OF_MONTH, UCAL_DOW_LOCAL, resolveStop},
        {UCAL_DAY_OF_WEEK_IN_MONTH, UCAL_DOW_LOCAL, resolveStop},
        {UCAL_DAY_OF_YEAR, resolveStop},
        {resolveRemap | UCAL_DAY_OF_MONTH, UCAL_IS_LEAP_MONTH, resolveStop},
        {resolveStop},
    },
    {
        {UCAL_WEEK_OF_YEAR, resolveStop},
        {UCAL_WEEK_OF_MONTH, resolveStop},
        {UCAL_DAY_OF_WEEK_IN_MONTH, resolveStop},
        {resolveRemap | UCAL_DAY_OF_WEEK_IN_MONTH, UCAL_DAY_OF_WEEK, resolveStop},
        {resolveRemap | UCAL_DAY_OF_WEEK_IN_MONTH, UCAL_DOW_LOCAL, resolveStop},
        {resolveStop},
    },
    {{resolveStop}},
};

// Floor division of 32-bit values, wrapping as ICU's arithmetic does far out.
int32_t floorDivide(int64_t a, int64_t b, int32_t& remainder)
{
    const int64_t quotient = a >= 0 ? a / b : -((-a + b - 1) / b);
    remainder = static_cast<int32_t>(a - quotient * b);
    return static_cast<int32_t>(quotient);
}

} // namespace

LunarCalendar::LunarCalendar(bool dangi, icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status)
    : icu::Calendar(zone, locale, status)
    , dangi_(dangi)
    , months_(dangi ? &LunarMonths::dangi() : &LunarMonths::chinese())
    , epochYear_(dangi ? dangiEpochYear : chineseEpochYear)
{
    setTimeInMillis(getNow(), status);
}

LunarCalendar* LunarCalendar::chinese(icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status)
{
    return new LunarCalendar(false, zone, locale, status);
}

LunarCalendar* LunarCalendar::dangi(icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status)
{
    return new LunarCalendar(true, zone, locale, status);
}

UClassID LunarCalendar::getStaticClassID()
{
    static char id = 0;
    return &id;
}

UClassID LunarCalendar::getDynamicClassID() const { return getStaticClassID(); }

int32_t LunarCalendar::handleGetLimit(UCalendarDateFields field, ELimitType limitType) const
{
    return limits[field][static_cast<int>(limitType)];
}

const icu::UFieldResolutionTable* LunarCalendar::getFieldResolutionTable() const { return precedence; }

int32_t LunarCalendar::handleGetExtendedYear()
{
    // The extended year where it was set after the era and year, else the year of the era's cycle.
    int32_t newest = kUnset;
    for (const UCalendarDateFields which : {UCAL_ERA, UCAL_YEAR}) newest = std::max(newest, fStamp[which]);
    if (newest <= fStamp[UCAL_EXTENDED_YEAR]) return field(UCAL_EXTENDED_YEAR, 1);
    const int64_t cycle = int64_t{field(UCAL_ERA, 1)} - 1;
    return static_cast<int32_t>(cycle * 60 + field(UCAL_YEAR, 1) - (epochYear_ - chineseEpochYear));
}

void LunarCalendar::computeLunarFields(int32_t day, bool allFields)
{
    const auto firstDay = static_cast<int32_t>(months_->monthOf(day));
    const LunarMonths::Name name = months_->nameOf(firstDay);
    internalSet(UCAL_MONTH, name.month);
    internalSet(UCAL_IS_LEAP_MONTH, name.leap ? 1 : 0);
    if (!allFields) return;
    // The year begins with the first month: a day of the eleventh or twelfth month in the first half of
    // a Gregorian year is in the year before.
    const auto gregorianYear = static_cast<int32_t>(LunarMonths::gregorianYearOf(day));
    int32_t extendedYear = gregorianYear - epochYear_;
    int32_t cycleYear = gregorianYear - chineseEpochYear;
    if (name.month < 10 || LunarMonths::gregorianMonthOf(day) >= UCAL_JULY) {
        ++extendedYear;
        ++cycleYear;
    }
    internalSet(UCAL_EXTENDED_YEAR, extendedYear);
    int32_t yearOfCycle = 0;
    const int32_t cycle = floorDivide(int64_t{cycleYear} - 1, 60, yearOfCycle);
    internalSet(UCAL_ERA, cycle + 1);
    internalSet(UCAL_YEAR, yearOfCycle + 1);
    internalSet(UCAL_DAY_OF_MONTH, day - firstDay + 1);
    // The day of the year counts from the new year, which may not be the first month's first day.
    auto newYear = static_cast<int32_t>(months_->newYear(gregorianYear));
    if (day < newYear) newYear = static_cast<int32_t>(months_->newYear(gregorianYear - 1));
    internalSet(UCAL_DAY_OF_YEAR, day - newYear + 1);
}

void LunarCalendar::handleComputeFields(int32_t julianDay, UErrorCode&)
{
    computeLunarFields(julianDay - julianDayOf1970, true);
}

int32_t LunarCalendar::handleComputeMonthStart(int32_t extendedYear, int32_t month, UBool useMonth) const
{
    auto* self = const_cast<LunarCalendar*>(this);
    if (month < 0 || month > 11) {
        int32_t within = 0;
        extendedYear += floorDivide(month, 12, within);
        month = within;
    }
    // As ICU finds it: the first month from the new year and 29 days a month, or the one after where its
    // number or leap mark is not the month's. A leap month the year lacks is the month after it.
    const int32_t gregorianYear = extendedYear + epochYear_ - 1;
    const int64_t newYear = months_->newYear(gregorianYear);
    auto firstDay = static_cast<int32_t>(months_->monthFrom(newYear + int64_t{month} * 29));
    const int32_t savedMonth = fFields[UCAL_MONTH];
    const int32_t savedLeap = fFields[UCAL_IS_LEAP_MONTH];
    const int32_t leap = useMonth ? savedLeap : 0;
    // ICU works the month's number out in the fields, and puts them back marked as set internally.
    self->computeLunarFields(firstDay, false);
    if (month != fFields[UCAL_MONTH] || leap != fFields[UCAL_IS_LEAP_MONTH])
        firstDay = static_cast<int32_t>(months_->monthFrom(int64_t{firstDay} + withinMonth));
    self->internalSet(UCAL_MONTH, savedMonth);
    self->internalSet(UCAL_IS_LEAP_MONTH, savedLeap);
    return firstDay + julianDayOf1970 - 1;
}

int32_t LunarCalendar::handleGetMonthLength(int32_t extendedYear, int32_t month) const
{
    const int32_t firstDay = handleComputeMonthStart(extendedYear, month, true) - julianDayOf1970 + 1;
    return static_cast<int32_t>(months_->monthFrom(int64_t{firstDay} + withinMonth)) - firstDay;
}

void LunarCalendar::offsetMonth(int32_t firstDay, int32_t dayOfMonth, int32_t delta)
{
    // From the middle of the month before the one `delta` months on, its first day.
    firstDay += static_cast<int32_t>(meanMonth * (delta - 0.5));
    firstDay = static_cast<int32_t>(months_->monthFrom(firstDay));
    const int32_t julianDay = firstDay + julianDayOf1970 - 1 + dayOfMonth;
    if (dayOfMonth <= 29) {
        set(UCAL_JULIAN_DAY, julianDay);
        return;
    }
    // The 30th where the month has one, else its 29th.
    UErrorCode status = U_ZERO_ERROR;
    set(UCAL_JULIAN_DAY, julianDay - 1);
    complete(status);
    if (U_FAILURE(status)) return;
    if (getActualMaximum(UCAL_DAY_OF_MONTH, status) >= dayOfMonth && U_SUCCESS(status)) set(UCAL_JULIAN_DAY, julianDay);
}

void LunarCalendar::add(UCalendarDateFields which, int32_t amount, UErrorCode& status)
{
    if (which != UCAL_MONTH) {
        icu::Calendar::add(which, amount, status);
        return;
    }
    if (amount == 0) return;
    const int32_t dayOfMonth = get(UCAL_DAY_OF_MONTH, status);
    if (U_FAILURE(status)) return;
    const int32_t day = get(UCAL_JULIAN_DAY, status) - julianDayOf1970;
    if (U_FAILURE(status)) return;
    offsetMonth(day - dayOfMonth + 1, dayOfMonth, amount);
}

void LunarCalendar::add(EDateFields which, int32_t amount, UErrorCode& status)
{
    add(static_cast<UCalendarDateFields>(which), amount, status);
}

void LunarCalendar::roll(UCalendarDateFields which, int32_t amount, UErrorCode& status)
{
    if (which != UCAL_MONTH) {
        icu::Calendar::roll(which, amount, status);
        return;
    }
    if (amount == 0) return;
    const int32_t dayOfMonth = get(UCAL_DAY_OF_MONTH, status);
    const int32_t day = get(UCAL_JULIAN_DAY, status) - julianDayOf1970;
    const int32_t dayOfYear = get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return;
    // The month's place in its year from new year to new year, leap months counted, and the year's months.
    const int64_t firstDay = day - dayOfMonth + 1;
    const int64_t newYear = day - dayOfYear + 1;
    const int64_t nextYear = months_->newYear(LunarMonths::gregorianYearOf(newYear) + 1);
    int32_t place = 0, months = 0;
    for (int64_t month = months_->monthFrom(newYear); month < nextYear; month = months_->monthFrom(month + withinMonth), ++months)
        if (month == firstDay) place = months;
    if (months == 0) return;
    int32_t to = (place + amount) % months;
    if (to < 0) to += months;
    if (to != place) offsetMonth(static_cast<int32_t>(firstDay), dayOfMonth, to - place);
}

void LunarCalendar::roll(EDateFields which, int32_t amount, UErrorCode& status)
{
    roll(static_cast<UCalendarDateFields>(which), amount, status);
}

UBool LunarCalendar::inDaylightTime(UErrorCode& status) const
{
    if (U_FAILURE(status) || !getTimeZone().useDaylightTime()) return false;
    const_cast<LunarCalendar*>(this)->complete(status);
    return U_SUCCESS(status) && fFields[UCAL_DST_OFFSET] != 0;
}

} // namespace tirak::recurrence
