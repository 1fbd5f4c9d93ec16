#pragma once

// The occurrences of a calendar's events in a window: each VEVENT's times
// placed in its zone, and its series expanded with libical's recurrence
// iterator, within the work one read may spend.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreLimits.h"

#include <libical/ical.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace tirak::calendarexpansion {

// Appends the occurrences of one VCALENDAR's events that overlap the window.
// The calendar goes into `cutShort` when some were left out (the read's work
// ran out, or the read already keeps as many earlier ones), and so do those
// whose occurrences a trim of `out` dropped.
void collectEvents(icalcomponent* calendar, const std::string& calendarIdentifier, const TimeZoneID& floatingZone,
                   Date windowStart, Date windowEnd, ReadLimits& limits, std::vector<CalendarEvent>& out,
                   std::set<std::string>& cutShort);

// Keeps the `limit` earliest occurrences (the first found among equal starts),
// in their order; the calendars of those dropped go into `dropped`.
void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit, std::set<std::string>* dropped = nullptr);

} // namespace tirak::calendarexpansion
