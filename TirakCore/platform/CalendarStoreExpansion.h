#pragma once

// The occurrences of a calendar's events in a window: each VEVENT's times
// placed in its zone, and its series expanded with libical's recurrence
// iterator, within the work one read may spend.

#include "TirakCore/platform/CalendarStore.h"

#include <libical/ical.h>

#include <cstddef>
#include <cstdint>
#include <queue>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tirak::calendarexpansion {

// A read keeps at most this many occurrences, the earliest ones.
constexpr std::size_t maxOccurrencesPerRead = 10'000;
// The steps of one whole read, over all series of all files: about half a
// second of walking in a release build, ten times what a busy calendar needs.
constexpr std::int64_t stepsPerRead = 2'000'000;

// What one read may still do, shared by every series of every file it reads,
// and the starts of the earliest occurrences it keeps so far.
class ReadLimits {
public:
    explicit ReadLimits(std::stop_token stop = {}, std::int64_t steps = stepsPerRead);

    // Takes `count` steps of work; false, from then on, once the work is spent or a stop was asked for.
    bool take(std::int64_t count = 1);
    bool spent() const { return spent_; }

    // Notes the start of an occurrence the read keeps.
    void kept(Date start);
    // True when an occurrence starting here could not be among the earliest kept:
    // the read already holds as many that start earlier.
    bool beyondKept(Date start) const;

private:
    std::stop_token stop_;
    std::int64_t left_;
    bool spent_ = false;
    std::priority_queue<Date> earliest_; // the latest of them on top
};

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
