/*
 * Calendar text is written to a temporary .ics file and read back along one of two paths.
 * readCalendarText and readStarts go through a whole CalendarStore, while readWithin calls the
 * parser and FileEvents directly so that a test can set the budget of steps. Either way the events
 * end up sorted by start or are put in order by seen, ready to compare with an expected list.
 */
#pragma once

// What the calendar store's tests share: a store over the fixture calendars,
// and occurrences put in a shape that prints well in a failure.

#include "TirakCore/events/tests/EventTestSupport.h"
#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreExpansion.h"
#include "TirakCore/platform/CalendarStoreFiles.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tirak::testing {

namespace fs = std::filesystem;

// Takes 0xRRGGBB and scales each byte to 0..1: 0xFF8000 gives 1.0, 128/255 (about 0.502) and 0.0.
// Bits above the low 24 are ignored.
inline CalendarColor rgb(std::uint32_t value)
{
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

inline void writeCalendar(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    testing::writeFile(file, text);
}

inline std::vector<std::string> titles(const std::vector<PersonalCalendar>& calendars)
{
    std::vector<std::string> found;
    for (const auto& calendar : calendars) found.push_back(calendar.title);
    return found;
}

// The first match wins when two calendars share a title. A missing one throws, which fails the
// test at once, and the result is a copy that outlives the list.
inline PersonalCalendar calendarTitled(const std::vector<PersonalCalendar>& calendars, const std::string& title)
{
    const auto found = std::find_if(calendars.begin(), calendars.end(), [&](auto& c) { return c.title == title; });
    if (found == calendars.end()) throw std::runtime_error("no calendar " + title);
    return *found;
}

// What one occurrence looks like in an expectation.
struct Seen {
    std::string title;
    Date start;
    Date end;
    Date occurrence;

    bool operator==(const Seen&) const = default;
};

// Must stay in the namespace of Seen: GoogleTest finds it by argument-dependent lookup, and would
// otherwise print raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << '{' << seen.title << ' ' << secondsSince1970(seen.start) << ".." << secondsSince1970(seen.end)
               << " @" << secondsSince1970(seen.occurrence) << '}';
}

// Sorts its own copy, so the caller's events keep their order. Events with equal starts may come
// out in either order; an event without a title shows as "-".
inline std::vector<Seen> seen(std::vector<CalendarEvent> events)
{
    std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.start < b.start; });
    std::vector<Seen> result;
    for (const auto& event : events)
        result.push_back({event.title.value_or("-"), event.start, event.end, event.occurrenceDate});
    return result;
}

inline Date utcOf(std::chrono::sys_days day, std::chrono::seconds time = std::chrono::seconds(0))
{
    return Date(std::chrono::duration_cast<std::chrono::microseconds>(day.time_since_epoch() + time));
}

// One calendar file of `text`, read through a store of its own.
inline CalendarStore::Read readCalendarText(const std::string& text, Preferences& preferences, Date from, Date through,
                                            const TimeZoneID& floatingZone = TimeZoneID::utc())
{
    TempDir folder;
    writeCalendar(folder / "c.ics", text);
    // Nothing creates "none", so the added folder is the one source of calendars.
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    return store.read(from, through, store.calendars(), floatingZone);
}

// The starts such a read shows, in order, and whether it was cut short.
struct StartsRead {
    std::vector<Date> starts;
    bool cutShort = false;
};

inline StartsRead readStarts(const std::string& text, Preferences& preferences, Date from, Date through)
{
    const auto read = readCalendarText(text, preferences, from, through);
    StartsRead found{{}, !read.cutShort.empty()};
    for (const auto& event : seen(read.events)) found.starts.push_back(event.start);
    return found;
}

class CalendarStoreTest : public ::testing::Test {
protected:
    // Declaration order matters: preferences needs the path from settings, and store needs home
    // and preferences. Members are built in this order and destroyed in reverse.
    CalendarHome home;
    TempDir settings;
    Preferences preferences{settings / "preferences.json"};
    CalendarStore store{home.folders(), preferences};
};

// Reads a file's window within `steps` of work, as the store does with all of a read's.
struct BoundedRead {
    std::vector<CalendarEvent> events;
    bool cutShort = false;
    bool workSpent = false;
};

inline BoundedRead readWithin(const std::string& text, Date from, Date through, std::int64_t steps)
{
    TempDir folder;
    writeCalendar(folder / "c.ics", text);
    // Parsing gets limits of its own, so its work is not taken from `steps`.
    calendarexpansion::ReadLimits parsing;
    auto parsed = calendarfiles::parseFile(folder / "c.ics", parsing);
    // A file that cannot be parsed looks like an empty window: no events and both flags false.
    if (!parsed) return {};
    // The same limits serve building the FileEvents and collecting from it, so both draw on one
    // budget.
    calendarexpansion::ReadLimits limits({}, steps);
    calendarexpansion::FileEvents events(parsed->calendars, TimeZoneID::utc(), limits);
    BoundedRead read;
    std::set<std::string> cutShort;
    events.collect("c", from, through, limits, read.events, cutShort);
    std::sort(read.events.begin(), read.events.end(), [](auto& a, auto& b) { return a.start < b.start; });
    read.cutShort = !cutShort.empty();
    read.workSpent = limits.ranShort();
    return read;
}

} // namespace tirak::testing
