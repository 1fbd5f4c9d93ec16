// The events of a calendar file are read once per change of the file and
// filed by their start; reads of any window ask what was filed.

#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreCache.h"

#include <gtest/gtest.h>

#include <chrono>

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
