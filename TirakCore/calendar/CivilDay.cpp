/*
 * Implements a Persian civil day and its conversions to and from instants, Gregorian dates, labels
 * and JSON. Most calculations go through the day number: a date becomes a count of days since
 * 1970, arithmetic happens on that count, and calendar_detail turns the result back into a date.
 * Month steps and day boundaries in a time zone use ICU calendars kept per thread instead. Labels
 * format noon UTC of the day, so formatter and calendar must both work in UTC to name the same
 * day.
 */
#include "TirakCore/calendar/CivilDay.h"

#include "TirakCore/calendar/CalendarNames.h"
#include "TirakCore/calendar/CalendarTables.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace tirak {

using calendar_detail::DayNumber;
using calendar_detail::floorDivide;
using calendar_detail::millisecondsPerDay;

namespace {

constexpr std::int64_t microsecondsPerDay = millisecondsPerDay * 1000;

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// ICU times are doubles in milliseconds, while Date counts microseconds; rounding keeps a tiny
// floating-point error from dropping a microsecond.
Date dateFromMilliseconds(UDate millis)
{
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(std::llround(millis * 1000.0))));
}

std::unique_ptr<icu::TimeZone> makeZone(const TimeZoneID& zone)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id)));
}

// Milliseconds the zone is ahead of UTC at the instant; ICU's calendars add
// exactly this to an instant before splitting it into fields.
std::int64_t zoneOffsetMilliseconds(const TimeZoneID& zone, Date instant)
{
    // Only the last zone is kept, so repeated questions about one zone are cheap and a change of
    // zone rebuilds it. Being per thread, the cache needs no lock.
    thread_local std::string cachedID;
    thread_local std::unique_ptr<icu::TimeZone> cached;
    if (!cached || cachedID != zone.id) {
        cached = makeZone(zone);
        cachedID = zone.id;
    }
    // Rounded down, so an instant half a millisecond before 1970 counts as -1 and not 0.
    const auto millis = floorDivide(instant.time_since_epoch().count(), 1000);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // `false` says the time is a UTC instant and not local wall time, so it is never ambiguous at
    // a clock change.
    cached->getOffset(static_cast<UDate>(millis), false, raw, dst, status);
    // Standard offset and daylight saving are separate: 3,600,000 plus 3,600,000 means two hours
    // ahead. If ICU fails, the instant is treated as UTC.
    return U_SUCCESS(status) ? std::int64_t{raw} + dst : 0;
}

// A locale's patterns for the two Gregorian templates, made once per locale
// and only for a locale asked for: the pattern generator is costly (it reads
// much of the locale's data), the formatter cheap enough to make per call.
struct GregorianPatterns {
    std::u16string date;
    std::u16string monthDay;
};

GregorianPatterns bestPatterns(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale), status));
    // The empty patterns returned on failure are kept by gregorianPatterns for the rest of the
    // process; there is no second attempt.
    if (U_FAILURE(status))
        return {};
    // A skeleton only names the wanted fields; the locale decides their order and the text between
    // them.
    const auto best = [&](const char* skeleton) -> std::u16string {
        UErrorCode patternStatus = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), patternStatus);
        if (U_FAILURE(patternStatus))
            return {};
        return std::u16string(pattern.getBuffer(), static_cast<std::size_t>(pattern.length()));
    };
    return {best("yMMMMd"), best("MMMMd")};
}

const GregorianPatterns& gregorianPatterns(bool persian)
{
    // Each locale has its static inside its own branch, because one static holding both would run
    // the costly generator twice on first use.
    if (persian) {
        static const GregorianPatterns patterns = bestPatterns("fa_IR");
        return patterns;
    }
    static const GregorianPatterns patterns = bestPatterns("en_US");
    return patterns;
}

const char* labelLocale(bool persian) { return persian ? "fa_IR" : "en_US"; }

std::string localizedGregorian(Date noon, bool persian, const std::u16string& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())),
                                 icu::Locale(labelLocale(persian)), status);
    if (U_FAILURE(status))
        return {};
    // fa_IR defaults to the Persian calendar; the Gregorian one brings its own month names.
    format.adoptCalendar(calendar_detail::makeGregorianCalendar(*icu::TimeZone::getGMT()).release());
    format.setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString text;
    format.format(static_cast<UDate>(floorDivide(noon.time_since_epoch().count(), 1000)), text);
    return utf8(text);
}

std::string localizedNumber(std::int64_t value, bool persian)
{
    UErrorCode status = U_ZERO_ERROR;
    // The locale also picks the digits, so 12 becomes ۱۲ in Persian. If ICU fails, plain ASCII
    // digits are used.
    const auto formatted = icu::number::NumberFormatter::withLocale(icu::Locale(labelLocale(persian)))
                               .grouping(UNUM_GROUPING_OFF)
                               .formatInt(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::to_string(value);
}

} // namespace

// The way to build a day from unchecked numbers: the date must have a day number, so 31 Mehr and
// years outside 1 to 9999 give none.
std::optional<CivilDay> CivilDay::validated(std::int64_t year, std::int64_t month, std::int64_t day)
{
    if (!calendar_detail::persianDayNumber(year, month, day))
        return std::nullopt;
    return CivilDay(year, month, day);
}

std::optional<CivilDay> CivilDay::fromGregorian(std::int64_t year, std::int64_t month, std::int64_t day)
{
    const auto number = calendar_detail::gregorianDayNumber(year, month, day);
    if (!number)
        return std::nullopt;
    const CivilDay result = fromDayNumber(*number);
    // A valid Gregorian date can still lie before Persian year 1, which began in 622; 1 January
    // 600 is refused here.
    if (result.year_ < 1)
        return std::nullopt;
    return result;
}

CivilDay CivilDay::from(Date instant, const TimeZoneID& zone)
{
    // The instant is shifted to local time first and then cut into days. At an offset of 3:30,
    // 21:00 UTC on day 0 becomes 24:30 and falls on day 1.
    std::int64_t local = instant.time_since_epoch().count();
    if (!zone.isUTC())
        local += zoneOffsetMilliseconds(zone, instant) * 1000;
    return fromDayNumber(floorDivide(local, microsecondsPerDay));
}

CivilDay CivilDay::today(const TimeZoneID& zone, const Clock& clock) { return from(clock.now(), zone); }

std::int64_t CivilDay::dayNumber() const
{
    // A date that does not exist counts as day 0, 1 January 1970, so calculations are meaningful
    // only for a valid day.
    return calendar_detail::persianDayNumber(year_, month_, day_).value_or(0);
}

CivilDay CivilDay::fromDayNumber(std::int64_t day)
{
    const auto date = calendar_detail::persianDate(day);
    return CivilDay(date.year, date.month, date.day);
}

Date CivilDay::referenceNoon() const
{
    // Half a day is added to the start of the UTC day: day 1 gives 129,600,000,000 microseconds.
    return Date(std::chrono::microseconds(dayNumber() * microsecondsPerDay + microsecondsPerDay / 2));
}

GregorianDate CivilDay::gregorian() const
{
    const auto date = calendar_detail::gregorianDate(dayNumber());
    return {date.year, date.month, date.day};
}

int CivilDay::weekday() const
{
    // Day 0, 1 January 1970, was a Thursday (5); ICU counts weekdays the same unbroken way.
    const std::int64_t shifted = dayNumber() + 4;
    // Floor division keeps the remainder within 0 to 6 before 1970 as well: day -5 shifts to -1,
    // leaves 6 and gives 7, a Saturday.
    return static_cast<int>(shifted - floorDivide(shifted, 7) * 7) + 1;
}

CivilDay CivilDay::monthStart() const { return CivilDay(year_, month_, 1); }

int CivilDay::monthLength() const { return calendar_detail::persianMonthLength(year_, month_); }

int CivilDay::monthWeekCount() const
{
    const int lead = monthStart().weekday() % 7; // Saturday 0 ... Friday 6
    // Adding 6 rounds up to whole weeks. A 31-day month starting on Friday has lead 6 and needs 43
    // / 7 = 6 rows; starting on Saturday it needs 5.
    return (lead + monthLength() + 6) / 7;
}

std::vector<CivilDay> CivilDay::monthGrid() const
{
    const CivilDay first = monthStart();
    // Goes back to the Saturday on or before the 1st. The remainder turns Saturday's 7 into 0, and
    // a 1st on Wednesday (4) starts the grid four days earlier.
    const DayNumber start = first.dayNumber() - first.weekday() % 7;
    std::vector<CivilDay> grid;
    // Six full weeks whatever the month, which covers the longest case of 6 leading days plus 31.
    // Cells outside the month hold the neighbouring months' days.
    grid.reserve(42);
    for (int cell = 0; cell < 42; ++cell)
        grid.push_back(fromDayNumber(start + cell));
    return grid;
}

CivilDay CivilDay::addingDays(std::int64_t days) const
{
    // Returns the day untouched, without the trip through the day number that would turn a date
    // that does not exist into 1 January 1970.
    if (days == 0)
        return *this;
    std::int64_t target = 0;
    if (__builtin_add_overflow(dayNumber(), days, &target))
        target = days < 0 ? std::numeric_limits<std::int64_t>::min() / 2 : std::numeric_limits<std::int64_t>::max() / 2;
    return fromDayNumber(target);
}

// The day of the month is kept where possible: 31 Shahrivar plus one month gives 30 Mehr, so going
// back a month afterwards need not return to the starting day.
CivilDay CivilDay::addingMonths(std::int64_t months) const
{
    if (months == 0)
        return *this;
    thread_local const auto calendar = calendar_detail::makePersianCalendar(*icu::TimeZone::getGMT());
    // Larger counts are cut to this limit in either direction, because a bare cast to int32_t
    // could wrap and even change the sign.
    constexpr std::int64_t limit = std::numeric_limits<int32_t>::max();
    UErrorCode status = U_ZERO_ERROR;
    // Overwrites whatever the previous call on this thread left in the calendar.
    calendar->setTime(static_cast<UDate>(dayNumber() * millisecondsPerDay + millisecondsPerDay / 2), status);
    // ICU's add carries into the year and pins a missing day to the month's last.
    calendar->add(UCAL_MONTH, static_cast<int32_t>(std::clamp(months, -limit, limit)), status);
    const UDate moved = calendar->getTime(status);
    return fromDayNumber(floorDivide(static_cast<std::int64_t>(moved), millisecondsPerDay));
}

DateInterval CivilDay::interval(const TimeZoneID& zone) const
{
    // Making a zone and a calendar costs many times the question, and a read
    // of events asks it for each: each thread keeps the last zone's calendar.
    thread_local std::string cachedID;
    thread_local std::unique_ptr<icu::TimeZone> icuZone;
    thread_local std::unique_ptr<icu::Calendar> calendar;
    if (!calendar || cachedID != zone.id) {
        calendar.reset();
        icuZone = makeZone(zone);
        calendar = calendar_detail::makePersianCalendar(*icuZone);
        cachedID = zone.id;
        // A midnight skipped by a clock change starts the day at the change; a
        // repeated one at its first occurrence.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    }
    const auto startOf = [&](const CivilDay& day) {
        UErrorCode status = U_ZERO_ERROR;
        // Removes the fields of the day asked for before; the zone and the wall-time options set
        // above stay in force.
        calendar->clear();
        calendar->set(static_cast<int32_t>(day.year_), static_cast<int32_t>(day.month_ - 1),
                      static_cast<int32_t>(day.day_), 0, 0, 0);
        return dateFromMilliseconds(calendar->getTime(status));
    };
    // The end is the next day's own start, not the start plus 24 hours, so a day with a one-hour
    // clock change lasts 23 or 25 hours and neighbouring days meet without gap or overlap.
    return {startOf(*this), startOf(addingDays(1))};
}

std::string CivilDay::monthName(bool persian) const { return std::string(persianMonthName(month_, persian)); }

std::string CivilDay::weekdayName(bool persian) const { return std::string(tirak::weekdayName(weekday(), persian)); }

std::string CivilDay::gregorianLabel(bool persian) const
{
    return localizedGregorian(referenceNoon(), persian, gregorianPatterns(persian).date);
}

std::string CivilDay::gregorianMonthDayLabel(bool persian) const
{
    return localizedGregorian(referenceNoon(), persian, gregorianPatterns(persian).monthDay);
}

std::string CivilDay::agendaDateLabel(bool persian) const
{
    // 1 Farvardin 1405 reads "Saturday, 1 Farvardin (March 21)" in English. The Persian form has
    // the same parts, joined by words instead of punctuation.
    const std::string dayMonth = localizedNumber(day_, persian) + " " + monthName(persian);
    if (persian)
        return weekdayName(true) + " " + dayMonth + " برابر با " + gregorianMonthDayLabel(true);
    return weekdayName(false) + ", " + dayMonth + " (" + gregorianMonthDayLabel(false) + ")";
}

// Writes the same three keys that fromJson reads, so a valid day survives the round trip.
Json CivilDay::toJson() const
{
    Json object = Json::object();
    object["year"] = jsonNumber(year_);
    object["month"] = jsonNumber(month_);
    object["day"] = jsonNumber(day_);
    return object;
}

// Reports problems as a returned value and stops at the first one. Shape and types are checked
// before the date as a whole, and additional keys are ignored.
std::variant<CivilDay, CivilDay::DecodingError> CivilDay::fromJson(const Json& value)
{
    using Kind = DecodingError::Kind;
    if (!value.is_object())
        return DecodingError{Kind::typeMismatch, "", "Expected a keyed object for a civil day."};
    std::int64_t parts[3] = {};
    const char* const keys[3] = {"year", "month", "day"};
    // The fixed order decides which error is reported: with both year and day missing, the error
    // names "year".
    for (int i = 0; i < 3; ++i) {
        const Json* member = tirak::member(value, keys[i]);
        if (!member)
            return DecodingError{Kind::keyNotFound, keys[i], std::string("No value for key \"") + keys[i] + "\"."};
        const auto number = int64Value(*member);
        if (!number)
            return DecodingError{Kind::typeMismatch, keys[i],
                                 std::string("Expected an integer for key \"") + keys[i] + "\"."};
        parts[i] = *number;
    }
    if (const auto day = validated(parts[0], parts[1], parts[2]))
        return *day;
    // Three integers that form no date are reported under "day" whichever part is out of range, so
    // month 13 ends up here too.
    return DecodingError{Kind::dataCorrupted, "day", "Invalid Persian civil date."};
}

std::ostream& operator<<(std::ostream& out, const CivilDay& day)
{
    // Pads a single digit only, so 5 becomes "05" while 12 and negative numbers stay as they are.
    // The year is written without padding.
    const auto two = [](std::int64_t value) { return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value); };
    return out << day.year() << '-' << two(day.month()) << '-' << two(day.day());
}

std::ostream& operator<<(std::ostream& out, const CivilDay::DecodingError& error)
{
    return out << "decoding error (key \"" << error.key << "\"): " << error.message;
}

} // namespace tirak
