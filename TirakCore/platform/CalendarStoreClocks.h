#pragma once

// Wall times of iCalendar values and the instants they name: date arithmetic
// on wall times, and the clocks (ICU zones, a file's own VTIMEZONE) that a
// calendar's properties are read in.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/platform/Clock.h"

#include <libical/ical.h>
#include <unicode/calendar.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tirak::calendarexpansion {

// The calendar arithmetic the recurrence engine names dates with.
using recurrence::calendarDateOf;
using recurrence::CalendarDate;
using recurrence::DayNumber;
using recurrence::dayNumberOf;
using recurrence::secondsPerDay;
using recurrence::wallOf;
using recurrence::WallSeconds;
using recurrence::wallSecondsOf;

// The UTC date-time of an instant, proleptic Gregorian as libical's own offsets take it.
icaltimetype wallFromSecondsAsUTC(std::int64_t seconds);
Date dateFromSeconds(std::int64_t seconds);
std::int64_t floorSeconds(Date instant);
// The same wall time `count` days later, in constant time, dates named as ICU names them.
icaltimetype addingDays(icaltimetype wall, std::int64_t count);
icaltimetype withoutZone(icaltimetype wall);
icaltimetype asDate(icaltimetype wall);
CalendarDate calendarDateOf(const icaltimetype& wall);
bool isUsable(const icaltimetype& time);

// How the wall times of one property map to instants: through an ICU zone
// (also for UTC and floating times), or through a file's own VTIMEZONE.
class WallClock {
public:
    static WallClock icu(const TimeZoneID& zone, bool reportsZone);

    static WallClock embedded(icaltimezone* zone);

    // Date values count from their first instant (a skipped midnight from the change). A skipped
    // date-time is read with the offset before the gap, a repeated one is its first pass.
    Date toInstant(const icaltimetype& wall) const;

    // A date-time without zone, named as ICU names dates (Julian before 15 October 1582).
    icaltimetype toWall(Date instant) const;

    // The zone an event in this clock reports: ICU zones only, not floating ones.
    const std::optional<TimeZoneID>& zone() const { return zone_; }

private:
    std::shared_ptr<icu::Calendar> calendar_;
    icaltimezone* embedded_ = nullptr;
    std::optional<TimeZoneID> zone_;
};

// The wall times, in a clock, whose instants may fall in [from, through]. Near a change the
// instants of wall times are not in their order: a skipped time is read with the offset before
// the gap, after the change's own instant, and a repeated one in its first pass, before the
// window's end in its second. Such times lie within the offset change of the window's ends.
struct WallWindow {
    WallSeconds first = 0;
    WallSeconds last = 0;
};
WallWindow wallWindowOf(const WallClock& clock, Date from, Date through);

// The clocks of one calendar object, each TZID resolved once.
class ZoneBook {
public:
    ZoneBook(icalcomponent* calendar, const TimeZoneID& floatingZone)
        : calendar_(calendar)
        , floating_(WallClock::icu(floatingZone, false))
        , utc_(WallClock::icu(TimeZoneID::utc(), true))
    {
    }

    const WallClock& floating() const { return floating_; }
    const WallClock& utc() const { return utc_; }

    // The clock of a property's value: UTC, its TZID, or floating.
    const WallClock& clockFor(icalproperty* property, const icaltimetype& value);

private:
    icalcomponent* calendar_;
    WallClock floating_;
    WallClock utc_;
    std::map<std::string, WallClock> byTZID_;
};

} // namespace tirak::calendarexpansion
