#include "TirakApp/state/AppState.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono;

// The three hooks append to one shared vector, so a test can compare their order as well as
// whether they ran.
class AppStateTest : public ::testing::Test, public testing::AppStateFixture {
protected:
    // Records the bring-forward hooks in the order they run.
    void recordHooks(AppState& app)
    {
        app.dismissMenu = [this] { hooks.push_back("dismiss"); };
        app.showWindow = [this] { hooks.push_back("show"); };
        app.activateApplication = [this] { hooks.push_back("activate"); };
    }
    std::vector<std::string> hooks;
};

// Builds a Solar Hijri day. The optional is dereferenced unchecked, so pass only dates that exist.
CivilDay day(int year, int month, int dayOfMonth) { return *CivilDay::validated(year, month, dayOfMonth); }

TEST_F(AppStateTest, StartsOnTodayWithoutALanguage)
{
    AppState& app = make();
    EXPECT_FALSE(app.fa());
    EXPECT_TRUE(app.language().isEmpty());
    // With no language chosen the panel has a height of its own, 315, not the calendar tab's 668.
    // It becomes 668 once a language is set.
    EXPECT_EQ(app.menuPanelHeight(), 315);
    EXPECT_EQ(app.today(), day(1403, 12, 30));
    EXPECT_EQ(app.calendarNavigation().selectedDay, day(1403, 12, 30));
    EXPECT_EQ(app.calendarNavigation().visibleMonth, day(1403, 12, 1));
    EXPECT_EQ(app.screen(), Destination::calendar);
    EXPECT_EQ(app.menuTab(), MenuTab::calendar);
    EXPECT_TRUE(app.error().isEmpty());
}

TEST_F(AppStateTest, PanelHeightFollowsTabAndIsCappedBySize)
{
    // The language has to be stored before make(), so that the state starts with one and the panel
    // uses the tab heights.
    preferences->set("language", "en");
    AppState& app = make();
    EXPECT_EQ(app.menuPanelHeight(), 668);
    std::vector<int> heights;
    QObject::connect(&app, &AppState::menuPanelHeightChanged, [&](int height) { heights.push_back(height); });
    app.setMenuTab(MenuTab::note);
    app.setMenuPanelSize(QSize(520, 250));
    EXPECT_EQ(app.menuPanelHeight(), 250);
    app.setMenuTab(MenuTab::prices); // still capped: no change to announce
    // The note tab asks for 300, then the 250 limit lowers it. Prices asks for 420 but stays at
    // 250, so no third signal is sent.
    EXPECT_EQ(heights, (std::vector<int>{300, 250}));
}

TEST_F(AppStateTest, SettingTheSameLanguageTwiceWritesAndReloadsOnce)
{
    AppState& app = make();
    int changes = 0;
    QObject::connect(&app, &AppState::languageChanged, [&] { ++changes; });
    app.setLanguage("fa");
    // The second call brings no new value, so the signal count and the list of widget calls below
    // must both stay at one.
    app.setLanguage("fa");
    EXPECT_TRUE(app.fa());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(preferences->string("language"), "fa");
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));
    EXPECT_EQ(app.menuPanelHeight(), 668);
}

TEST_F(AppStateTest, LinksMoveBetweenPagesAndBringTheWindowForward)
{
    AppState& app = make();
    recordHooks(app);
    app.open("LOMARIN://board");
    EXPECT_EQ(app.screen(), Destination::board);
    EXPECT_EQ(hooks, (std::vector<std::string>{"dismiss", "show", "activate"}));

    // "Board" matches no host, yet the scheme is accepted, so the link still counts and falls back
    // to the calendar.
    app.open("lomarin://Board"); // the host is compared as written
    EXPECT_EQ(app.screen(), Destination::calendar);

    app.open("tirak://new-task");
    // The same link is opened twice because focusNew counts requests: a repeat while the board is
    // already showing must still be noticeable.
    app.open("tirak://new-task");
    EXPECT_EQ(app.screen(), Destination::board);
    EXPECT_EQ(app.focusNew(), 2);

    app.open("lomarin://prices/btc");
    EXPECT_EQ(app.screen(), Destination::prices);
    EXPECT_EQ(app.selectedInstrument(), MarketInstrument::fromID("BTC"));
    // A prices link without an instrument clears the earlier selection; it does not keep BTC.
    app.open("lomarin://prices");
    EXPECT_EQ(app.selectedInstrument(), std::nullopt);

    hooks.clear();
    // Both links are refused, the first for its scheme and the second for being longer than 2048
    // characters. A refused link must neither run a hook nor leave the prices page.
    app.open("https://board");
    app.open("lomarin://date/" + QString(3000, QLatin1Char('1')));
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(app.screen(), Destination::prices);
}

TEST_F(AppStateTest, DateLinkSelectsTheDayOnlyWhenItExists)
{
    AppState& app = make();
    app.navigate(Destination::board, false);
    app.open("tirak://date/2025-03-21");
    EXPECT_EQ(app.screen(), Destination::calendar);
    EXPECT_EQ(app.calendarNavigation().selectedDay, day(1404, 1, 1));
    EXPECT_EQ(app.calendarNavigation().visibleMonth, day(1404, 1, 1));
    // The personal calendars now index the month on show.
    EXPECT_EQ(app.calendars().anchor().month(), 1);

    const CalendarNavigation before = app.calendarNavigation();
    // Each link has a date that cannot be read: a day that does not exist, two parts, a sign, four
    // parts, and a year of eleven digits. All still have the host "date", so the page changes
    // while the selection stays.
    for (const char* link : {"lomarin://date/2025-02-30", "lomarin://date/2025-03", "lomarin://date/+2025-03-21",
                             "lomarin://date/2025-03-21-7", "lomarin://date/99999999999-01-01"}) {
        // Going back to the board each time makes the check for the calendar page prove that this
        // link moved it, not the one before.
        app.navigate(Destination::board, false);
        app.open(link);
        EXPECT_EQ(app.screen(), Destination::calendar) << link;
        EXPECT_TRUE(app.calendarNavigation() == before) << link;
    }
}

TEST_F(AppStateTest, NoLinkWritesAnything)
{
    AppState& app = make();
    // Taken after make(), so anything written while the state is built does not count. The
    // preference file may not exist yet, in which case it is compared as empty text.
    const std::string stored = std::filesystem::exists(preferences->file()) ? testing::readFile(preferences->file()) : "";
    for (const char* link : {"lomarin://", "lomarin://board", "lomarin://new-task", "lomarin://prices/USD",
                             "lomarin://date/2025-03-21", "tirak://settings"})
        app.open(link);
    EXPECT_TRUE(widgets->calls.empty());
    EXPECT_TRUE(board->tasks().empty());
    EXPECT_EQ(std::filesystem::exists(preferences->file()) ? testing::readFile(preferences->file()) : "", stored);
}

TEST_F(AppStateTest, FavouriteToggleStoresTheListAndReloadsThePriceKinds)
{
    AppState& app = make();
    const auto doge = *MarketInstrument::fromID("DOGE");
    app.toggleFavorite(doge);
    // A newly chosen favourite goes to the end of the list, and its id is stored at the same
    // place.
    EXPECT_EQ(app.marketFavorites().items.back(), doge);
    EXPECT_EQ(preferences->stringList(MarketFavorites::preferenceKey)->back(), "DOGE");
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{std::string(TirakWidgetKind::prices),
                                                        std::string(TirakWidgetKind::combined),
                                                        std::string(TirakWidgetKind::priceRows)}));
}

TEST_F(AppStateTest, FavouriteToggleWithTheLegacyWidgetsAlsoReloadsTheClocks)
{
    AppState& app = make(false, true);
    app.toggleFavorite(*MarketInstrument::fromID("USD"));
    // An assertion, not an expectation, because the lines below index calls 3 and 4 and must not
    // run on a shorter list.
    ASSERT_EQ(widgets->calls.size(), 5u);
    EXPECT_EQ(widgets->calls[3], TirakWidgetKind::digitalClockPrices);
    EXPECT_EQ(widgets->calls[4], TirakWidgetKind::analogClockPrices);
}

TEST_F(AppStateTest, FailedTaskReadKeepsTheListAndShowsTheFailure)
{
    AppState& app = make();
    // The task is written through a separate store on the same file, so the state learns of it
    // only by the reload that follows.
    TaskStore(folder / "tasks.sqlite").add("Buy bread", TaskColumn::todo, {});
    app.reloadTasks();
    ASSERT_EQ(app.tasks().size(), 1u);
    // From here the board's reads fail. The list must keep its one task, since an emptied list
    // would look as if the tasks were gone.
    board->failure = "disk I/O error";
    app.reloadTasks();
    EXPECT_EQ(app.tasks().size(), 1u);
    EXPECT_EQ(app.error(), "disk I/O error");
}

TEST_F(AppStateTest, DayChangeMovesASelectionOnTodayAndItsMonth)
{
    AppState& app = make();
    int todayChanges = 0;
    QObject::connect(&app, &AppState::todayChanged, [&] { ++todayChanges; });
    // The clock has not moved yet, so this check must not announce anything.
    app.checkDay();
    EXPECT_EQ(todayChanges, 0);
    // The clock starts at 23:30 on 30 Esfand 1403, so one hour crosses both a day and a year. The
    // selection was on the old today and therefore moves with it.
    clock->advance(hours(1)); // 00:30 on 1 Farvardin 1404 in Tehran
    app.checkDay();
    EXPECT_EQ(todayChanges, 1);
    EXPECT_EQ(app.today(), day(1404, 1, 1));
    EXPECT_EQ(app.calendarNavigation().selectedDay, day(1404, 1, 1));
    EXPECT_EQ(app.calendarNavigation().visibleMonth, day(1404, 1, 1));
    EXPECT_EQ(app.calendars().anchor().year(), 1404);

    // A selection elsewhere stays where it is.
    CalendarNavigation elsewhere(day(1404, 1, 10));
    app.setCalendarNavigation(elsewhere);
    // Today moves from 1 to 2 Farvardin, while the selection on the 10th was not on today and must
    // not follow.
    clock->advance(hours(24));
    app.checkDay();
    EXPECT_EQ(app.today(), day(1404, 1, 2));
    EXPECT_EQ(app.calendarNavigation().selectedDay, day(1404, 1, 10));
}

TEST_F(AppStateTest, BrokenBoardRaisesItsFailureOnceAcrossChangeNotices)
{
    // Without a running bus no change notice could arrive, so the test is skipped rather than
    // failed.
    if (!bus.started()) GTEST_SKIP() << bus.error();
    AppState& app = make(true);
    ASSERT_TRUE(app.followsTaskChanges());
    const int readsAtStart = board->reads;

    board->failure = "database disk image is malformed";
    TaskChangeSignal::post();
    // Each step waits for the read count to pass its own mark, so the failure is not changed
    // before the read it is meant for has happened.
    ASSERT_TRUE(testing::processEventsUntil([&] { return board->reads > readsAtStart; }));
    EXPECT_EQ(app.error(), "database disk image is malformed");
    // Cleared by hand so that a second raise of the same failure would show up below.
    app.clearError();

    TaskChangeSignal::post();
    ASSERT_TRUE(testing::processEventsUntil([&] { return board->reads > readsAtStart + 1; }));
    EXPECT_TRUE(app.error().isEmpty()) << "the same failure was raised again";

    // Mended, then broken again: that is news.
    board->failure.reset();
    TaskChangeSignal::post();
    // This successful read has to take place before the board breaks again; without it the next
    // failure would count as the old one and stay silent.
    ASSERT_TRUE(testing::processEventsUntil([&] { return board->reads > readsAtStart + 2; }));
    board->failure = "database disk image is malformed";
    TaskChangeSignal::post();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !app.error().isEmpty(); }));
}

} // namespace
} // namespace tirak
