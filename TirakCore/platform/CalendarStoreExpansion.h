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

// What a read lets one series' walk hold of its occurrences, besides the work it shares.
struct SeriesAllowance {
    // Its share of the room a read has: what it may always hold.
    std::size_t occurrences = maxOccurrencesPerRead;
    // What the read's series hold together, counted as they find and drop occurrences. While the read
    // has room, a walk may hold more than its share; the read's end keeps each one's share.
    std::size_t* heldByRead = nullptr;
    // Set by the walk when it ended holding its share, the read without room: it had more.
    bool filled = false;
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
    // Appends the occurrences of the `index`th series that overlap the window, by time, as many as
    // `allowance` lets it hold. outOfWork when the work (or the share held) ran out; partial when some
    // were left out whatever the work: past what it may hold, or the rule is one the engine does not
    // follow. The caller holds the file's walk lock.
    Walked walkSeries(std::size_t index, Date windowStart, Date windowEnd, ReadLimits& limits,
                      SeriesAllowance& allowance, std::vector<PlacedEvent>& out) const;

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
// in their order, as FileEvents::collect does for one. The read's work and the occurrences it keeps
// are shared fairly, first among the calendars, then among each calendar's series (its single events
// counting as one): the filed occurrences first, a step each; then in rounds, every series still to
// finish is given an equal share of what is left and goes on where its last share left it, so no work
// is walked twice. A series that needs little always finishes, wherever it stands, and any set of
// series whose work fits in the read finishes. Only the calendars whose own series ran out, or that
// held more occurrences than their share, are cut short.
void collectShared(const std::vector<CalendarPart>& parts, Date windowStart, Date windowEnd, ReadLimits& limits,
                   std::vector<CalendarEvent>& out, std::set<std::string>& cutShort);

} // namespace tirak::calendarexpansion
