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
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tirak::calendarexpansion {

// An occurrence with the place of its event among its file's events.
struct PlacedEvent {
    std::uint32_t order = 0;
    CalendarEvent event; // without its calendar
};

// The events of a parsed file placed in one floating zone, read once: single
// events and moved occurrences with their times settled and filed by start,
// series kept to be walked for each window. Not thread-safe: libical keeps
// its iterators inside the tree, so the file's walk lock is held throughout.
class FileEvents {
public:
    // Reads the VEVENTs of the file's calendars within the work `limits`
    // grants. When all were read, the ones filed (not series) leave the tree
    // while the work lasts, a step a line: nothing of them is needed again.
    FileEvents(const std::vector<icalcomponent*>& calendars, const TimeZoneID& floatingZone, ReadLimits& limits);
    ~FileEvents();
    FileEvents(FileEvents&&) noexcept;
    FileEvents& operator=(FileEvents&&) noexcept;

    const TimeZoneID& floatingZone() const;
    // False when the work ran out before every event was read.
    bool complete() const;
    // About the memory held, in the parsed lines it equals: one per event filed,
    // the more a series' rules hold than a line, and the lines taken out of the
    // tree as negative.
    std::int64_t lineChange() const;

    // Appends the occurrences that overlap the window, calendar by calendar in
    // the file's order, each event's in its order and a series' by time, the
    // read's work shared among its series (see collectShared). The calendar
    // goes into `cutShort` when some were left out.
    void collect(const std::string& calendarIdentifier, Date windowStart, Date windowEnd, ReadLimits& limits,
                 std::vector<CalendarEvent>& out, std::set<std::string>& cutShort) const;

    // The single events and moved occurrences that overlap the window, a step each; false when the
    // work ran out before all were appended.
    bool filedIn(Date windowStart, Date windowEnd, ReadLimits& limits, std::vector<PlacedEvent>& out) const;
    std::size_t seriesCount() const;
    enum class Walked { whole, outOfWork, partial };
    // Appends the occurrences of the `index`th series that overlap the window, by time. outOfWork when
    // the work (or the share held) ran out; partial when some were left out whatever the work: the
    // read already keeps as many earlier ones, or the rule is one the engine does not follow. `part`
    // is the calendar's place in the read.
    Walked walkSeries(std::size_t index, std::size_t part, Date windowStart, Date windowEnd, ReadLimits& limits,
                      std::vector<PlacedEvent>& out) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// One calendar of a read: its events filed for the read's zone, and the lock held while they are
// walked (none when the read owns them).
struct CalendarPart {
    std::string identifier;
    const FileEvents* events = nullptr;
    std::mutex* walking = nullptr;
};

// Appends the occurrences of the calendars' events that overlap the window, calendar by calendar
// in their order, as FileEvents::collect does for one. The read's work is shared fairly: the filed
// occurrences first, a step each; then every series of every calendar is walked with an equal share
// of what is left, and the series cut short there are walked again, each with an equal share of
// what the others left, while that lets any of them finish. A series that needs little always
// finishes, wherever it stands; only the calendars whose own series ran out are cut short.
void collectShared(const std::vector<CalendarPart>& parts, Date windowStart, Date windowEnd, ReadLimits& limits,
                   std::vector<CalendarEvent>& out, std::set<std::string>& cutShort);

// Keeps the `limit` earliest occurrences (the first found among equal starts),
// in their order; the calendars of those dropped go into `dropped`.
void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit, std::set<std::string>* dropped = nullptr);

} // namespace tirak::calendarexpansion
