// The items of a day's agenda, event colours and the done toggle's target.

#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/tests/CalendarFixtures.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::allDayEvent;
using testing::day;
using testing::task;

// The agenda is filtered by day and not by state: event b and the task "elsewhere" fall on 3
// Ordibehesht and drop out, while an open and a finished task of 2 Ordibehesht both stay, in the
// order they were passed in.
TEST(DayAgenda, ADayWithAHolidayAnInternationalOccasionAnEventAndADueTask)
{
    testing::TempDir folder;
    const CalendarOccasions occasions = testing::sampleOccasions(folder);
    const CivilDay earthDay = day(1405, 2, 2); // 22 April 2026
    // The index spans 29 Farvardin to 9 Khordad, so both events lie inside it; b is missing from
    // the agenda because of its day, not because of the range.
    const EventDayIndex index({allDayEvent("a", earthDay), allDayEvent("b", day(1405, 2, 3))}, day(1405, 1, 29),
                              day(1405, 3, 9), TimeZoneID::utc());
    const std::vector<BoardTask> tasks{task("open", TaskColumn::todo, earthDay), task("elsewhere", TaskColumn::todo, day(1405, 2, 3)),
                                       task("finished", TaskColumn::done, earthDay)};

    const DayAgenda agenda = DayAgenda::of(earthDay, tasks, &index, occasions);
    // The sizes are asserted before an element is read, so a wrong count ends the test instead of
    // indexing past the end.
    ASSERT_EQ(agenda.holidays.size(), 1u);
    EXPECT_EQ(agenda.holidays[0].englishTitle, "Test Day");
    ASSERT_EQ(agenda.occasions.size(), 2u);
    EXPECT_EQ(agenda.occasions[0].persianTitle, "بزرگداشت نمونه");
    EXPECT_EQ(agenda.occasions[0].title(false), "بزرگداشت نمونه") << "no English title: the Persian one";
    EXPECT_TRUE(agenda.occasions[1].isInternational);
    EXPECT_EQ(agenda.occasions[1].englishTitle, "Earth Day");
    ASSERT_EQ(agenda.events.size(), 1u);
    EXPECT_EQ(agenda.events[0].id, "a");
    ASSERT_EQ(agenda.tasks.size(), 2u);
    EXPECT_EQ(agenda.tasks[0].title, "open");
    EXPECT_EQ(agenda.tasks[1].title, "finished") << "done tasks are listed too";
    EXPECT_FALSE(agenda.empty());
}

// A null index is accepted and yields no events. The sample occasions have nothing on 5
// Ordibehesht and no tasks are passed, so the whole agenda comes out empty.
TEST(DayAgenda, NoIndexMeansNoEvents)
{
    testing::TempDir folder;
    const CalendarOccasions occasions = testing::sampleOccasions(folder);
    const DayAgenda agenda = DayAgenda::of(day(1405, 2, 5), {}, nullptr, occasions);
    EXPECT_TRUE(agenda.empty());
}

TEST(DayAgenda, EventColours)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // The text is read as a signed hex number that must end up between 0 and FFFFFF. "-0" is
    // therefore 0 while "-1" is refused, "1000000" is one above the top, and twenty F digits would
    // not fit in 64 bits. A sign without digits, a "#" or a leading blank is refused too.
    for (const Case& c : {Case{"34773C", 0x34773C}, Case{"ffffff", 0xFFFFFF}, Case{"+0A0B0C", 0x0A0B0C},
                          Case{"-0", 0}, Case{"-1", std::nullopt}, Case{"", std::nullopt}, Case{"+", std::nullopt},
                          Case{"34G73C", std::nullopt}, Case{"1000000", std::nullopt},
                          Case{"FFFFFFFF", std::nullopt}, Case{"FFFFFFFFFFFFFFFFFFFF", std::nullopt},
                          Case{"#34773C", std::nullopt}, Case{" 34773C", std::nullopt}})
        EXPECT_EQ(eventColorValue(c.text), c.value) << c.text;

    // Both functions agree on a readable colour and differ only in the fallback: one fixed colour
    // for the page, a pair of colours for the panel.
    EXPECT_EQ(pageEventColor("223344"), TirakPalette::fixed(0x223344));
    EXPECT_EQ(pageEventColor("xyz"), TirakPalette::fixed(0x397981));
    EXPECT_EQ(panelEventColor("xyz"), (AdaptiveColor{0x346F5A, 0x78CCAC}));
    EXPECT_EQ(panelEventColor("223344"), TirakPalette::fixed(0x223344));
}

TEST(DayAgenda, DoneToggleTargets)
{
    EXPECT_EQ(toggledColumn(TaskColumn::todo), TaskColumn::done);
    EXPECT_EQ(toggledColumn(TaskColumn::inProgress), TaskColumn::done);
    EXPECT_EQ(toggledColumn(TaskColumn::done), TaskColumn::todo);
}

TEST(DayAgenda, OnlyWebSourcesOpen)
{
    EXPECT_TRUE(isOpenableSource("https://www.un.org/en/observances/earth-day"));
    EXPECT_TRUE(isOpenableSource("HTTP://example.org/page"));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "lomarin://board", "", "https://",
                                "ftp://example.org/x", "/relative/path"})
        EXPECT_FALSE(isOpenableSource(refused)) << refused;
}

} // namespace
} // namespace tirak
