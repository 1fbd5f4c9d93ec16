// The marks both month grids draw from, the range ends of the navigation and
// the arrow keys in both languages.

#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/CalendarKeys.h"
#include "TirakApp/calendar/CalendarPageLayout.h"
#include "TirakApp/calendar/DayMarks.h"
#include "TirakApp/calendar/tests/CalendarFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tirak {
namespace {

using testing::allDayEvent;
using testing::day;
using testing::task;

class DayMarksTest : public ::testing::Test {
protected:
    // The result is a reference into the vector passed in, so that vector must be kept in a
    // variable for as long as the marks are used.
    const DayMarks& cell(const std::vector<DayMarks>& cells, const CivilDay& which)
    {
        const auto it = std::find_if(cells.begin(), cells.end(), [&](const DayMarks& m) { return m.day == which; });
        EXPECT_NE(it, cells.end()) << which;
        return *it;
    }

    testing::TempDir folder;
    CalendarOccasions occasions = testing::sampleOccasions(folder);
};

TEST_F(DayMarksTest, FlagsOfChosenDays)
{
    // Ordibehesht 1405 starts on a Tuesday: the first row opens with 29 Farvardin.
    CalendarNavigation navigation(day(1405, 2, 20));
    // Today and the selection are two different days, so that the flags and backgrounds of the two
    // can be told apart.
    const CivilDay today = day(1405, 2, 22);
    // The first task shows that the column plays no part in marking a day; the second has no day
    // and so must not contribute one.
    const std::vector<BoardTask> tasks{task("done but due", TaskColumn::done, day(1405, 2, 5)),
                                       task("no day", TaskColumn::todo, std::nullopt)};
    // One event lies in the visible month and one on a greyed day before it, which shows that
    // events are looked up for the neighbouring days too.
    const EventDayIndex index({allDayEvent("a", day(1405, 2, 9)), allDayEvent("b", day(1405, 1, 30))},
                              day(1405, 1, 29), day(1405, 3, 9), TimeZoneID::utc());

    const auto cells = DayMarksModel::month(navigation, today, DayMarksModel::dueDays(tasks), &index, occasions);
    // Three days of Farvardin (29 to 31), the 31 days of Ordibehesht and 1 Khordad make 35 cells,
    // that is five full weeks.
    ASSERT_EQ(cells.size(), 35u);
    EXPECT_EQ(cells.front().day, day(1405, 1, 29));

    // A public holiday sets its own flag only: it counts neither as an occasion nor as something
    // personal.
    const DayMarks& holiday = cell(cells, day(1405, 2, 14));
    EXPECT_TRUE(holiday.holiday);
    EXPECT_FALSE(holiday.occasion);
    EXPECT_FALSE(holiday.personal());

    // The flags are independent of each other, so one day can carry a holiday and an occasion at
    // once.
    const DayMarks& both = cell(cells, day(1405, 2, 2)); // a holiday, an occasion and Earth Day
    EXPECT_TRUE(both.holiday);
    EXPECT_TRUE(both.occasion);

    const DayMarks& friday = cell(cells, day(1405, 2, 4));
    EXPECT_TRUE(friday.friday);
    EXPECT_FALSE(friday.holiday) << "a Friday is a holiday only when an occasion says so";
    EXPECT_EQ(dayNumberColor(friday), DayNumberColor::ink);

    const DayMarks& selected = cell(cells, day(1405, 2, 20));
    EXPECT_TRUE(selected.selected);
    EXPECT_TRUE(selected.occasion);
    EXPECT_FALSE(selected.today);

    const DayMarks& todayCell = cell(cells, today);
    EXPECT_TRUE(todayCell.today);
    EXPECT_FALSE(todayCell.selected);
    // The second argument says that the pointer is over the cell; today's ring still wins over the
    // hover background.
    EXPECT_EQ(pageBackground(todayCell, true), DayBackground::todayRing);

    EXPECT_TRUE(cell(cells, day(1405, 2, 5)).dueTask) << "a done task still marks its day";
    EXPECT_TRUE(cell(cells, day(1405, 2, 9)).events);
    // The personal mark is set by an event alone, without a due task.
    EXPECT_TRUE(cell(cells, day(1405, 2, 9)).personal());

    // A day of the previous month keeps its personal dot but is outside.
    const DayMarks& outside = cell(cells, day(1405, 1, 30));
    EXPECT_TRUE(outside.outside());
    EXPECT_TRUE(outside.personal());
    EXPECT_FALSE(outside.today);
    EXPECT_EQ(dayNumberColor(outside), DayNumberColor::muted);

    // The count runs over all 35 cells, so a second selected cell, for instance a greyed one,
    // would be noticed.
    const auto plain = std::count_if(cells.begin(), cells.end(), [](const DayMarks& m) { return m.selected; });
    EXPECT_EQ(plain, 1);
}

TEST_F(DayMarksTest, TodayAndSelectionOutsideTheMonthAreNotMarked)
{
    // Today in the first row, from the previous month; the selection in another month.
    CalendarNavigation navigation(day(1405, 1, 30));
    // Browsing turns the page to Ordibehesht and leaves the selection on 30 Farvardin. That day,
    // which is also today, is still a cell of the first row, but being outside the month it gets
    // neither flag.
    navigation.browseMonths(1);
    const auto cells = DayMarksModel::month(navigation, day(1405, 1, 30), {}, nullptr, occasions);
    for (const DayMarks& marks : cells) {
        EXPECT_FALSE(marks.selected) << marks.day;
        EXPECT_FALSE(marks.today) << marks.day;
        EXPECT_FALSE(marks.events) << "no index, no events";
    }
}

TEST_F(DayMarksTest, BothGridsColourANeighbourHolidayAndAFridayDateAlike)
{
    // 4 Ordibehesht 1405 is a Friday without an occasion; 2 Ordibehesht a holiday.
    struct Case {
        const char* what;
        DayMarks marks;
        DayNumberColor expected;
    };
    // The cases fix the order of precedence for the number's colour: a selection comes before a
    // holiday, a holiday before the grey of a neighbouring month, and grey before ink. Being a
    // Friday changes none of this.
    const Case cases[] = {
        {"a neighbouring month's holiday stays red", {.day = day(1405, 2, 2), .inMonth = false, .holiday = true},
         DayNumberColor::holiday},
        {"a selected holiday is white",
         {.day = day(1405, 2, 2), .inMonth = true, .selected = true, .today = true, .holiday = true},
         DayNumberColor::white},
        {"a Friday date is ink unless a holiday", {.day = day(1405, 2, 4), .inMonth = true, .friday = true},
         DayNumberColor::ink},
        {"a holiday Friday date is red", {.day = day(1405, 2, 4), .inMonth = true, .holiday = true, .friday = true},
         DayNumberColor::holiday},
        {"a neighbouring Friday is grey", {.day = day(1405, 3, 1), .inMonth = false, .friday = true},
         DayNumberColor::muted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayNumberColor(c.marks), c.expected) << c.what;

    // The day is selected, today and a holiday at once; the selection's fill is chosen over
    // today's ring, the reverse of what a mere hover does.
    DayMarks selectedHoliday{.day = day(1405, 2, 2), .inMonth = true, .selected = true, .today = true, .holiday = true};
    EXPECT_EQ(pageBackground(selectedHoliday, false), DayBackground::selection);
    DayMarks hovered{.day = day(1405, 2, 3), .inMonth = true};
    EXPECT_EQ(pageBackground(hovered, true), DayBackground::hover);
    EXPECT_EQ(pageBackground(hovered, false), DayBackground::none);
}

TEST(CalendarKeys, ArrowKeysFollowTheLanguage)
{
    // Starting on the first day of a year makes each backward step cross into 1404, whose Esfand
    // has 29 days: one day back is 29 Esfand and seven days back is 23 Esfand.
    const CalendarNavigation start(day(1405, 1, 1));
    struct Case {
        ArrowKey key;
        bool persian;
        CivilDay expected;
    };
    for (const Case& c : {Case{ArrowKey::left, true, day(1405, 1, 2)}, Case{ArrowKey::left, false, day(1404, 12, 29)},
                          Case{ArrowKey::right, true, day(1404, 12, 29)}, Case{ArrowKey::right, false, day(1405, 1, 2)},
                          Case{ArrowKey::up, true, day(1404, 12, 23)}, Case{ArrowKey::down, false, day(1405, 1, 8)}}) {
        // The move returns a new navigation and leaves the starting one untouched, so each case
        // begins from 1 Farvardin again.
        const auto moved = CalendarBounds::moving(start, *arrowStep(c.key, c.persian));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->selectedDay, c.expected);
        EXPECT_EQ(moved->visibleMonth, c.expected.monthStart()) << "the page turns with the selection";
    }
}

// While the selected day is out of sight, a move ignores its distance: from 20 Esfand with
// Farvardin 1406 showing, a step of 7 lands on 1 Farvardin. The selection is then visible, so the
// next step of 7 really counts and gives 8 Farvardin.
TEST(CalendarBounds, AHiddenSelectionJumpsToTheFirstOfTheVisibleMonth)
{
    CalendarNavigation navigation(day(1405, 12, 20));
    navigation.browseMonths(1);
    const auto moved = CalendarBounds::moving(navigation, 7);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->selectedDay, day(1406, 1, 1));
    EXPECT_EQ(CalendarBounds::moving(*moved, 7)->selectedDay, day(1406, 1, 8));
}

TEST(CalendarBounds, EveryShownGridLiesInsideTheCoreYears)
{
    for (const CivilDay& month : {CalendarBounds::firstMonth(), CalendarBounds::lastMonth()}) {
        EXPECT_EQ(month.day(), 1);
        // A grid also holds days of the neighbouring months, so at both ends of the range the
        // greyed cells have to be valid dates as well, not just the month itself.
        for (const CivilDay& d : month.monthGrid())
            EXPECT_TRUE(CivilDay::validated(d.year(), d.month(), d.day())) << d;
    }
    EXPECT_EQ(CalendarBounds::firstMonth().year(), 1);
    // The first month may be Farvardin or Ordibehesht of year 1, depending on whether Farvardin's
    // grid would need days before the calendar starts.
    EXPECT_LE(CalendarBounds::firstMonth().month(), 2);
    EXPECT_EQ(CalendarBounds::lastMonth(), day(9999, 11, 1)) << "Esfand 9999's grid reaches into year 10000";
}

TEST(CalendarBounds, MovesStopAtTheEnds)
{
    // This is 28 Bahman 9999. Bahman has 30 days, so a week further would be 5 Esfand, a month
    // that cannot be shown.
    CalendarNavigation last(CalendarBounds::lastMonth().addingDays(27));
    EXPECT_FALSE(CalendarBounds::steppingMonth(last, 1));
    EXPECT_TRUE(CalendarBounds::steppingMonth(last, -1));
    EXPECT_FALSE(CalendarBounds::moving(last, 7)) << "into Esfand 9999";
    EXPECT_FALSE(CalendarBounds::selecting(last, day(9999, 12, 3))) << "a greyed day past the end";

    CalendarNavigation first(CalendarBounds::firstMonth());
    EXPECT_FALSE(CalendarBounds::steppingMonth(first, -1));
    EXPECT_FALSE(CalendarBounds::moving(first, -1));
    // A step far beyond the start is refused outright, not shortened to the first month.
    EXPECT_FALSE(CalendarBounds::steppingMonth(first, -1200));
    const auto forward = CalendarBounds::steppingMonth(first, 1);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->selectedDay, first.selectedDay) << "a month step keeps the selection";
}

TEST(CalendarBounds, MonthStepsCrossYears)
{
    // The step carries over the year's end in both directions: Esfand 1405 goes to Farvardin 1406
    // and back. Only the visible month moves, and 29 Esfand stays selected.
    CalendarNavigation navigation(day(1405, 12, 29));
    const auto next = CalendarBounds::steppingMonth(navigation, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->visibleMonth, day(1406, 1, 1));
    EXPECT_EQ(next->selectedDay, day(1405, 12, 29));
    EXPECT_EQ(CalendarBounds::steppingMonth(*next, -1)->visibleMonth, day(1405, 12, 1));
}

TEST(CalendarPageLayout, MeasuresFollowTheWindow)
{
    // The wide layout begins at exactly 630; half a unit less already gives the narrow one.
    EXPECT_TRUE(CalendarPageLayout::wide(630));
    EXPECT_FALSE(CalendarPageLayout::wide(629.5));
    EXPECT_DOUBLE_EQ(CalendarPageLayout::weekHeight(740, 6), 77);
    EXPECT_DOUBLE_EQ(CalendarPageLayout::weekHeight(500, 5), 63);
    // A week never gets lower than 55: six weeks come out at 55 for a height of 400 and equally
    // for 100.
    EXPECT_DOUBLE_EQ(CalendarPageLayout::weekHeight(400, 6), 55);
    EXPECT_DOUBLE_EQ(CalendarPageLayout::weekHeight(100, 6), 55);
    // The side column grows with the window but more slowly: 160 more units of window add 25 to
    // it.
    EXPECT_DOUBLE_EQ(CalendarPageLayout::sideColumnWidth(640), 179);
    EXPECT_DOUBLE_EQ(CalendarPageLayout::sideColumnWidth(800), 204);
    EXPECT_DOUBLE_EQ(CalendarPageLayout::sideColumnWidth(1140), 250);
}

} // namespace
} // namespace tirak
