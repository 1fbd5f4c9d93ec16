// The events of a calendar file are read once per change of the file and
// filed by their start; reads of any window ask what was filed.

#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace testing;

std::string calendarWith(const std::string& eventStart)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
           "BEGIN:VEVENT\r\nUID:meeting\r\nSUMMARY:Meeting\r\nDTSTART:" + eventStart + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly\r\nDTSTART:20260101T060000Z\r\nDURATION:PT1H\r\n"
           "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:trip\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20260305\r\nDTEND;VALUE=DATE:20260320\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
}

// Written with a modification time of its own: a rewrite of the same size within the file times' tick
// still has a new stamp.
void writeCalendarAt(const fs::path& file, const std::string& text, std::chrono::minutes sinceNewYear)
{
    writeCalendar(file, text);
    const auto newYear = std::chrono::sys_days(std::chrono::year{2026} / std::chrono::January / 1);
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(newYear + sinceNewYear)));
}

// Keeps what it is given at once, as the process's cache keeps files written more than a tick ago.
calendarfiles::ParseCache settledCache()
{
    return calendarfiles::ParseCache(calendarfiles::ParseCache::mostLines, calendarfiles::ParseCache::mostFiles,
                                     std::chrono::seconds(0));
}

std::vector<std::string> titlesOn(const EventDayIndex& index, const CivilDay& day)
{
    std::vector<std::string> found;
    for (const auto& event : index.events(day)) found.push_back(event.title);
    return found;
}

// Once read, the file's tree keeps only its series; an edit of the file is read again and its event
// moves to its new day in the index.
TEST_F(CalendarStoreTest, AnEventEditedInItsFileMovesToItsNewDay)
{
    ASSERT_TRUE(store.connect());
    TempDir folder;
    const fs::path file = folder / "c.ics";
    writeCalendarAt(file, calendarWith("20260302T080000Z"), std::chrono::minutes(0));
    calendarfiles::ParseCache cache = settledCache();
    const CalendarStore fileStore({folder / "none", {folder.path()}}, preferences, &cache);
    const CivilDay from = gregorianDay(2026, 3, 1), through = gregorianDay(2026, 3, 31);
    const auto indexed = [&] {
        return EventDayIndex(PersonalAgenda::read(fileStore, from, through, std::nullopt, tehran), from, through,
                             tehran);
    };

    const EventDayIndex before = indexed();
    EXPECT_EQ(titlesOn(before, gregorianDay(2026, 3, 2)), (std::vector<std::string>{"Meeting"}));
    EXPECT_EQ(titlesOn(before, gregorianDay(2026, 3, 3)), (std::vector<std::string>{"Weekly"}));
    EXPECT_EQ(titlesOn(before, gregorianDay(2026, 3, 10)), (std::vector<std::string>{"Trip", "Weekly"}));
    const auto kept = cache.parse(file, *fileStamp(file));
    ASSERT_TRUE(kept);
    {
        std::lock_guard walking(kept->walking);
        ASSERT_TRUE(kept->events.has_value());
        ASSERT_EQ(kept->parsed.calendars.size(), 1u);
        EXPECT_EQ(icalcomponent_count_components(kept->parsed.calendars[0], ICAL_VEVENT_COMPONENT), 1);
    }
    // Read again unchanged, from what was kept.
    EXPECT_EQ(indexed(), before);

    writeCalendarAt(file, calendarWith("20260312T080000Z"), std::chrono::minutes(1));
    const EventDayIndex after = indexed();
    EXPECT_TRUE(titlesOn(after, gregorianDay(2026, 3, 2)).empty());
    EXPECT_EQ(titlesOn(after, gregorianDay(2026, 3, 12)), (std::vector<std::string>{"Trip", "Meeting"}));
    EXPECT_EQ(titlesOn(after, gregorianDay(2026, 3, 3)), (std::vector<std::string>{"Weekly"}));
}

// Events filed for one zone are filed again for another: floating and all-day times follow the zone read in.
TEST_F(CalendarStoreTest, EventsFiledForOneZoneAreFiledAgainForAnother)
{
    TempDir folder;
    const fs::path file = folder / "c.ics";
    writeCalendar(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:f\r\nSUMMARY:F\r\n"
                        "DTSTART:20260302T080000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    calendarfiles::ParseCache cache = settledCache();
    const CalendarStore fileStore({folder / "none", {folder.path()}}, preferences, &cache);
    const auto calendars = fileStore.calendars();
    for (int round = 0; round < 2; ++round) {
        const auto inTehran = fileStore.events(utcAt(2026, 3, 1), utcAt(2026, 3, 4), calendars, tehran);
        ASSERT_EQ(inTehran.size(), 1u);
        EXPECT_EQ(inTehran[0].start, tehranAt(2026, 3, 2, 8));
        const auto inNewYork = fileStore.events(utcAt(2026, 3, 1), utcAt(2026, 3, 4), calendars, newYork);
        ASSERT_EQ(inNewYork.size(), 1u);
        EXPECT_EQ(inNewYork[0].start, wallAt(2026, 3, 2, 8, 0, 0, std::chrono::minutes(-300)));
    }
    // The last zone's filing is the one kept.
    const auto kept = cache.parse(file, *fileStamp(file));
    ASSERT_TRUE(kept);
    std::lock_guard walking(kept->walking);
    ASSERT_TRUE(kept->events.has_value());
    EXPECT_EQ(kept->events->floatingZone(), newYork);
}

// A calendar kept for decades: all-day yearly series whose first dates spread over 1950-2019, then a
// to-do, the first series' occurrence of 2026 moved to 31 December, and events of an hour one a day
// from 1 June 2025 at 09:00 in the file's own zone (+03:30), behind `zones` VTIMEZONEs.
struct Decades {
    int series = 0;
    int singles = 0;
    int zones = 1;
    int seriesNotes = 0; // lines a calendar program adds to every series

    static std::string digits(std::chrono::year_month_day day)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        return text;
    }

    std::chrono::year_month_day firstOf(int i) const
    {
        using namespace std::chrono;
        return {year(1950 + 69 * i / std::max(1, series - 1)), month(1 + i % 12), day(1 + (i * 7) % 28)};
    }

    static std::chrono::year_month_day dayOf(int j)
    {
        using namespace std::chrono;
        return year_month_day{sys_days{year(2025) / June / 1} + days(j)};
    }

    std::string text() const
    {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (int z = 0; z < zones; ++z)
            text += "BEGIN:VTIMEZONE\r\nTZID:Zone-" + std::to_string(z)
                    + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0330\r\nTZOFFSETTO:+0330\r\n"
                      "END:STANDARD\r\nEND:VTIMEZONE\r\n";
        for (int i = 0; i < series; ++i) {
            const std::string n = std::to_string(i);
            text += "BEGIN:VEVENT\r\nUID:s" + n + "\r\nSUMMARY:S" + n + "\r\nDTSTART;VALUE=DATE:" + digits(firstOf(i))
                    + "\r\nRRULE:FREQ=YEARLY\r\n";
            for (int note = 0; note < seriesNotes; ++note) text += "X-NOTE:" + std::to_string(note) + "\r\n";
            text += "END:VEVENT\r\n";
        }
        text += "BEGIN:VTODO\r\nUID:todo\r\nSUMMARY:To do\r\nEND:VTODO\r\n";
        const auto first = firstOf(0);
        text += "BEGIN:VEVENT\r\nUID:s0\r\nSUMMARY:Moved\r\nRECURRENCE-ID;VALUE=DATE:"
                + digits({std::chrono::year(2026), first.month(), first.day()})
                + "\r\nDTSTART;VALUE=DATE:20261231\r\nEND:VEVENT\r\n";
        for (int j = 0; j < singles; ++j)
            text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(j) + "\r\nSUMMARY:E" + std::to_string(j)
                    + "\r\nDTSTART;TZID=Zone-" + std::to_string(zones - 1) + ":" + digits(dayOf(j))
                    + "T090000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
        return text + "END:VCALENDAR\r\n";
    }

    // What a read of [from, through] in UTC shows, by start and title.
    std::vector<Seen> shown(Date from, Date through) const
    {
        using namespace std::chrono;
        std::vector<Seen> found;
        const auto add = [&](Seen one) {
            if (one.start <= through && one.end >= from) found.push_back(std::move(one));
        };
        for (int i = 0; i < series; ++i) {
            const auto first = firstOf(i);
            for (int y = static_cast<int>(first.year()); y <= 2030; ++y) {
                const Date start(sys_days{year(y) / first.month() / first.day()});
                if (i == 0 && y == 2026)
                    add({"Moved", utcAt(2026, 12, 31), utcAt(2027, 1, 1), start});
                else
                    add({"S" + std::to_string(i), start, start + days(1), start});
            }
        }
        for (int j = 0; j < singles; ++j) {
            const auto day = dayOf(j);
            const Date start = wallAt(static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                                      static_cast<unsigned>(day.day()), 9, 0, 0, minutes(210));
            add({"E" + std::to_string(j), start, start + hours(1), start});
        }
        return ordered(std::move(found));
    }

    static std::vector<Seen> ordered(std::vector<Seen> events)
    {
        std::sort(events.begin(), events.end(),
                  [](const Seen& a, const Seen& b) { return std::tie(a.start, a.title) < std::tie(b.start, b.title); });
        return events;
    }
};

const Date start2026 = utcAt(2026, 1, 1);
const Date end2026 = utcAt(2026, 12, 31, 23, 59, 59);

std::vector<Seen> filedIn2026(const calendarexpansion::FileEvents& events)
{
    calendarexpansion::ReadLimits limits;
    std::vector<CalendarEvent> found;
    std::set<std::string> cutShort;
    events.collect("c", start2026, end2026, limits, found, cutShort);
    EXPECT_TRUE(cutShort.empty());
    return Decades::ordered(seen(found));
}

std::optional<calendarfiles::ParsedFile> parsed(const fs::path& file)
{
    calendarexpansion::ReadLimits limits;
    return calendarfiles::parseFile(file, limits);
}

int countOf(icalcomponent* calendar, icalcomponent_kind kind)
{
    return icalcomponent_count_components(calendar, kind);
}

// Every event is filed and only the series stay in the tree, walked from there; the filed ones leave
// it, or are emptied where they stand behind many zones, and the zones serve the events timed in them.
TEST(CalendarFileEvents, EveryEventIsFiledAndTheTreeKeepsWhatTheWalksNeed)
{
    for (const int zones : {1, 40}) {
        SCOPED_TRACE(zones);
        const Decades decades{240, 400, zones};
        TempDir folder;
        writeCalendar(folder / "c.ics", decades.text());
        auto file = parsed(folder / "c.ics");
        ASSERT_TRUE(file && file->complete);
        icalcomponent* calendar = file->calendars.at(0);

        calendarexpansion::ReadLimits limits;
        const calendarexpansion::FileEvents events(file->calendars, TimeZoneID::utc(), limits);
        ASSERT_TRUE(events.complete());
        EXPECT_EQ(filedIn2026(events), decades.shown(start2026, end2026));

        EXPECT_EQ(countOf(calendar, ICAL_VTIMEZONE_COMPONENT), zones);
        EXPECT_EQ(countOf(calendar, ICAL_VTODO_COMPONENT), 1);
        int series = 0, emptied = 0, held = 0;
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY))
                ++series;
            else if (icalcomponent_count_properties(event, ICAL_ANY_PROPERTY) == 0)
                ++emptied;
            else
                ++held;
        }
        EXPECT_EQ(series, decades.series);
        EXPECT_EQ(held, 0);
        if (zones == 1) {
            EXPECT_EQ(emptied, 0);
        }
        // The series are walked from the tree as filing left it, read after read.
        EXPECT_EQ(filedIn2026(events), decades.shown(start2026, end2026));
    }
}

// A filing whose work runs out, or that a stop ends, stops where it stands: before every event was read
// it leaves the tree whole for the next read to file; after, every event is filed and only the freeing
// of the filed ones from the tree is left undone, part of it at some points.
TEST(CalendarFileEvents, AFilingCutShortAnywhereLeavesTheTreeWholeOrEveryEventFiled)
{
    const Decades decades{240, 400, 1};
    TempDir folder;
    writeCalendar(folder / "c.ics", decades.text());
    const auto expected = decades.shown(start2026, end2026);
    const std::int64_t whole = [&] {
        auto file = parsed(folder / "c.ics");
        calendarexpansion::ReadLimits limits;
        const calendarexpansion::FileEvents events(file->calendars, TimeZoneID::utc(), limits);
        return calendarexpansion::stepsPerRead - limits.left();
    }();

    bool freedInPart = false;
    for (int part = 0; part <= 16; ++part) {
        SCOPED_TRACE(part);
        auto file = parsed(folder / "c.ics");
        icalcomponent* calendar = file->calendars.at(0);
        const int before = countOf(calendar, ICAL_VEVENT_COMPONENT);
        calendarexpansion::ReadLimits limits({}, whole * part / 16);
        const calendarexpansion::FileEvents events(file->calendars, TimeZoneID::utc(), limits);
        const int left = countOf(calendar, ICAL_VEVENT_COMPONENT);
        if (!events.complete()) {
            EXPECT_EQ(left, before);
            calendarexpansion::ReadLimits again;
            EXPECT_EQ(filedIn2026(calendarexpansion::FileEvents(file->calendars, TimeZoneID::utc(), again)), expected);
            continue;
        }
        EXPECT_EQ(filedIn2026(events), expected);
        freedInPart = freedInPart || (left > decades.series && left < before);
    }
    EXPECT_TRUE(freedInPart);

    std::stop_source stop;
    stop.request_stop();
    auto file = parsed(folder / "c.ics");
    const int before = countOf(file->calendars.at(0), ICAL_VEVENT_COMPONENT);
    calendarexpansion::ReadLimits stopped(stop.get_token());
    EXPECT_FALSE(calendarexpansion::FileEvents(file->calendars, TimeZoneID::utc(), stopped).complete());
    EXPECT_EQ(countOf(file->calendars.at(0), ICAL_VEVENT_COMPONENT), before);
}

// A stopped read files nothing of a parse the process keeps, and leaves it whole for the next read.
TEST_F(CalendarStoreTest, AReadStoppedAtItsFilingLeavesTheKeptParseWhole)
{
    TempDir folder;
    const fs::path file = folder / "c.ics";
    const Decades decades{40, 60, 1};
    writeCalendar(file, decades.text());
    calendarfiles::ParseCache cache = settledCache();
    const CalendarStore fileStore({folder / "none", {folder.path()}}, preferences, &cache);
    // Listing the calendars parsed the short file whole and kept it.
    const auto calendars = fileStore.calendars();
    const auto kept = cache.parse(file, *fileStamp(file));
    ASSERT_TRUE(kept);
    const int events = countOf(kept->parsed.calendars.at(0), ICAL_VEVENT_COMPONENT);

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = fileStore.read(start2026, end2026, calendars, TimeZoneID::utc(), stop.get_token());
    EXPECT_TRUE(stopped.events.empty());
    EXPECT_EQ(stopped.cutShort, std::vector<std::string>{calendars.at(0).identifier});
    {
        std::lock_guard walking(kept->walking);
        EXPECT_FALSE(kept->events.has_value());
        EXPECT_EQ(countOf(kept->parsed.calendars.at(0), ICAL_VEVENT_COMPONENT), events);
    }

    const auto read = fileStore.read(start2026, end2026, calendars, TimeZoneID::utc());
    EXPECT_TRUE(read.cutShort.empty());
    EXPECT_EQ(Decades::ordered(seen(read.events)), decades.shown(start2026, end2026));
}

// A file read whole is kept once filed, however many lines its series keep in the tree (here some
// 72,000), and read again without a parse.
TEST_F(CalendarStoreTest, ALargeFileReadWholeIsKeptAndReadAgainWithoutAParse)
{
    TempDir folder;
    const fs::path file = folder / "c.ics";
    const Decades decades{2'000, 2'000, 1, 31};
    writeCalendar(file, decades.text());
    calendarfiles::ParseCache cache = settledCache();
    const CalendarStore fileStore({folder / "none", {folder.path()}}, preferences, &cache);
    const auto calendars = fileStore.calendars();
    const Date from = utcAt(2026, 3, 1), through = utcAt(2026, 3, 31, 23, 59, 59);

    const auto first = fileStore.read(from, through, calendars, TimeZoneID::utc());
    EXPECT_TRUE(first.cutShort.empty());
    EXPECT_EQ(Decades::ordered(seen(first.events)), decades.shown(from, through));
    const auto kept = cache.parse(file, *fileStamp(file));
    ASSERT_TRUE(kept);
    {
        std::lock_guard walking(kept->walking);
        ASSERT_TRUE(kept->events.has_value());
    }

    const auto again = fileStore.read(from, through, calendars, TimeZoneID::utc());
    EXPECT_EQ(cache.parse(file, *fileStamp(file)), kept);
    EXPECT_EQ(again.events, first.events);
}

// One event whose DESCRIPTION is folded over `bytes` bytes.
std::string foldedOver(std::size_t bytes)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260302T100000Z\r\n"
                       "DESCRIPTION:";
    while (text.size() < bytes) text += " folded" + std::string(64, 'x') + "\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A line folded over megabytes is cut where the lines left run out, where a stop is asked for, or where
// it is longer than any line may be, without anything of it parsed.
TEST(CalendarFileParse, ALongFoldedLineEndsWhereTheLinesAStopOrItsLengthEndIt)
{
    TempDir folder;
    writeCalendar(folder / "long.ics", foldedOver(4u << 20));
    writeCalendar(folder / "short.ics", foldedOver(512u << 10));
    const auto parse = [&](const char* name, calendarexpansion::ReadLimits limits) {
        return calendarfiles::parseFile(folder / name, limits);
    };

    const struct {
        const char* file;
        std::int64_t lines;
    } cuts[] = {{"long.ics", calendarexpansion::linesPerRead}, {"short.ics", 1000}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.file);
        const auto cut = parse(c.file, calendarexpansion::ReadLimits({}, calendarexpansion::stepsPerRead, c.lines));
        ASSERT_TRUE(cut.has_value());
        EXPECT_FALSE(cut->complete);
        EXPECT_EQ(cut->lines, 5); // the lines before the long one
        EXPECT_EQ(icalcomponent_count_components(cut->calendars.at(0), ICAL_VEVENT_COMPONENT), 0);
    }

    std::stop_source stop;
    stop.request_stop();
    const auto none = parse("short.ics", calendarexpansion::ReadLimits(stop.get_token()));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->complete);
    EXPECT_TRUE(none->calendars.empty());

    const auto whole = parse("short.ics", calendarexpansion::ReadLimits());
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->complete);
    EXPECT_EQ(icalcomponent_count_components(whole->calendars.at(0), ICAL_VEVENT_COMPONENT), 1);
}

} // namespace
} // namespace tirak
