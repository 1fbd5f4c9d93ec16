// Reading and watching the calendar files.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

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

} // namespace
} // namespace tirak
