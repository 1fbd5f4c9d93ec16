/*
 * Checks when the calendar and board widgets get a new entry, when they ask to be reloaded and
 * what data they read. Each test sets the clock and contents of a fake world, builds a
 * TirakProvider over it and inspects the timeline, entry or preview that comes back. The fake
 * world counts event reads, so a test can tell data that was not read from data that was read and
 * dropped. Times are written in UTC, while the days follow the world's zone, Tehran unless a test
 * names another.
 */
#include "TirakWidgets/testing/WidgetTestWorld.h"
#include "TirakWidgets/timelines/CalendarBoardTimeline.h"

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using testing::TestWorld;
using testing::utc;
using DataKind = TirakProvider::DataKind;

std::vector<Date> dates(const EntryTimeline<TirakEntry>& timeline)
{
    std::vector<Date> result;
    for (const auto& entry : timeline.entries) result.push_back(entry.when);
    return result;
}

WidgetAppearanceIntent configured(WidgetBackgroundStyle background)
{
    WidgetAppearanceIntent intent;
    intent.background = background;
    return intent;
}

BoardTask task(const char* title, TaskColumn column)
{
    BoardTask card;
    card.id = Uuid::random();
    card.title = title;
    card.column = column;
    return card;
}

// Every timeline here starts now and ends at local midnight; the cases differ in the scene changes
// between the two and in the reload date. The medium calendar reloads after 30 minutes, at 07:00.
// For the large one at 20:20 that would be 20:50, so midnight at 20:30 comes first. The small
// calendar and the board wait for midnight. The illustrated case starts one second before a scene
// change; its changes fall on three-hour marks in UTC, not in local time.
TEST(CalendarBoardTimeline, EntriesAndReloadDates)
{
    // Tehran is 3:30 ahead of UTC: its midnight is 20:30 UTC.
    const struct {
        const char* name;
        DataKind kind;
        WidgetFamily family;
        const char* now;
        WidgetBackgroundStyle background;
        std::vector<const char*> entries;
        const char* reload;
    } cases[] = {
        {"small calendar", DataKind::calendar, WidgetFamily::systemSmall, "2026-05-12T06:30:00",
         WidgetBackgroundStyle::simple, {"2026-05-12T06:30:00", "2026-05-12T20:30:00"}, "2026-05-12T20:30:00"},
        {"medium calendar at 10:00", DataKind::calendar, WidgetFamily::systemMedium, "2026-05-12T06:30:00",
         WidgetBackgroundStyle::simple, {"2026-05-12T06:30:00", "2026-05-12T20:30:00"}, "2026-05-12T07:00:00"},
        {"large calendar at 23:50", DataKind::calendar, WidgetFamily::systemLarge, "2026-05-12T20:20:00",
         WidgetBackgroundStyle::simple, {"2026-05-12T20:20:00", "2026-05-12T20:30:00"}, "2026-05-12T20:30:00"},
        {"board", DataKind::board, WidgetFamily::systemMedium, "2026-05-12T06:30:00", WidgetBackgroundStyle::simple,
         {"2026-05-12T06:30:00", "2026-05-12T20:30:00"}, "2026-05-12T20:30:00"},
        {"illustrated", DataKind::board, WidgetFamily::systemLarge, "2026-05-12T08:59:59",
         WidgetBackgroundStyle::illustrated,
         {"2026-05-12T08:59:59", "2026-05-12T09:00:00", "2026-05-12T12:00:00", "2026-05-12T15:00:00",
          "2026-05-12T18:00:00", "2026-05-12T20:30:00"},
         "2026-05-12T20:30:00"},
    };
    for (const auto& c : cases) {
        TestWorld world;
        world.setNow(utc(c.now));
        const auto timeline = TirakProvider(c.kind, world.world).timeline(c.family, configured(c.background));
        std::vector<Date> expected;
        for (const char* entry : c.entries) expected.push_back(utc(entry));
        EXPECT_EQ(dates(timeline), expected) << c.name;
        EXPECT_EQ(timeline.reloadAfter, utc(c.reload)) << c.name;
        // The midnight entry must already belong to the next day, or the widget would go on
        // showing yesterday's date after midnight.
        EXPECT_EQ(timeline.entries.back().day, timeline.entries.front().day.addingDays(1)) << c.name;
    }
}

// In UTC the next scene change after 22:00 is 00:00, which is also the day's end. The two moments
// must merge into one entry.
TEST(CalendarBoardTimeline, SceneChangeAtMidnightAddsNoCopy)
{
    TestWorld world("UTC");
    world.setNow(utc("2026-05-12T22:00:00"));
    const auto timeline =
        TirakProvider(DataKind::calendar, world.world).timeline(WidgetFamily::systemSmall, configured(WidgetBackgroundStyle::illustrated));
    EXPECT_EQ(dates(timeline), (std::vector<Date>{utc("2026-05-12T22:00:00"), utc("2026-05-13T00:00:00")}));
}

// The six entries are now, the four scene changes from 09:00 to 18:00 UTC, and midnight. With
// simple widgets there is no artwork to change, so just now and midnight remain.
TEST(CalendarBoardTimeline, FollowingTheAppAsksForSceneCopiesOnlyWithoutSimpleWidgets)
{
    for (const bool simple : {false, true}) {
        TestWorld world;
        world.setNow(utc("2026-05-12T08:59:59"));
        world.defaults().set("appearance.simpleWidgets", simple);
        const auto timeline = TirakProvider(DataKind::board, world.world)
                                  .timeline(WidgetFamily::systemMedium, configured(WidgetBackgroundStyle::followApp));
        EXPECT_EQ(timeline.entries.size(), simple ? 2u : 6u) << simple;
    }
}

TEST(CalendarBoardTimeline, SmallCalendarReadsNothingAndLargerOnesReadEventsAndTasks)
{
    TestWorld world;
    world.setNow(utc("2026-05-12T06:30:00"));
    world.tasks = {task("Write", TaskColumn::todo)};
    // From 12:00 to 13:00 in Tehran, so it falls on the entry's local day.
    world.events = {SharedEvent("e", "Lunch", utc("2026-05-12T08:30:00"), utc("2026-05-12T09:30:00"), false, "177C70",
                                std::nullopt, TimeZoneID{"Asia/Tehran"})};
    const TirakProvider calendar(DataKind::calendar, world.world);
    const auto small = calendar.entry(world.clock->now(), WidgetFamily::systemSmall, {});
    EXPECT_TRUE(small.events.empty());
    EXPECT_TRUE(small.cards.empty());
    // Empty events alone could also mean that they were read and then dropped; the counter rules
    // that out.
    EXPECT_EQ(world.eventReads, 0);
    const auto medium = calendar.entry(world.clock->now(), WidgetFamily::systemMedium, {});
    ASSERT_EQ(medium.events.size(), 1u);
    EXPECT_EQ(medium.cards.size(), 1u);
    const auto board = TirakProvider(DataKind::board, world.world).entry(world.clock->now(), WidgetFamily::systemMedium, {});
    EXPECT_TRUE(board.events.empty());
    EXPECT_EQ(board.cards.size(), 1u);
}

// The fake board does hold a task, but reading it fails. The flag is what lets a face tell this
// from a board with no tasks, since `cards` is empty in both.
TEST(CalendarBoardTimeline, BoardThatCannotBeReadIsFlaggedNotEmpty)
{
    TestWorld world;
    world.tasks = {task("Write", TaskColumn::todo)};
    world.tasksFail = true;
    const auto entry = TirakProvider(DataKind::board, world.world).entry(world.clock->now(), WidgetFamily::systemLarge, {});
    EXPECT_TRUE(entry.taskReadFailed);
    EXPECT_TRUE(entry.cards.empty());
}

TEST(CalendarBoardTimeline, PreviewShowsTheSampleWithTheConfiguredLook)
{
    TestWorld world;
    world.setNow(utc("2026-05-12T06:00:00"));
    // Must not turn up in the preview, which shows sample cards in place of the user's own.
    world.tasks = {task("Private", TaskColumn::todo)};
    WidgetAppearanceIntent intent;
    intent.appearance = WidgetAppearance::dark;
    intent.background = WidgetBackgroundStyle::simple;
    const auto preview = TirakProvider(DataKind::board, world.world).snapshot(true, WidgetFamily::systemLarge, intent);
    EXPECT_EQ(preview.appearance, WidgetAppearance::dark);
    EXPECT_EQ(preview.background, WidgetBackgroundStyle::simple);
    ASSERT_EQ(preview.cards.size(), 3u);
    EXPECT_EQ(preview.cards[0].title, "Prepare weekly report");
    ASSERT_EQ(preview.events.size(), 1u);
    EXPECT_EQ(preview.events[0].title, "Design review");
    EXPECT_EQ(preview.events[0].start, utc("2026-05-12T06:30:00")); // 10:00 in Tehran
    EXPECT_EQ(world.eventReads, 0);

    // The sample's texts follow the stored language at the time it is built, so the change shows
    // in the next placeholder.
    world.defaults().set("language", "fa");
    const auto persian = TirakProvider(DataKind::calendar, world.world).placeholder();
    EXPECT_TRUE(persian.persian);
    // The escape is a zero-width non-joiner, part of the correct Persian spelling; without it the
    // comparison fails.
    EXPECT_EQ(persian.cards[0].title, "آماده\u200cکردن گزارش هفتگی");
    EXPECT_EQ(persian.instrument.id(), "USDT");
}

} // namespace
} // namespace tirak::widgets
