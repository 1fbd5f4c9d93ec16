#pragma once

// The occurrences of a calendar's events in a window: each VEVENT's times
// placed in its zone, and its series expanded as libical's recurrence
// iterator gives them walking from their start (TirakCore/recurrence), within
// the work one read may spend.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreLimits.h"

#include <libical/ical.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tirak::calendarexpansion {

// The events of a parsed file placed in one floating zone, read once: single
// events and moved occurrences with their times settled and filed by start,
// series kept to be walked for each window. Not thread-safe: libical keeps
// its iterators inside the tree, so the file's walk lock is held throughout.
class FileEvents {
public:
    // Reads the VEVENTs of the file's calendars within the work `limits`
    // grants. When all were read, the ones filed (not series) leave the tree:
    // nothing of them is needed again.
    FileEvents(const std::vector<icalcomponent*>& calendars, const TimeZoneID& floatingZone, ReadLimits& limits);
    ~FileEvents();
    FileEvents(FileEvents&&) noexcept;
    FileEvents& operator=(FileEvents&&) noexcept;

    const TimeZoneID& floatingZone() const;
    // False when the work ran out before every event was read.
    bool complete() const;
    // About the memory held, in the parsed lines it equals: one per event filed,
    // and the lines taken out of the tree as negative.
    std::int64_t lineChange() const;

    // Appends the occurrences that overlap the window, calendar by calendar in
    // the file's order, each event's in its order and a series' by time. The
    // calendar goes into `cutShort` when some were left out (the read's work
    // ran out, or the read already keeps as many earlier ones), and so do those
    // whose occurrences a trim of `out` dropped.
    void collect(const std::string& calendarIdentifier, Date windowStart, Date windowEnd, ReadLimits& limits,
                 std::vector<CalendarEvent>& out, std::set<std::string>& cutShort) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// Keeps the `limit` earliest occurrences (the first found among equal starts),
// in their order; the calendars of those dropped go into `dropped`.
void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit, std::set<std::string>* dropped = nullptr);

} // namespace tirak::calendarexpansion
