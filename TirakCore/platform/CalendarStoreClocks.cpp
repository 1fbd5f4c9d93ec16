#include "TirakCore/platform/CalendarStoreClocks.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>

namespace tirak::calendarexpansion {

using std::chrono::microseconds;

icaltimetype wallFromSecondsAsUTC(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds instant{std::chrono::seconds(seconds)};
    const sys_days date = floor<days>(instant);
    const year_month_day ymd(date);
    const hh_mm_ss clock(instant - date);
    icaltimetype wall = icaltime_null_time();
    wall.year = static_cast<int>(ymd.year());
    wall.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    wall.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    wall.hour = static_cast<int>(clock.hours().count());
    wall.minute = static_cast<int>(clock.minutes().count());
    wall.second = static_cast<int>(clock.seconds().count());
    return wall;
}

Date dateFromSeconds(std::int64_t seconds) { return Date(microseconds(seconds * 1'000'000)); }

std::int64_t floorSeconds(Date instant)
{
    const auto count = instant.time_since_epoch().count();
    return count >= 0 ? count / 1'000'000 : -((-count + 999'999) / 1'000'000);
}

icaltimetype addingDays(icaltimetype wall, std::int64_t count)
{
    const CalendarDate later = calendarDateOf(dayNumberOf(calendarDateOf(wall)) + count);
    wall.year = later.year, wall.month = later.month, wall.day = later.day;
    return wall;
}

icaltimetype withoutZone(icaltimetype wall)
{
    wall.zone = nullptr;
    wall.is_daylight = 0;
    return wall;
}

icaltimetype asDate(icaltimetype wall)
{
    wall.is_date = 1;
    wall.hour = wall.minute = wall.second = 0;
    return withoutZone(wall);
}

CalendarDate calendarDateOf(const icaltimetype& wall) { return {wall.year, wall.month, wall.day}; }

bool isUsable(const icaltimetype& time)
{
    return !icaltime_is_null_time(time) && time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= 31;
}

namespace {

// The offset a file's own VTIMEZONE gives at an instant, in seconds.
int offsetAt(icaltimezone* zone, std::int64_t instant)
{
    icaltimetype utc = wallFromSecondsAsUTC(instant);
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &daylight);
}

// The instant of a wall time in a file's own VTIMEZONE, read as ICU reads one in its zones.
// libical's own reading takes the offset after a change, for a skipped time and a repeated one.
std::int64_t embeddedInstant(icaltimezone* zone, WallSeconds wall)
{
    // No zone changes its offset by more than a day, nor twice within one.
    const int before = offsetAt(zone, wall - secondsPerDay);
    const int after = offsetAt(zone, wall + secondsPerDay);
    std::optional<std::int64_t> first;
    for (const int offset : {before, after}) {
        if (offsetAt(zone, wall - offset) == offset) first = std::min(first.value_or(wall - offset), wall - offset);
        if (after == before) break; // no change near: one look is enough
    }
    return first.value_or(wall - before);
}

bool isICUZone(const std::string& id)
{
    if (id.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool system = false;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, system, status);
    return U_SUCCESS(status) && system;
}

// The ICU zone a TZID means: the name itself, a Windows zone name, the
// location a VTIMEZONE states, or the tail of a prefixed name such as
// "/freeassociation.sourceforge.net/Tzfile/Europe/London".
std::optional<TimeZoneID> icuZoneFor(const std::string& tzid, icaltimezone* embedded)
{
    if (isICUZone(tzid)) return TimeZoneID{tzid};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString windows;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, windows, status);
    if (U_SUCCESS(status) && !windows.isEmpty()) {
        std::string id;
        windows.toUTF8String(id);
        if (isICUZone(id)) return TimeZoneID{id};
    }
    if (embedded)
        if (const char* location = icaltimezone_get_location(embedded); location && isICUZone(location))
            return TimeZoneID{location};
    for (auto slash = tzid.find('/'); slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
        const std::string tail = tzid.substr(slash + 1);
        if (tail.find('/') != std::string::npos && isICUZone(tail)) return TimeZoneID{tail};
    }
    return std::nullopt;
}

} // namespace

WallClock WallClock::icu(const TimeZoneID& zone, bool reportsZone)
{
    WallClock clock;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_shared<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id)), status);
    // A repeated wall time takes its first occurrence; a skipped one is read in toInstant.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    clock.calendar_ = std::move(calendar);
    if (reportsZone) clock.zone_ = zone;
    return clock;
}

WallClock WallClock::embedded(icaltimezone* zone)
{
    WallClock clock;
    clock.embedded_ = zone;
    return clock;
}

Date WallClock::toInstant(const icaltimetype& wall) const
{
    if (embedded_) {
        icaltimetype local = withoutZone(wall);
        if (local.is_date) local = asDate(local);
        return dateFromSeconds(embeddedInstant(embedded_, wallSecondsOf(local)));
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->clear();
    // A day starts at the change, as a civil day's interval does; a time of day in a gap reads
    // with the offset before it.
    calendar_->setSkippedWallTimeOption(wall.is_date ? UCAL_WALLTIME_NEXT_VALID : UCAL_WALLTIME_LAST);
    if (wall.is_date)
        calendar_->set(wall.year, wall.month - 1, wall.day, 0, 0, 0);
    else
        calendar_->set(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
    const UDate milliseconds = calendar_->getTime(status);
    return Date(microseconds(static_cast<std::int64_t>(milliseconds) * 1000));
}

icaltimetype WallClock::toWall(Date instant) const
{
    const std::int64_t seconds = floorSeconds(instant);
    if (embedded_) return wallOf(seconds + offsetAt(embedded_, seconds));
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(static_cast<UDate>(seconds) * 1000.0, status);
    icaltimetype wall = icaltime_null_time();
    wall.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
    wall.month = calendar_->get(UCAL_MONTH, status) + 1;
    wall.day = calendar_->get(UCAL_DATE, status);
    wall.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
    wall.minute = calendar_->get(UCAL_MINUTE, status);
    wall.second = calendar_->get(UCAL_SECOND, status);
    return wall;
}

WallWindow wallWindowOf(const WallClock& clock, Date from, Date through)
{
    using std::chrono::seconds;
    // An instant's wall time with the offset a day earlier: the offset before a change in between.
    const auto wallAt = [&](Date instant) { return wallSecondsOf(clock.toWall(instant)); };
    const auto earlierOffset = [&](Date instant) { return wallAt(instant - seconds(secondsPerDay)) + secondsPerDay; };
    return {std::min(wallAt(from), earlierOffset(from)), std::max(wallAt(through), earlierOffset(through))};
}

const WallClock& ZoneBook::clockFor(icalproperty* property, const icaltimetype& value)
{
    if (icaltime_is_utc(value)) return utc_;
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid || !*tzid) return floating_;
    const auto known = byTZID_.find(tzid);
    if (known != byTZID_.end()) return known->second;
    icaltimezone* embedded = icalcomponent_get_timezone(calendar_, tzid);
    WallClock clock = floating_;
    if (const auto zone = icuZoneFor(tzid, embedded))
        clock = WallClock::icu(*zone, true);
    else if (embedded)
        clock = WallClock::embedded(embedded);
    return byTZID_.emplace(tzid, std::move(clock)).first->second;
}

} // namespace tirak::calendarexpansion
