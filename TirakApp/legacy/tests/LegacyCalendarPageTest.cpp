/*
 * Checks the calendar page against a clock fixed at 23 Azar 1405. The tests click its buttons or
 * set AppState's calendar navigation, then read both the navigation and the page. That navigation
 * holds two separate values, the visible month and the selected day, and most checks concern how
 * they move together or apart. The last test goes through the events block, whose results arrive
 * later, so it waits for them.
 */
#include "TirakApp/legacy/LegacyCalendarPage.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakCore/calendar/CalendarOccasions.h"

#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

CivilDay civil(int year, int month, int day) { return *CivilDay::validated(year, month, day); }

class LegacyCalendarPageTest : public ::testing::Test, public testing::LegacyFixture {
protected:
    // Navigates after opening, since the window builds pages only for a chosen language. The page
    // returned lives until the window is reset or shows another one.
    LegacyCalendarPage& page(const char* language)
    {
        open(language);
        state->navigate(Destination::calendar, false);
        auto* shown = window->findChild<LegacyCalendarPage*>();
        EXPECT_TRUE(shown);
        return *shown;
    }
    // The fixture's today, 23 Azar 1405.
    const CivilDay today = civil(1405, 9, 23);
};

// What the page must read on the fixture's today in one language, digits included.
struct LanguageCase {
    const char* language;
    const char* month;
    const char* saturday;
    const char* firstDay;
    const char* agenda;
    const char* connect;
};

TEST_F(LegacyCalendarPageTest, MonthTextsDigitsAndDirectionByLanguage)
{
    const LanguageCase cases[] = {
        {"en", "Azar 1405", "Saturday", "30", "Monday, 23 Azar (December 14)", "Connect Calendars"},
        {"fa", "آذر ۱۴۰۵", "شنبه", "۳۰", "دوشنبه ۲۳ آذر برابر با ۱۴ دسامبر", "اتصال به تقویم\u200cها"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language);
        LegacyCalendarPage& shown = page(c.language);
        EXPECT_EQ(shown.monthTitle()->text(), QString::fromUtf8(c.month));
        EXPECT_EQ(shown.weekdayHeadings()[0]->text(), QString::fromUtf8(c.saturday));
        // The grid opens with the last days of Aban.
        EXPECT_EQ(shown.dayButtons()[0]->text(), QString::fromUtf8(c.firstDay));
        ASSERT_TRUE(shown.selectedDayBlock()->isVisibleTo(&shown));
        EXPECT_EQ(shown.selectedDayLabel()->text(), QString::fromUtf8(c.agenda));
        ASSERT_TRUE(shown.events()->connectButton());
        EXPECT_EQ(shown.events()->connectButton()->text(), QString::fromUtf8(c.connect));

        // Saturday's column stands at the reading start: right in Persian.
        const QPoint saturday = shown.dayButtons()[0]->mapTo(&shown, QPoint(0, 0));
        const QPoint friday = shown.dayButtons()[6]->mapTo(&shown, QPoint(0, 0));
        if (std::string_view(c.language) == "fa")
            EXPECT_GT(saturday.x(), friday.x());
        else
            EXPECT_LT(saturday.x(), friday.x());
        // The window goes first because its destructor still writes to the state, clearing
        // showWindow. The next pass then opens both afresh.
        window.reset();
        state.reset();
    }
}

TEST_F(LegacyCalendarPageTest, PagingHidesAndRestoresTheSelectedDay)
{
    LegacyCalendarPage& shown = page("en");
    // Paging moves the visible month alone. Dey starts on a Tuesday, so its grid opens with 28
    // Azar and the selected 23 Azar has no cell to be marked in.
    QTest::mouseClick(shown.nextButton(), Qt::LeftButton);
    EXPECT_EQ(state->calendarNavigation().visibleMonth, civil(1405, 10, 1));
    EXPECT_EQ(state->calendarNavigation().selectedDay, today);
    EXPECT_EQ(shown.monthTitle()->text(), "Dey 1405");
    EXPECT_FALSE(shown.selectedDayBlock()->isVisibleTo(&shown));
    for (const QPushButton* day : shown.dayButtons())
        EXPECT_NE(day->property("ink").toInt(), int(LegacyCalendarPage::DayInk::accent))
            << "23 Azar is not among Dey's grid days";

    // The selection was kept all along, so its block returns with its month and no new click on
    // the day.
    QTest::mouseClick(shown.previousButton(), Qt::LeftButton);
    EXPECT_EQ(state->calendarNavigation().visibleMonth, civil(1405, 9, 1));
    EXPECT_TRUE(shown.selectedDayBlock()->isVisibleTo(&shown));
}

TEST_F(LegacyCalendarPageTest, GreyedDayOfTheNextMonthTurnsThePage)
{
    LegacyCalendarPage& shown = page("en");
    const std::vector<CivilDay> grid = civil(1405, 9, 1).monthGrid();
    // The last of the 42 cells. Cell 0 is 30 Aban and cell 31 is 1 Dey, which makes cell 41 11
    // Dey.
    const int last = 41;
    ASSERT_EQ(grid[last].month(), 10) << "the grid's last week runs into Dey";
    EXPECT_EQ(shown.dayButtons()[last]->property("ink").toInt(), int(LegacyCalendarPage::DayInk::secondary));
    QTest::mouseClick(shown.dayButtons()[last], Qt::LeftButton);
    EXPECT_EQ(state->calendarNavigation().selectedDay, grid[last]);
    EXPECT_EQ(state->calendarNavigation().visibleMonth, civil(1405, 10, 1));
    EXPECT_TRUE(shown.selectedDayBlock()->isVisibleTo(&shown));

    // After the page turns, the same day stands in another cell: Dey's grid starts on 28 Azar, so
    // 11 Dey moves from cell 41 to cell 13. The mark has to follow the date, not the index, and
    // appear once.
    int accented = 0;
    for (int index = 0; index < 42; ++index)
        if (shown.dayButtons()[index]->property("ink").toInt() == int(LegacyCalendarPage::DayInk::accent)) {
            ++accented;
            EXPECT_EQ(civil(1405, 10, 1).monthGrid()[index], grid[last]);
        }
    EXPECT_EQ(accented, 1);

    // Today has to bring back both values, the day and its month, from a page where neither is
    // shown.
    QTest::mouseClick(shown.todayButton(), Qt::LeftButton);
    EXPECT_EQ(state->calendarNavigation().selectedDay, today);
    EXPECT_EQ(state->calendarNavigation().visibleMonth, civil(1405, 9, 1));
}

TEST_F(LegacyCalendarPageTest, OccasionsFallBackToPersianTitles)
{
    LegacyCalendarPage& shown = page("en");
    // 1 Farvardin 1405: the Nowruz holidays of the bundled table.
    CalendarNavigation navigation = state->calendarNavigation();
    // Both values are set: with another month visible, the selected day's block would be hidden.
    navigation.selectedDay = civil(1405, 1, 1);
    navigation.visibleMonth = civil(1405, 1, 1);
    state->setCalendarNavigation(navigation);
    QStringList expected;
    // Built from the same table that holds the occasions, with the Persian title where no English
    // one exists, so the test does not repeat the table's texts.
    for (const Occasion& occasion : CalendarOccasions::shared().on(civil(1405, 1, 1)))
        expected << QString::fromStdString(occasion.englishTitle.value_or(occasion.persianTitle));
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(shown.occasionTexts(), expected);
}

TEST_F(LegacyCalendarPageTest, ConnectingShowsTheDaysEvents)
{
    // The calendar and its event are in place before the page opens. The event starts at the
    // fixture's now, so it falls on the selected day.
    events->calendarList = {PersonalCalendar{"personal", "Personal", {}, folder / "personal.ics"}};
    events->events = {SharedEvent("e1", "Dentist", clock->now(), clock->now() + std::chrono::hours(1), false,
                                  "347760", std::string("personal"), TimeZoneID{"Asia/Tehran"})};
    LegacyCalendarPage& shown = page("en");
    ASSERT_TRUE(shown.events()->connectButton());
    QTest::mouseClick(shown.events()->connectButton(), Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    while (shown.events()->shownEvents().isEmpty() && timer.elapsed() < 10'000) QTest::qWait(10);
    // Runs after at most about ten seconds of waiting, whether or not events came; if none did,
    // the comparison with \"Dentist\" fails rather than the test hanging. Once connected, the
    // button must be gone.
    EXPECT_EQ(shown.events()->connectButton(), nullptr);
    EXPECT_EQ(shown.events()->shownEvents(), QStringList{"Dentist"});
}

} // namespace
} // namespace tirak
