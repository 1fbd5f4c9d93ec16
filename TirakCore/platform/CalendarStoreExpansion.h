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
#include <functional>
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

// What one series' walk holds of its occurrences, which the read may make it give up.
class HeldOccurrences {
public:
    // Keeps the `most` earliest.
    virtual void keepEarliest(std::size_t most) = 0;

protected:
    ~HeldOccurrences() = default;
};

// The room a read has for occurrences, shared among its calendars and their series. Walks hold what they
// find; when they hold twice the room together, the read shares it out by what each holds (see
// collectShared), so that what a walk gives up could never have been kept.
struct OccurrenceRoom {
    std::size_t held = 0;
    // What the walks found in all, whatever they gave up since.
    std::size_t found = 0;
    // Called once `held` passes twice the room.
    std::function<void()> crowded;
};

// What a read lets one series' walk hold of its occurrences, besides the work it shares.
struct SeriesAllowance {
    // The most it may hold: none fewer than it could keep at the read's end, and never more than the read
    // keeps. Past it, an earlier one than all it holds takes the latest's place and a later one ends the walk.
    std::size_t most = maxOccurrencesPerRead;
    // What it holds, counted as it finds and drops occurrences.
    std::size_t held = 0;
    // Set once it had more than it may hold: it lost some.
    bool filled = false;
    OccurrenceRoom* room = nullptr;
    // The walk's occurrences while it walks.
    HeldOccurrences* holding = nullptr;
    // Set while it walks its last rule, where all it would find is later than what it holds once it is
    // made to give some up: the read may end it there.
    bool endable = false;

    void change(std::ptrdiff_t count)
    {
        held = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(held) + count);
        if (!room) return;
        room->held = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(room->held) + count);
        if (count > 0) room->found += static_cast<std::size_t>(count);
    }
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

// One calendar of a read: its events filed for the read's zone, the lock held while they are walked
// (none when the read owns them), and the steps the read spent filing them, part of the calendar's share.
struct CalendarPart {
    std::string identifier;
    const FileEvents* events = nullptr;
    std::mutex* walking = nullptr;
    std::int64_t spent = 0;
};

// Appends the occurrences of the calendars' events that overlap the window, calendar by calendar
// in their order, as FileEvents::collect does for one.
//
// The read's work is shared fairly among the calendars, in rounds: each calendar still walking is owed an
// equal part of what is left and of what it took so far, its filing included. A calendar gives its part
// to its series a turn at a time, the least advanced first: a walk's first turn is short and each later
// one four times the last, and a walk goes on where its last turn left it, so no work is walked twice.
// Another walk starts only while all in progress are past their first turn, so a series that needs little
// finishes behind costlier ones, and the series of a flood find their occurrences side by side. A
// calendar's walks in progress hold at most its part of the thread's 1,024 stacks, but always one, so a
// flood beside any number of calendars still waits for more work; and at most 64 of them hold nothing
// yet, still on their way to the window, so when the work cannot finish every walk, as many finish as it
// allows instead of all ending half done with nothing to show.
//
// The occurrences the read keeps are shared by need the same way, first among the calendars, then within
// each among its filed occurrences (as one claimant) and each of its series. A claimant needs what it
// holds, and keeps its earliest up to a level the others raise with what they leave, so a read whose
// work suffices keeps min(10,000, what all need). Whenever the walks hold twice the room, each claimant
// keeps its share of what all hold then; shares only shrink as walks find more, so one made to give some
// up holds no less than it may keep at the end. A series' exclusions, extra dates and moved occurrences
// apply to what it keeps, whatever its share. Only the calendars that lost occurrences, or whose series
// ran out of work, are cut short.
void collectShared(const std::vector<CalendarPart>& parts, Date windowStart, Date windowEnd, ReadLimits& limits,
                   std::vector<CalendarEvent>& out, std::set<std::string>& cutShort);

} // namespace tirak::calendarexpansion
