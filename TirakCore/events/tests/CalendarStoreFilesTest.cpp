// Reading and watching the calendar files.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreFiles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <stop_token>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST_F(CalendarStoreTest, ListsEveryParsableFileInAFixedOrder)
{
    const auto calendars = store.calendars();
    // The broken file in the added folder is no calendar; the rest come
    // evolution first, then korganizer, then the added folders.
    EXPECT_EQ(titles(calendars), (std::vector<std::string>{"Work", "personal", "Family"}));
    EXPECT_EQ(calendars[0].file, home.data() / "evolution/calendar/work/calendar.ics");
    EXPECT_EQ(calendars[0].color, rgb(0xFF2968));  // X-APPLE-CALENDAR-COLOR
    EXPECT_EQ(calendars[2].color, rgb(0x40E0D0));  // COLOR:turquoise

    const std::regex uuidShape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& calendar : calendars)
        EXPECT_TRUE(std::regex_match(calendar.identifier, uuidShape)) << calendar.identifier;
    EXPECT_NE(calendars[0].identifier, calendars[1].identifier);

    // Another store over the same files, as in the other program, agrees on identities and colours.
    Preferences otherPreferences(settings / "other.json");
    EXPECT_EQ(CalendarStore(home.folders(), otherPreferences).calendars(), calendars);
}

TEST_F(CalendarStoreTest, TitlesFallBackToTheFolderOrFileName)
{
    const std::string bare = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
    writeCalendar(home.data() / "evolution/calendar/1718.42@host/calendar.ics", bare);
    writeCalendar(home.data() / "korganizer/Birthdays.ICS", bare);
    const auto found = titles(store.calendars());
    EXPECT_NE(std::find(found.begin(), found.end(), "1718.42@host"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "Birthdays"), found.end());
}

TEST_F(CalendarStoreTest, ColoursComeFromTheFileOrFromThePalette)
{
    const struct {
        const char* property;
        std::optional<std::uint32_t> rgb;
    } cases[] = {
        {"COLOR:#1A2B3C", 0x1A2B3C},
        {"COLOR:#abc", 0xAABBCC},
        {"COLOR:DarkOliveGreen", 0x556B2F},
        {"X-APPLE-CALENDAR-COLOR:#1A2B3CFF", 0x1A2B3C},
        {"COLOR:no-such-colour", std::nullopt},
        {"X-APPLE-CALENDAR-COLOR:#12", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        testing::TempDir folder;
        writeCalendar(folder / "c.ics", std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + c.property +
                                                 "\r\nEND:VCALENDAR\r\n");
        const auto calendars = CalendarStore({folder / "none", {folder.path()}}, preferences).calendars();
        ASSERT_EQ(calendars.size(), 1u);
        if (c.rgb) {
            EXPECT_EQ(calendars[0].color, rgb(*c.rgb));
        } else {
            // A palette colour, the same for the same file every time.
            const auto again = CalendarStore({folder / "none", {folder.path()}}, preferences).calendars();
            EXPECT_EQ(calendars[0].color, again[0].color);
            EXPECT_NE(calendars[0].color, CalendarColor{});
        }
    }
}

TEST_F(CalendarStoreTest, AFileThatBreaksOrDisappearsIsSkipped)
{
    const auto calendars = store.calendars();
    ASSERT_EQ(calendars.size(), 3u);
    // The broken file is asked for as if it were a calendar, and one file goes away.
    auto asked = calendars;
    asked.push_back({"broken", "broken", {}, home.added() / "broken.ics"});
    fs::remove(calendars[1].file);
    const auto events = store.events(utcAt(2026, 3, 1), utcAt(2026, 4, 30), asked, tehran);
    std::set<std::string> from;
    for (const auto& event : events) from.insert(event.calendarIdentifier);
    EXPECT_EQ(from, (std::set<std::string>{calendars[0].identifier, calendars[2].identifier}));
    EXPECT_EQ(titles(store.calendars()), (std::vector<std::string>{"Work", "Family"}));
}

// Waits for the store's change callbacks; the bound only keeps a broken watch from hanging the run.
class ChangeCounter {
public:
    void changed()
    {
        std::lock_guard lock(mutex_);
        ++count_;
        wake_.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int count_ = 0;
};

TEST_F(CalendarStoreTest, SignalsWhenACalendarFileOrFolderChanges)
{
    testing::TempDir empty;
    const CalendarStore::Folders folders{empty / "data", {empty / "added"}};
    CalendarStore watched(folders, preferences);
    ChangeCounter counter;
    const auto token = watched.subscribe([&] { counter.changed(); });

    // Neither folder exists yet: creating the evolution tree with a calendar is seen.
    CalendarHome::install("work.ics", folders.dataHome / "evolution/calendar/work/calendar.ics");
    ASSERT_TRUE(counter.waitFor(1));
    // A file in a folder that was created after the watch began.
    CalendarHome::install("family.ics", folders.added[0] / "deep/family.ics");
    ASSERT_TRUE(counter.waitFor(2));
    // A calendar replaced by rename, as editors save.
    const fs::path saved = folders.dataHome / "evolution/calendar/work/calendar.ics";
    writeCalendar(saved.parent_path() / ".calendar.ics.tmp", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    fs::rename(saved.parent_path() / ".calendar.ics.tmp", saved);
    ASSERT_TRUE(counter.waitFor(3));
    fs::remove(folders.added[0] / "deep/family.ics");
    ASSERT_TRUE(counter.waitFor(4));
    watched.unsubscribe(token);
}

TEST_F(CalendarStoreTest, ChosenFilesAndFoldersAreCalendarsAndWatchedAtOnce)
{
    testing::TempDir elsewhere;
    const fs::path single = elsewhere / "mine/single.ics";
    CalendarHome::install("work.ics", single);
    CalendarHome::install("family.ics", elsewhere / "shared/deep/family.ics");
    const CalendarStore::Folders folders{elsewhere / "data", {}};
    CalendarStore chosen(folders, preferences);
    ChangeCounter counter;
    const auto token = chosen.subscribe([&] { counter.changed(); });
    ASSERT_TRUE(chosen.calendars().empty());

    // A relative path is no choice; the same file twice is one calendar.
    ASSERT_TRUE(chosen.addSources({single, "relative/x.ics", elsewhere / "shared", elsewhere / "mine/../mine/single.ics"}));
    EXPECT_EQ(chosen.chosenSources(), (std::vector<fs::path>{single, elsewhere / "shared"}));
    EXPECT_EQ(titles(chosen.calendars()), (std::vector<std::string>{"Work", "Family"}));
    ASSERT_TRUE(counter.waitFor(1));

    // The other program sees the choice, and a calendar dropped later into a chosen folder is seen.
    Preferences otherPreferences(preferences.file());
    EXPECT_EQ(CalendarStore(folders, otherPreferences).calendars().size(), 2u);
    CalendarHome::install("work.ics", elsewhere / "shared/new/work.ics");
    ASSERT_TRUE(counter.waitFor(2));
    EXPECT_EQ(chosen.calendars().size(), 3u);
    chosen.unsubscribe(token);
}

// The UIDs of each VCALENDAR's events.
std::vector<std::vector<std::string>> eventUIDs(const calendarfiles::ParsedFile& parsed)
{
    std::vector<std::vector<std::string>> found;
    for (icalcomponent* calendar : parsed.calendars) {
        auto& uids = found.emplace_back();
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            uids.emplace_back(icalcomponent_get_uid(event));
    }
    return found;
}

// A parse that runs out of lines keeps the components it read whole and none it was inside.
TEST(CalendarFileParse, ACutShortParseKeepsWhatItReadWhole)
{
    testing::TempDir folder;
    writeCalendar(folder / "c.ics",
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"                                           // lines 1-2
                  "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T100000Z\r\n"                      // 3-5
                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n" // 6-10
                  "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260302T100000Z\r\n"                      // 11-13
                  "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"                          // 14-16
                  "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"); // 17-21
    using UIDs = std::vector<std::vector<std::string>>;
    const struct {
        int lines;
        UIDs uids;
    } cases[] = {
        {0, {}},
        {2, {{}}},
        {7, {{}}},         // inside the alarm of "a"
        {10, {{"a"}}},
        {13, {{"a"}}},     // "b" without its rule is not "b"
        {16, {{"a", "b"}}},
        {19, {{"a", "b"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        calendarexpansion::ReadLimits limits({}, calendarexpansion::stepsPerRead, c.lines);
        const auto parsed = calendarfiles::parseFile(folder / "c.ics", limits);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_FALSE(parsed->complete);
        EXPECT_EQ(parsed->lines, c.lines);
        EXPECT_EQ(eventUIDs(*parsed), c.uids);
        EXPECT_FALSE(limits.spent()); // the walk still has its steps
    }

    calendarexpansion::ReadLimits enough;
    const auto whole = calendarfiles::parseFile(folder / "c.ics", enough);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->complete);
    EXPECT_EQ(eventUIDs(*whole), (UIDs{{"a", "b"}, {"c"}}));

    // A stop ends the parse, and the read.
    std::stop_source stop;
    stop.request_stop();
    calendarexpansion::ReadLimits stopped(stop.get_token());
    const auto none = calendarfiles::parseFile(folder / "c.ics", stopped);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->complete);
    EXPECT_TRUE(none->calendars.empty());
    EXPECT_TRUE(stopped.spent());
}

// A file longer than a read parses is a calendar, read up to there and named cut short.
TEST_F(CalendarStoreTest, AFileLongerThanAReadParsesIsReadUpToThereAndNamedCutShort)
{
    testing::TempDir folder;
    // Enough one-line-apart events of 2025 to pass the lines of a read, between two of March 2026.
    const auto event = [](const std::string& uid, const std::string& start) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART:" + start
               + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    };
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Long\r\n" + event("first", "20260302T100000Z");
    for (int i = 0; i < calendarexpansion::linesPerRead / 6 + 10; ++i) text += event("old", "20250302T100000Z");
    text += event("last", "20260303T100000Z") + "END:VCALENDAR\r\n";
    writeCalendar(folder / "long.ics", text);
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto calendars = caseStore.calendars();
    ASSERT_EQ(titles(calendars), std::vector<std::string>{"Long"});

    const auto read = caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 31), calendars, tehran);
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].title, "first");
    EXPECT_EQ(read.cutShort, std::vector<std::string>{calendars[0].identifier});

    // A stop ends the listing too.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(caseStore.calendars(stop.get_token()).empty());
}

} // namespace
} // namespace tirak
