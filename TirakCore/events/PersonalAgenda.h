#pragma once

// The user's events of a range of civil days, read from the calendars the user
// selected, and the access rule in front of them.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/platform/CalendarStore.h"

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tirak {

class PersonalAgenda {
public:
    PersonalAgenda() = delete;

    // A read's events, and the calendars whose events it could not read whole.
    struct Reading {
        std::vector<SharedEvent> events;
        std::vector<std::string> cutShort; // calendar identifiers
    };

    // True once the user has turned personal calendars on.
    static bool hasReadAccess();

    // The events of from ... through in `zone`, from the calendars in
    // `calendarIDs` (none: all calendars): all-day events first, then by start,
    // then by id. Never fails: a reversed range, an empty selection, no access
    // or a stop requested give an empty list. Each read opens the calendar
    // store afresh over the shared preferences.
    static std::vector<SharedEvent> read(const CivilDay& from, const CivilDay& through,
                                         const std::optional<std::set<std::string>>& calendarIDs,
                                         const TimeZoneID& zone, std::stop_token stop = {});
    // The same read over a given store.
    static std::vector<SharedEvent> read(const CalendarStore& store, const CivilDay& from, const CivilDay& through,
                                         const std::optional<std::set<std::string>>& calendarIDs,
                                         const TimeZoneID& zone, std::stop_token stop = {});
    // The same read, also naming the calendars cut short (CalendarStore::read);
    // the stop is also heeded while the store reads.
    static Reading readNamingCutShort(const CalendarStore& store, const CivilDay& from, const CivilDay& through,
                                      const std::optional<std::set<std::string>>& calendarIDs, const TimeZoneID& zone,
                                      std::stop_token stop = {});

    // The calendar's colour as "RRGGBB": each component clamped to 0 ... 1 and
    // rounded to 0 ... 255 (not a number counts as 0); no colour gives "347760".
    static std::string colorHex(const std::optional<CalendarColor>& color);

    // "<calendar>|<event>|<occurrence seconds since 2001>", the seconds in the
    // shortest text that reads back to the same double, always with a fraction.
    static std::string eventID(const std::string& calendarID, const std::string& eventID, Date occurrence);
};

} // namespace tirak
