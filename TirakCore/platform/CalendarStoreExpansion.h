#pragma once

// The occurrences of a calendar's events in a window: each VEVENT's times
// placed in its zone, and its series expanded with libical's recurrence
// iterator.

#include "TirakCore/platform/CalendarStore.h"

#include <libical/ical.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tirak::calendarexpansion {

// A read keeps at most this many occurrences, the earliest ones.
constexpr std::size_t maxOccurrencesPerRead = 10'000;

// Appends the occurrences of one VCALENDAR's events that overlap the window.
void collectEvents(icalcomponent* calendar, const std::string& calendarIdentifier, const TimeZoneID& floatingZone,
                   Date windowStart, Date windowEnd, std::vector<CalendarEvent>& out);

// Keeps the `limit` earliest occurrences (the first found among equal starts), in their order.
void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit);

} // namespace tirak::calendarexpansion
