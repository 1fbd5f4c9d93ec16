/*
 * Runs a StatusController against an app state whose clock, zone and preferences the tests
 * control. The fixture switches system watching off and swaps the host's services for callbacks,
 * so tests deliver wake, day, sleep and activation notices by calling the controller themselves.
 * Effects that arrive through timers or queued events are awaited with qWaitFor, while those
 * expected at once are checked right after the call. The cases follow the date from the state into
 * the tray texts, and the panel from its preparation and placement to its closing at shutdown.
 */
#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/status/DayBoundary.h"
#include "TirakApp/status/StatusController.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/testing/JoinedThreads.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusError>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace tirak {
namespace {

using namespace std::chrono_literals;

// The views' QApplication comes before the state's fixture asks for an application.
struct ViewsApplication {
    ViewsApplication() { viewtesting::application(); }
};

// Bases are constructed in the order listed, so the QApplication exists by the time
// AppStateFixture is built. The tests set up the clock or withTrayItem first and then ask for the
// controller.
struct ControllerFixture : ViewsApplication, testing::AppStateFixture {
    ControllerFixture() : state(make()) {}

    // Builds the controller from the given options. The services set first are replaced whatever
    // the caller passed; makePanelContent and trayAnchor are filled in only where the caller left
    // them empty. A second call destroys the earlier controller, so references to it must not be
    // kept.
    StatusController& controller(StatusController::Options options = {})
    {
        options.trayItem = withTrayItem;
        options.watchSystem = false;
        options.applyColorMode = [] {};
        options.reportActivity = [this](bool active) { reports.push_back(active); };
        options.applicationPreferences = appPreferences;
        // Answers at once that the reload succeeded, which lets a build number be stored during
        // start().
        options.reloadAllWidgets = [](std::function<void(bool)> done) { done(true); };
        if (!options.makePanelContent) {
            options.makePanelContent = [](AppState& s) {
                return new PopoverShell(s, PopoverShell::Options{.campaignBanner = false});
            };
        }
        // Stands for an icon 24 pixels square at the top of the screen, near its middle. With a
        // real tray item it is left unset, so that the controller has to find the place itself.
        if (!options.trayAnchor && !withTrayItem) {
            options.trayAnchor = [] {
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                return QRect(screen.center().x(), screen.top(), 24, 24);
            };
        }
        made = std::make_unique<StatusController>(state, std::move(options));
        return *made;
    }

    // The controller holds the state and a callback that writes to reports, so it has to go while
    // both still exist.
    ~ControllerFixture() { made.reset(); }

    // A tray item of its own, which alone tells where it was clicked.
    bool withTrayItem = false;
    AppState& state;
    std::shared_ptr<Preferences> appPreferences = std::make_shared<Preferences>(folder / "app.json");
    std::vector<bool> reports;
    std::unique_ptr<StatusController> made;
};

// Takes year, month and day of the Persian calendar. The result is dereferenced unchecked, so pass
// only dates that exist, such as 30 Esfand in the leap year 1403.
CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d)
{
    return *CivilDay::validated(y, m, d);
}

// The fixture's clock stands at 23:30 on 30 Esfand 1403 in Tehran.
TEST(StatusController, DateRollsOverAfterEachSystemNotice)
{
    // Each case first changes the clock or zone silently and then gives the notice that should
    // make the controller look again. From 23:30 on 30 Esfand, one hour leads to 00:30 on 1
    // Farvardin, 48 hours to 23:30 on 2 Farvardin, and 31 minutes to 00:01 on 1 Farvardin.
    struct Case {
        const char* name;
        std::function<void(ControllerFixture&)> change;
        std::function<void(StatusController&)> notice;
        CivilDay expected;
    };
    const Case cases[] = {
        {"wake after midnight", [](ControllerFixture& f) { f.clock->advance(1h); },
         [](StatusController& c) { c.wakeNotice(); }, day(1404, 1, 1)},
        {"clock set forward", [](ControllerFixture& f) { f.clock->advance(48h); },
         [](StatusController& c) { c.dayNotice(false); }, day(1404, 1, 2)},
        // 20:00 UTC is 23:30 in Tehran but 13:00 the same day in Denver, and
        // 09:00 the next morning in Auckland.
        {"zone moved east", [](ControllerFixture& f) { f.clock->setZone(TimeZoneID{"Pacific/Auckland"}); },
         [](StatusController& c) { c.dayNotice(false); }, day(1404, 1, 1)},
        {"activation", [](ControllerFixture& f) { f.clock->advance(31min); },
         [](StatusController& c) { c.dayNotice(true); }, day(1404, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case puts the clock and zone back to their starting point.
        ControllerFixture f;
        StatusController& controller = f.controller();
        controller.start();
        ASSERT_EQ(f.state.today(), day(1403, 12, 30));
        ASSERT_TRUE(f.state.language().isEmpty());
        EXPECT_TRUE(controller.title().title.startsWith(QStringLiteral("پنجشنبه ۳۰ اسفند ۱۴۰۳")))
            << controller.title().title.toStdString();

        c.change(f);
        c.notice(controller);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.state.today() == c.expected; }, 1000));
        // No language has been chosen, so the expected text is the Persian form of the date.
        EXPECT_EQ(controller.title().title, StatusTitle::dateText(c.expected, true));
        // Aimed at the end of the new day in the zone now in force.
        EXPECT_EQ(controller.dayBoundary().boundary(), c.expected.interval(f.clock->zone()).end);
    }
}

TEST(StatusController, TimerRollsTheDateOverAtMidnightOfTheZone)
{
    for (const char* zone : {"Asia/Tehran", "America/Denver"}) {
        SCOPED_TRACE(zone);
        ControllerFixture f;
        f.clock->setZone(TimeZoneID{zone});
        const CivilDay before = CivilDay::from(f.clock->now(), f.clock->zone());
        const Date midnight = before.interval(f.clock->zone()).end;
        // Leaves 300 ms to go, so the real timer fires within the test. The zone has just changed
        // too, and checkDay brings the state to the day that zone is in before the controller
        // starts.
        f.clock->setNow(midnight - 300ms);
        f.state.checkDay();
        StatusController& controller = f.controller();
        controller.start();
        ASSERT_TRUE(controller.dayBoundary().isArmed());
        ASSERT_EQ(controller.dayBoundary().boundary(), midnight);
        // The fixture's clock does not run with real time. It is moved past midnight before the
        // armed timer fires, so that the check made then finds a new day.
        f.clock->setNow(midnight + 1ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.state.today() != before; }, 1000));
        // Midnight itself already counts as the new day: the end of one day's interval is the
        // first instant of the next.
        EXPECT_EQ(f.state.today(), CivilDay::from(midnight, f.clock->zone()));
    }
}

TEST(StatusController, TrayTextsFollowTheLanguage)
{
    ControllerFixture f;
    StatusController& controller = f.controller();
    controller.start();
    // Before the choice: Persian date, English name.
    EXPECT_EQ(controller.title().toolTip.left(8), QStringLiteral("Lomarin!"));

    f.state.setLanguage(QStringLiteral("en"));
    // The texts follow a language change through the event loop, so the new title is awaited
    // rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.title().title.startsWith(u"Thursday"); }, 1000));
    EXPECT_EQ(controller.title().title, QStringLiteral("Thursday 30 Esfand 1403"));
    EXPECT_EQ(controller.title().toolTip, QStringLiteral("Lomarin! \u00b7 March 20, 2025"));

    f.state.setLanguage(QStringLiteral("fa"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.title().title.startsWith(u"پنجشنبه"); }, 1000));
    EXPECT_EQ(controller.title().accessibleName, QStringLiteral("لومارین! \u00b7 پنجشنبه ۳۰ اسفند ۱۴۰۳"));
    EXPECT_TRUE(controller.title().toolTip.startsWith(QStringLiteral("لومارین! \u00b7 ")));
}

TEST(StatusController, HourlyMovesRotateThenTheDateReturns)
{
    ControllerFixture f;
    StatusController::Options options;
    // Short enough to watch both moves pass and the date come back within the waits below.
    options.moveShownFor = 40ms;
    StatusController& controller = f.controller(options);
    controller.start();
    f.state.setLanguage(QStringLiteral("en"));
    // Lets the language change reach the title before moves are shown on top of it.
    QTest::qWait(1);

    const StatusPriceChange btc(HourlyPriceMove{CryptoAsset::btc, Decimal(2)});
    const StatusPriceChange eth(HourlyPriceMove{CryptoAsset::eth, Decimal(-3)});
    std::vector<QString> seen;
    // The first move has to be in place when the call returns; the later ones come by timer in the
    // order of the list.
    controller.showHourlyMoves({btc, eth});
    ASSERT_TRUE(controller.activeMove());
    EXPECT_EQ(*controller.activeMove(), btc);
    // During a move the tooltip begins with the date, which the title has given up for the time
    // being, and ends with what the figure means.
    EXPECT_TRUE(controller.title().toolTip.endsWith(QStringLiteral(" \u00b7 One-hour change")));
    EXPECT_TRUE(controller.title().toolTip.startsWith(QStringLiteral("Thursday 30 Esfand 1403 \u00b7 ")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.activeMove() == eth; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.activeMove(); }, 2000));
    EXPECT_EQ(controller.title().title, QStringLiteral("Thursday 30 Esfand 1403"));

    // A new list starts over at once; sleep ends the rotation and shows the date.
    controller.showHourlyMoves({btc, eth});
    // Given while btc is still showing: eth must appear right away instead of waiting for btc's
    // turn to end.
    controller.showHourlyMoves({eth});
    EXPECT_EQ(controller.activeMove(), eth);
    controller.sleepNotice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.activeMove(); }, 1000));
    EXPECT_FALSE(controller.isRotating());
    // An empty list is valid input and leaves the date in place.
    controller.showHourlyMoves({});
    EXPECT_FALSE(controller.activeMove());
}

// Width depends on where the icon sits: 520 in the middle of a 1440 screen, 440 when the icon is
// 100 from the edge, and 388 on a screen 400 wide, which is 12 less than its width. Height is 668
// where 875 is free; with less room it is 6 short of what there is, so 400 gives 394 and 475 gives
// 469.
TEST(StatusController, PanelLimits)
{
    struct Case {
        QRect anchor;
        QRect visible;
        QSize expected;
    };
    // A top bar 25 high over a 1440 x 900 screen.
    const QRect screen(0, 25, 1440, 875);
    const Case cases[] = {
        {QRect(1339, 0, 2, 25), screen, {440, 668}},   // 100 from the right edge
        {QRect(719, 0, 2, 25), screen, {520, 668}},    // in the middle
        {QRect(99, 0, 2, 25), QRect(0, 25, 400, 875), {388, 668}},
        {QRect(719, 0, 2, 25), QRect(0, 25, 1440, 400), {520, 394}},
        // A bottom bar: the room is above the icon.
        {QRect(719, 875, 2, 25), QRect(0, 0, 1440, 875), {520, 668}},
        {QRect(719, 475, 2, 25), QRect(0, 0, 1440, 475), {520, 469}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.anchor.x()));
        EXPECT_EQ(StatusController::panelLimits(c.anchor, c.visible), c.expected);
    }
}

TEST(StatusController, ClickOpensThePanelWhichFollowsTheTabAndClickClosesIt)
{
    ControllerFixture f;
    StatusController& controller = f.controller();
    controller.start();
    f.state.setLanguage(QStringLiteral("en"));
    QTest::qWait(1);

    controller.toggle();
    StatusMenuPanel& panel = controller.menuPanel();
    ASSERT_TRUE(panel.isOpen());
    ASSERT_TRUE(qobject_cast<PopoverShell*>(panel.content()));
    // Kept from before the tab changes, to show that another tab alters the height but not the
    // width.
    const int width = f.state.menuPanelSize().width();
    EXPECT_EQ(panel.size(), QSize(width, f.state.menuPanelHeight()));

    f.state.setMenuTab(MenuTab::note);
    // The note tab wants 300, or less if the panel's own limit is lower: a limit of 668 gives 300,
    // one of 250 would give 250.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.height() == std::min(300, f.state.menuPanelSize().height()); },
                                1000));
    EXPECT_EQ(panel.width(), width);

    // A page asks to close the panel; the next click opens it again.
    f.state.dismissMenu();
    EXPECT_FALSE(panel.isOpen());
    // The controller must have noticed that the page closed the panel; otherwise this click would
    // count as a closing one and nothing would open.
    controller.toggle();
    EXPECT_TRUE(panel.isOpen());
    controller.toggle();
    EXPECT_FALSE(panel.isOpen());
}

// Counts its paints; stands for the panel's content, which has its size of its own.
class PaintCounter : public QWidget {
public:
    PaintCounter() { setFixedSize(240, 320); }
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++painted; }
};

TEST(StatusController, ContentMadeAheadIsDrawnOnceOffScreenAtTheSizeAnOpeningGivesIt)
{
    ControllerFixture f;
    StatusController::Options options;
    PaintCounter* content = nullptr;
    // The capture by reference hands the test a pointer to the widget once the controller has
    // asked for it; until then it stays null.
    options.makePanelContent = [&content](AppState&) { return content = new PaintCounter; };
    StatusController& controller = f.controller(options);
    controller.start();
    f.state.setLanguage(QStringLiteral("en"));
    // A size that the preparation must replace. If it were still there afterwards, the content
    // would have been laid out for the wrong place.
    f.state.setMenuPanelSize({200, 300});

    controller.preparePanel();
    ASSERT_NE(content, nullptr);
    // Painting happens although the panel is still closed, so the first opening does not have to
    // wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->painted > 0; }, 1000));
    EXPECT_FALSE(controller.menuPanel().isOpen());
    const QSize ahead = f.state.menuPanelSize();
    EXPECT_NE(ahead, QSize(200, 300)) << "sized for the tray item's place";

    controller.toggle();
    ASSERT_TRUE(controller.menuPanel().isOpen());
    // Equal sizes mean that the opening has no reason to lay the prepared content out again.
    EXPECT_EQ(f.state.menuPanelSize(), ahead);
}

TEST(StatusController, PanelMadeAheadLoadsItsDayPricesAndIsLaidOutWithThemBeforeItOpens)
{
    // Atomic because the fetch runs on the threads of loads while the test reads the count here.
    std::atomic<int> requests{0};
    ControllerFixture f;
    // Destroyed before the fixture and the counter, which joins the threads while both are still
    // alive.
    testing::JoinedThreads loads; // after what the loads touch
    CalendarMarketSummaryModel::Options prices;
    prices.runner = loads.runner();
    // Answers with the same price for each instrument asked for, so a row can appear for each of
    // them without a network.
    prices.fetch = [&requests](const CivilDay&, const std::vector<MarketInstrument>& items, std::stop_token) {
        ++requests;
        CalendarMarketPrices::Prices answer;
        for (const MarketInstrument& item : items)
            answer.emplace(item, CalendarMarketPrices::Value{Decimal(84'000), "IRT"});
        return answer;
    };
    // These options are shared beyond this test, so they are set before the panel's content is
    // made.
    DayPricesSlot::options() = prices;
    // Clears the shared options even when an assertion leaves the test early. Being declared after
    // loads, it runs first, so no runner of a destroyed object stays behind for later tests.
    struct Restore {
        ~Restore() { DayPricesSlot::options().reset(); }
    } restore;

    StatusController& controller = f.controller();
    controller.start();
    f.state.setLanguage(QStringLiteral("en"));
    // With no favourites there would be no row to look for, and front() below would be undefined.
    ASSERT_FALSE(f.state.marketFavorites().items.empty());
    controller.preparePanel();
    auto* summary = controller.menuPanel().content()->findChild<CalendarMarketSummaryView*>();
    ASSERT_NE(summary, nullptr);
    const QString first = QString::fromStdString(f.state.marketFavorites().items.front().id());
    // The row is found by its object name, which is the instrument's id; its presence shows that
    // the prices have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary->findChild<QWidget*>(first) != nullptr; }, 5000));
    // Their arrival laid the hidden panel out and drew it.
    QApplication::processEvents();
    EXPECT_FALSE(controller.menuPanel().isOpen());
    EXPECT_EQ(requests, 1);
    const auto* card = controller.menuPanel().content()->findChild<ScenicGlass*>();
    ASSERT_NE(card, nullptr);
    const QWidget* row = summary->findChild<QWidget*>(first);
    // Takes the row's position relative to the card rather than the screen, so moving the panel
    // does not count as a new layout.
    const auto placed = [&] { return std::pair(card->geometry(), QRect(row->mapTo(card, QPoint()), row->size())); };
    const auto ahead = placed();

    controller.toggle();
    ASSERT_TRUE(controller.menuPanel().isOpen());
    // The rows from the preparation stay visible while the second load runs, instead of giving way
    // to a loading state.
    EXPECT_FALSE(summary->model().state().loading) << "the rows show at once";
    QApplication::processEvents();
    EXPECT_EQ(placed(), ahead) << "the opening lays nothing out anew";
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 2; }, 5000)) << "and loads them afresh";
}

TEST(StatusController, CompatibilityModeClickBringsTheWindowForward)
{
    ControllerFixture f;
    StatusController::Options options;
    options.legacy = true;
    StatusController& controller = f.controller(options);
    controller.start();
    int shown = 0;
    // Set after start(), so the controller has to look the callback up at the time of the click
    // and not earlier.
    f.state.showWindow = [&] { ++shown; };
    controller.toggle();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(controller.menuPanel().isOpen());
}

// Changes of focus are reported only after they have settled, and as the state they ended in.
TEST(StatusController, ActivationSettlesBeforeItIsReported)
{
    ControllerFixture f;
    StatusController& controller = f.controller();
    controller.start();
    // Starting already reports the program as active; the counts below include this entry.
    ASSERT_EQ(f.reports, std::vector<bool>{true});
    const int readsBefore = f.board->reads;

    // Focus moving between our windows flips the state back and forth.
    for (bool active : {false, true, false, true, false})
        controller.activationChanged(active);
    // Five flips that end in false add a single report, taking the list from one entry to two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.reports.size() == 2; }, 2000));
    EXPECT_EQ(f.reports, (std::vector<bool>{true, false}));

    controller.activationChanged(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.reports.size() == 3; }, 2000));
    EXPECT_EQ(f.reports.back(), true);
    // Becoming active checks the day and reads the board again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.board->reads > readsBefore; }, 1000));
}

// The fixture's reload answers at once, so "42" is stored by the time start() returns. Shutdown
// has to finish its work before returning as well, since the checks after it do not run the event
// loop.
TEST(StatusController, NewBuildResetsWidgetsOnceAndShutdownStopsEverything)
{
    ControllerFixture f;
    StatusController::Options options;
    options.build = "42";
    StatusController& controller = f.controller(options);
    controller.start();
    EXPECT_EQ(f.appPreferences->string(WidgetResetAfterUpdate::key), "42");
    EXPECT_TRUE(controller.dayBoundary().isArmed());

    controller.toggle();
    ASSERT_TRUE(controller.menuPanel().isOpen());
    controller.shutdown();
    EXPECT_FALSE(controller.menuPanel().isOpen());
    EXPECT_FALSE(controller.dayBoundary().isArmed());
    EXPECT_EQ(f.reports.back(), false);
    // Notices after the end change nothing.
    f.clock->advance(24h);
    // The clock now stands at 23:30 on 1 Farvardin, so a controller still listening would move the
    // date on.
    controller.wakeNotice();
    // Gives a queued change the time to show itself before the date is compared.
    QTest::qWait(20);
    EXPECT_EQ(f.state.today(), day(1403, 12, 30));
}

} // namespace
} // namespace tirak

namespace tirak {
namespace {

// The tray moves the icon while the panel is open: the panel follows it on
// its own, and a resize (another tab) reads the icon's place again too. The
// opening itself reads it once.
TEST(StatusController, OpenPanelFollowsTheTrayIcon)
{
    // Two separate ways of noticing a moved icon are tried, one in each pass: the regular watch
    // and the resize.
    for (const bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "resized" : "watched");
        ControllerFixture f;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QRect icon(screen.center().x(), screen.top(), 24, 24);
        StatusController::Options options;
        int reads = 0;
        // Captures the icon by reference, so moving the rectangle later moves what the controller
        // reads.
        options.trayAnchor = [&icon, &reads] {
            ++reads;
            return icon;
        };
        // For the resize pass the watch is set to an hour, far beyond the wait below, so that it
        // cannot be what moved the panel.
        options.anchorWatchInterval = resize ? std::chrono::milliseconds(1h) : 10ms;
        StatusController& controller = f.controller(options);
        controller.start();
        // Discards the reads made by start(), leaving those of the opening to be counted.
        reads = 0;
        controller.toggle();
        StatusMenuPanel& panel = controller.menuPanel();
        ASSERT_TRUE(panel.isOpen());
        // On X each read waits for the display server, busy mapping the panel.
        EXPECT_EQ(reads, 1) << "the opening reads the icon's place once";
        // One pixel of tolerance covers the rounding of centres between odd and even widths.
        const auto centredUnder = [&panel](const QRect& anchor) {
            return std::abs(panel.geometry().center().x() - anchor.center().x()) <= 1 &&
                   panel.geometry().top() >= anchor.bottom();
        };
        ASSERT_TRUE(centredUnder(icon));

        // Sixty pixels is well past the tolerance, so the old position no longer passes and the
        // panel must really move.
        icon.translate(-60, 0);
        if (resize)
            f.state.setMenuTab(MenuTab::note);
        EXPECT_TRUE(QTest::qWaitFor([&] { return centredUnder(icon); }, 2000));
    }
}

// The tray item is activated where the pointer is, as most trays are.
TEST(StatusController, WithoutTheClickPointsStandInThePanelOpensAtThePointer)
{
    // The stand-in looks for Qt's item on a bus connection named after it;
    // this platform's tray makes none, and an item found there must carry
    // the item's adaptor.
    const QString itemConnection =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    for (const bool bareItem : {false, true}) {
        SCOPED_TRACE(bareItem ? "an item without its adaptor" : "no item");
        // Made first: the item's connection goes to this fixture's own bus.
        ControllerFixture f;
        // Has to be set before controller() is called, which otherwise supplies a fixed anchor and
        // the pointer would not matter.
        f.withTrayItem = true;
        QObject item;
        // Connection names hold for the whole process, so the connection is closed at the end of
        // the pass. Declared after the item and the fixture, this runs while the object and the
        // bus still exist.
        struct Disconnect {
            QString name;
            ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
        } disconnect{itemConnection};
        if (bareItem) {
            QDBusConnection connection =
                QDBusConnection::connectToBus(QString::fromStdString(f.bus.address()), itemConnection);
            ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
            // Registers a plain object at the item's path. The lookup finds something there, but
            // not the adaptor it needs, and must fall back to the pointer.
            ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierItem"), &item));
        }

        StatusController& controller = f.controller();
        controller.start();
        ASSERT_NE(controller.trayIcon(), nullptr);
        StatusMenuPanel& panel = controller.menuPanel();

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        struct Case {
            QPoint pointer;
            bool above;
        };
        // Near the top edge there is room below the pointer, near the bottom edge above it, so
        // both directions of opening are covered.
        const Case cases[] = {
            {{screen.center().x(), screen.top() + 4}, false},
            {{screen.left() + screen.width() / 3, screen.bottom() - 4}, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.pointer.y()));
            QCursor::setPos(c.pointer);
            // Some platforms ignore a request to move the pointer; without this the positions
            // below would be compared with the wrong point.
            ASSERT_EQ(QCursor::pos(), c.pointer);
            controller.toggle();
            ASSERT_TRUE(panel.isOpen());
            const QRect frame = panel.geometry();
            EXPECT_LE(std::abs(frame.center().x() - c.pointer.x()), 1);
            // The pointer acts as an anchor one pixel high. Below it the panel starts on the next
            // row, so a pointer at y 4 gives a top of 5; above it the panel's last row is the one
            // just before the pointer's.
            if (c.above)
                EXPECT_EQ(frame.y() + frame.height(), c.pointer.y());
            else
                EXPECT_EQ(frame.y(), c.pointer.y() + 1);
            // Closes the panel so that the next case opens it afresh and reads the new pointer
            // position.
            controller.toggle();
            ASSERT_FALSE(panel.isOpen());
        }
    }
}

} // namespace
} // namespace tirak
