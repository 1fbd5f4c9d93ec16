/*
 * Runs the main window and the menu panel on a shared AppState and checks what a user would meet:
 * pages, languages, alerts, repaints, layout and contrast. Most tests get a state from the
 * fixture's make(), build a window or panel on it, drive it with clicks or state calls and read
 * the widgets back. Queued and background work lands only as the event loop turns, so tests that
 * depend on it pump events or call settleBackgroundWork() before they measure. Event filters count
 * paints and inspect the layout while frames are being drawn.
 */
#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/calendar/CalendarPage.h"
#include "TirakApp/calendar/LazyRows.h"
#include "TirakApp/calendar/DayGridWidget.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/calendar/StatusCalendar.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/shell/ErrorAlert.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/MenuTabPicker.h"
#include "TirakApp/shell/Pages.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/shell/ShellTables.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/shell/WelcomeView.h"
#include "TirakApp/shell/tests/ShellFixture.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/testing/DesktopTesting.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QListWidget>
#include <QPaintEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace tirak {
namespace {

// Turns the event loop until what is made ahead in idle turns and what waits
// for a background result (the calendar's day prices) are in; each level of
// layouts a result passes up takes a turn of its own.
void settleBackgroundWork()
{
    // Four turns run even when the queue is already empty, because a delivered result can post
    // more layout work. From then on the loop ends as soon as the queue is empty, and the limit of
    // 1000 turns keeps a queue that never drains from hanging the test.
    for (int turn = 0; turn < 1000 && (turn < 4 || !AheadQueue::instance().empty()); ++turn) {
        waitForBackgroundWork();
        QCoreApplication::processEvents();
    }
}

class WindowsTest : public ::testing::Test, public testing::ShellFixture {
protected:
    // Handed to each PopoverShell built in these tests, so they share the same options.
    PopoverShell::Options noBanner{false};
};

QStringList sidebarTitles(const WindowRoot& root)
{
    QStringList titles;
    for (int row = 0; row < root.sidebar()->count(); ++row) {
        // Rows without any item flags can be neither selected nor enabled. They are left out so
        // that the result holds only the rows a user can pick.
        if (root.sidebar()->item(row)->flags() != Qt::NoItemFlags)
            titles << root.sidebar()->item(row)->text();
    }
    return titles;
}

QListWidgetItem* row(const WindowRoot& root, const QString& title)
{
    // The match is on the exact text, so the title must be in the window's current language. An
    // absent title gives null, and of several equal titles the first row is returned.
    const auto found = root.sidebar()->findItems(title, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

QStringList segmentTitles(const MenuTabPicker& picker)
{
    QStringList titles;
    // The index is a position from the left, not a fixed tab: segment 0 is the calendar in English
    // and the note in Persian. The list therefore shows the order seen on screen.
    for (int i = 0; i < 5; ++i)
        titles << picker.segment(i)->text();
    return titles;
}

TEST_F(WindowsTest, WelcomeThenPersianEverywhere)
{
    // Without a language argument the state has none chosen, which is why both the window and the
    // panel start on a WelcomeView.
    AppState& state = make();
    MainWindow window(state);
    PopoverShell shell(state, noBanner);
    window.show();

    // Before the choice: the language choice only, English and left to right.
    auto* welcome = window.root()->findChild<WelcomeView*>();
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(welcome->compact());
    EXPECT_EQ(window.root()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window.root()->locale().name(), "en_US");
    EXPECT_EQ(window.root()->sidebar(), nullptr);
    EXPECT_EQ(window.windowTitle(), "Lomarin!");
    auto* compact = shell.findChild<WelcomeView*>();
    ASSERT_TRUE(compact);
    EXPECT_TRUE(compact->compact());
    EXPECT_EQ(shell.size(), QSize(520, 315));
    // Attached only after the compact size has been checked, so the single signal expected below
    // is the growth from 520x315 to 520x668 that the choice sets off.
    QSignalSpy resized(&shell, &PopoverShell::panelSizeChanged);

    // The click lands in the window, yet the panel must follow as well, since both listen to the
    // same state.
    QTest::mouseClick(welcome->persianButton(), Qt::LeftButton);
    EXPECT_EQ(state.language(), "fa");
    EXPECT_EQ(widgets->count("*"), 1) << "every widget reloads";

    // The window: right to left, Persian titles, the same page.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.root()->sidebar());
    EXPECT_EQ(window.root()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.root()->locale().name(), "fa_IR");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("لومارین!"));
    EXPECT_EQ(sidebarTitles(*window.root()),
              (QStringList{QStringLiteral("تقویم"), QStringLiteral("کارها"), QStringLiteral("قیمت\u200cها"),
                           QStringLiteral("تبدیل تاریخ"), QStringLiteral("تنظیمات")}));
    ASSERT_TRUE(window.root()->currentPage());
    EXPECT_EQ(window.root()->currentPage()->objectName(), "page.calendar");

    // The panel: tabs reversed under a left-to-right control, at the tab's height.
    ASSERT_TRUE(shell.picker());
    EXPECT_EQ(shell.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(shell.picker()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(segmentTitles(*shell.picker()),
              (QStringList{QStringLiteral("یادداشت"), QStringLiteral("ماشین\u200cحساب"), QStringLiteral("کارها"),
                           QStringLiteral("قیمت\u200cها"), QStringLiteral("تقویم")}));
    EXPECT_EQ(shell.size(), QSize(520, 668));
    ASSERT_EQ(resized.count(), 1);
    EXPECT_EQ(resized.at(0).at(0).toSize(), QSize(520, 668));
}

TEST_F(WindowsTest, PagesPreparedAheadAreTheOnesAVisitShowsAndTheCurrentPageStays)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    WindowRoot& root = *window.root();
    QWidget* calendar = root.currentPage();
    root.preparePages();
    // preparePages() only queues the work. The count is still 1, the calendar page, until the
    // event loop turns.
    EXPECT_EQ(root.createdPages(), 1) << "nothing is built before the event loop turns";
    // One page per turn of the event loop, the page on show untouched.
    for (int turn = 0; turn < 8 && root.createdPages() < 3; ++turn)
        QCoreApplication::processEvents();
    // Three is the calendar page that was there from the start plus the board and prices pages
    // made ahead. The loop above gives up after eight turns, so a page that is never made fails
    // here instead of hanging.
    EXPECT_EQ(root.createdPages(), 3);
    EXPECT_EQ(root.currentPage(), calendar);
    EXPECT_EQ(state.screen(), Destination::calendar);
    QWidget* board = root.findChild<QWidget*>(QStringLiteral("page.board"));
    QWidget* prices = root.findChild<QWidget*>(QStringLiteral("page.prices"));
    ASSERT_TRUE(board && prices);
    // A page made ahead must stay hidden until it is visited, or it would cover the page on show.
    EXPECT_FALSE(board->isVisible());
    // Their scenery is in memory at the size the window paints it.
    auto* scenery = root.findChild<SceneryView*>();
    ASSERT_TRUE(scenery);
    // A widget's size is in logical pixels, and the ratio turns it into the pixels really drawn:
    // 900x550 at a ratio of 2 is looked up as 1800x1100.
    const QSize drawn = scenery->size() * scenery->devicePixelRatio();
    for (const Destination destination : {Destination::board, Destination::prices}) {
        const std::string name = storedTheme().resourceName(scene(destination, storedTheme()));
        EXPECT_TRUE(TirakImages::shared().holdsFilled(name, drawn)) << name;
    }

    state.navigate(Destination::prices, false);
    // Comparing pointers and not object names proves that the visit shows the very widget made
    // ahead, not a second one with the same name.
    EXPECT_EQ(root.currentPage(), prices);
    state.navigate(Destination::board, false);
    EXPECT_EQ(root.currentPage(), board);
    EXPECT_EQ(root.createdPages(), 3) << "a visit after preparation builds nothing";
}

TEST_F(WindowsTest, EnglishChoiceFromThePanel)
{
    AppState& state = make();
    MainWindow window(state);
    PopoverShell shell(state, noBanner);
    // No event turn follows the click, so the language, the window's direction and both lists of
    // titles must be up to date by the time it returns.
    QTest::mouseClick(shell.findChild<WelcomeView*>()->englishButton(), Qt::LeftButton);
    EXPECT_EQ(state.language(), "en");
    EXPECT_EQ(window.root()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(sidebarTitles(*window.root()),
              (QStringList{"Calendar", "Tasks", "Prices", "Date converter", "Settings"}));
    EXPECT_EQ(segmentTitles(*shell.picker()), (QStringList{"Calendar", "Prices", "Tasks", "Calculator", "Note"}));
}

TEST_F(WindowsTest, SidebarSwitchesPagesAndCreatesThemOnce)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    WindowRoot& root = *window.root();
    EXPECT_EQ(root.createdPages(), 1);
    // isVisibleTo() asks whether the button would show whenever the window does, so the answer
    // doesn't depend on the window being on screen yet.
    EXPECT_FALSE(root.todayButton()->isVisibleTo(&window)) << "no Today button on the calendar";

    // Tasks is visited twice on purpose. The count of created pages goes from 1 to 2 with Tasks
    // and to 3 with Settings, then must stay at 3 on the way back.
    for (const auto& [title, destination] : std::vector<std::pair<QString, Destination>>{
             {"Tasks", Destination::board}, {"Settings", Destination::tools}, {"Tasks", Destination::board}}) {
        QListWidgetItem* item = row(root, title);
        ASSERT_TRUE(item);
        root.sidebar()->setCurrentItem(item);
        EXPECT_EQ(state.screen(), destination) << title.toStdString();
        // Page object names are "page." followed by the destination's raw value, as in
        // "page.board".
        EXPECT_EQ(root.currentPage()->objectName(), QStringLiteral("page.") + QString::fromUtf8(rawValue(destination)));
        EXPECT_TRUE(root.todayButton()->isVisibleTo(&window));
    }
    EXPECT_EQ(root.createdPages(), 3) << "a page visited again is the same page";

    // Clearing the selection never leaves the window without a page.
    root.sidebar()->clearSelection();
    EXPECT_EQ(state.screen(), Destination::board);
    // The cleared selection has to be put back on the row of the page on show. The size is
    // asserted before front() is called, which is undefined on an empty list.
    ASSERT_EQ(root.sidebar()->selectedItems().size(), 1);
    EXPECT_EQ(root.sidebar()->selectedItems().front()->text(), "Tasks");

    // A page change from elsewhere (a link, a menu command) shows in the sidebar.
    state.navigate(Destination::prices, false);
    EXPECT_EQ(root.sidebar()->selectedItems().front()->text(), "Prices");
    EXPECT_EQ(root.currentPage()->objectName(), "page.prices");
}

// Counts the paints a widget receives.
class PaintCount : public QObject {
public:
    // Qt removes the filter by itself when this object is destroyed, so a counter can live on the
    // stack for one pass of a loop.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else. Returning false
        // afterwards lets the event through, so the widget still paints as usual.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A page switch paints the sidebar with the window's first paint after it,
// and nothing it set off asks for another one.
TEST_F(WindowsTest, APageSwitchPaintsTheSidebarOnce)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the paints that belong to opening the window pass before any counter is attached.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    for (const Destination destination : {Destination::board, Destination::prices, Destination::calendar}) {
        // A list widget draws its rows on its viewport, so the paint events arrive there and not
        // at the list itself. The counter is made anew for each destination, just before the
        // switch, and so starts at zero.
        PaintCount sidebar(window.root()->sidebar()->viewport());
        state.navigate(destination, false);
        // Six turns are given although one paint is expected, so that a second paint asked for by
        // a later turn would be counted too.
        for (int turn = 0; turn < 6; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(sidebar.paints, 1) << rawValue(destination);
    }
}

// Counts the paints a widget receives and the area they covered.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion area;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The region is in the watched widget's own coordinates, and += unites it with what
            // earlier paints covered. Rectangles compared with this area must be mapped to that
            // widget first.
            area += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A price refresh that fails (an absent network) records when it checked
// but shows nothing new: it repaints nothing of the window while the prices
// page is hidden, and only the refresh button while it is on show.
TEST_F(WindowsTest, AFailedRefreshRepaintsOnlyTheRefreshButton)
{
    // Each pass waits for the test to let it end, as a request to an absent network waits for its failure.
    // Shared with the fakes, which a pass at the fixture's end may still call.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    // Blocks the refresh until the test releases it or a stop is requested, checking every 2 ms.
    // Without the stop check, a pass cancelled while the flag is false would never return. The
    // flag is captured by value as a shared_ptr, so it lives as long as the fakes that read it.
    const auto wait = [release](const std::stop_token& stop) {
        while (!*release && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // Both fakes are set before make(), so that a pass begun while the state or the window starts
    // up runs through them too. This one hands back what was already cached and so brings no new
    // crypto prices.
    crypto->onRefresh = [this, wait](bool, std::stop_token stop) {
        wait(stop);
        return crypto->cached();
    };
    const auto checks = std::make_shared<std::atomic<int>>(0);
    const Date start = clock->now();
    rates->onRefreshBoard = [checks, start, wait](bool, std::stop_token stop) {
        wait(stop);
        FiatSnapshot failed = FiatSnapshot::empty();
        // Each failed pass gets its own time: the first is start + 1 s, the second start + 2 s.
        // The snapshot thus differs from the last one in its check time while carrying no prices.
        // The counter is atomic because passes run while the test's thread goes on.
        failed.checkedAt = start + std::chrono::seconds(++*checks);
        return failed;
    };
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* backdrop = window.findChild<WorkspaceBackdrop*>();
    ASSERT_NE(backdrop, nullptr);
    // Takes at least 120 ms over six rounds. processEvents() alone returns without waiting for
    // timers that are not yet due, so the short waits let them fire and their repaints be drawn.
    const auto settle = [] {
        for (int turn = 0; turn < 6; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    };
    // Opens the gate, waits up to five seconds for loading to end and closes the gate again, so
    // that the next pass blocks as this one did. qWaitFor() keeps processing events meanwhile,
    // which lets the result be delivered. It returns false if the time ran out.
    const auto end = [&] {
        *release = true;
        const bool ended = QTest::qWaitFor([&] { return !state.prices().loading(); }, 5000);
        *release = false;
        return ended;
    };
    // Lets out a pass already under way from start-up, so that each pass measured below is one the
    // loop asked for.
    ASSERT_TRUE(end());
    // Prices comes first so that its page, and with it the refresh button, exists when the board
    // pass looks the button up. The second visit to prices checks the page again after it has been
    // hidden.
    for (const Destination shown : {Destination::prices, Destination::board, Destination::prices}) {
        SCOPED_TRACE(rawValue(shown));
        state.navigate(shown, false);
        settle();
        auto* refresh = window.findChild<QToolButton*>(QStringLiteral("markets.refresh"));
        ASSERT_NE(refresh, nullptr);
        state.prices().refresh(true);
        ASSERT_TRUE(state.prices().loading());
        // The change to the loading look must be painted before the filter goes on. Otherwise
        // those paints would be counted with the ones the failure causes.
        settle();
        PaintedArea painted(backdrop);
        QSignalSpy checked(&state.prices(), &PriceModel::fiatChanged);
        ASSERT_TRUE(end());
        // Proves that the failed result really arrived. Without this, a result that never came
        // would also repaint nothing and the test would pass for the wrong reason.
        ASSERT_EQ(checked.count(), 1);
        settle();
        if (shown == Destination::board) {
            EXPECT_EQ(painted.paints, 0);
        } else {
            // Takes the button's corner up to the window and down into the backdrop, whose
            // coordinates the painted area uses. For example, a button at (800, 40) in the window
            // with the backdrop at (200, 0) becomes (600, 40).
            const QRect button(backdrop->mapFrom(&window, refresh->mapTo(&window, QPoint(0, 0))), refresh->size());
            // Whatever was painted outside the button remains after the subtraction, and its
            // bounding box tells in the failure message where to look.
            const QRect beyond = painted.area.subtracted(button).boundingRect();
            EXPECT_TRUE(beyond.isEmpty()) << "painted beyond the button: " << beyond.x() << "," << beyond.y() << " "
                                          << beyond.width() << "x" << beyond.height();
        }
    }
}

// The current page's row is one fill from edge to edge, seen in both
// appearances; a click leaves no focus ring over its label alone.
TEST_F(WindowsTest, SidebarCurrentRowIsOneVisibleFillAfterAClick)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the window is built, so that it is made in this appearance from the start.
        SurfaceLook::setOverride(SurfaceLook{.dark = dark});
        AppState& state = make("en");
        MainWindow window(state);
        window.show();
        window.activateWindow();
        // A widget has focus only while its window is the active one, so the focus check after the
        // click needs this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        WindowRoot& root = *window.root();
        QListWidget& list = *root.sidebar();
        const QRect tasks = list.visualItemRect(row(root, "Tasks"));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, tasks.center());
        ASSERT_EQ(state.screen(), Destination::board);
        ASSERT_TRUE(list.hasFocus());
        // Takes the pointer away from the clicked row, so that no hover effect colours the pixels
        // sampled below.
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));

        const QImage shot = window.grab().toImage();
        // Reads the window's picture at half the row's height. The row and x are in the viewport's
        // coordinates, as visualItemRect() returns them, and have to be mapped to the window.
        const auto at = [&](const QRect& rect, int x) {
            return shot.pixelColor(list.viewport()->mapTo(&window, QPoint(x, rect.center().y())));
        };
        const QRect calendar = list.visualItemRect(row(root, "Calendar"));
        // Left of the icon, and right of the short label.
        const QColor besideIcon = at(tasks, tasks.left() + 3);
        const QColor besideLabel = at(tasks, tasks.right() - 4);
        // Lightness runs from 0 to 255, and a gap of up to 2 is accepted: 210 beside 212 counts as
        // one fill, 210 beside 213 does not.
        EXPECT_LE(std::abs(besideIcon.lightness() - besideLabel.lightness()), 2)
            << besideIcon.name().toStdString() << " / " << besideLabel.name().toStdString();
        // The other row is sampled at the same distance from its right edge, so the two colours
        // differ by the fill and not by the place they were taken from.
        EXPECT_GE(testing::contrastRatio(besideLabel, at(calendar, calendar.right() - 4)), 1.3)
            << "the current row hardly differs from the others";
    }
}

TEST_F(WindowsTest, TodayButtonShowsTodayInTheCalendar)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    CalendarNavigation elsewhere(state.today());
    // Moves the calendar from month 2 of 1405 back to month 9 of 1404. The button then has to
    // reset the month as well as switch the page; a mere switch would leave the old month and fail
    // below.
    elsewhere.browseMonths(-5);
    state.setCalendarNavigation(elsewhere);
    state.navigate(Destination::board, false);
    ASSERT_TRUE(window.root()->todayButton()->isVisibleTo(&window));

    QTest::mouseClick(window.root()->todayButton(), Qt::LeftButton);
    EXPECT_EQ(state.screen(), Destination::calendar);
    // The fixture's clock stands at day 22 of month 2, 1405, so this is the navigation a calendar
    // opened on today has.
    EXPECT_EQ(state.calendarNavigation(), CalendarNavigation(*CivilDay::validated(1405, 2, 22)));
    EXPECT_FALSE(window.root()->todayButton()->isVisibleTo(&window));
}

// A page with an editor open, as the task board's editor sheet.
class EditingWidget : public QWidget, public CancelsEditing {
public:
    using QWidget::QWidget;
    // Counts the calls, so that the test can tell a single cancellation from none or a repeated
    // one.
    void cancelEditing() override { ++cancels; }
    int cancels = 0;
};

TEST_F(WindowsTest, LanguageSwitchRebuildsThePageAreaAfterCancellingEditors)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    state.navigate(Destination::board, false);
    // A QPointer turns null when its widget is destroyed. That is how the test later tells a page
    // still alive during the switch from one that has gone.
    QPointer<QWidget> oldPage = window.root()->currentPage();
    auto* editor = new EditingWidget(oldPage);
    QPointer<QWidget> editorAlive = editor;
    auto* sheet = new QDialog(&window);
    QSignalSpy sheetDone(sheet, &QDialog::finished);
    sheet->open();

    state.setLanguage("fa");
    // The editor is a child of the old page and is read through a plain pointer. This works only
    // because the switch defers deletion; after the deferred deletes are sent below, it must not
    // be touched.
    EXPECT_EQ(editor->cancels, 1);
    ASSERT_EQ(sheetDone.count(), 1);
    // The open sheet has to end as if cancelled, not accepted, so that a language switch doesn't
    // confirm what was being edited.
    EXPECT_EQ(sheetDone.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_TRUE(editorAlive) << "not deleted in the middle of the switch";

    // deleteLater() only posts an event. Sending the deferred deletes by hand destroys the old
    // page and its editor here, without going back to an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldPage);
    EXPECT_EQ(state.screen(), Destination::board);
    EXPECT_EQ(window.root()->currentPage()->objectName(), "page.board");
    EXPECT_EQ(window.root()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.root()->sidebar()->selectedItems().front()->text(), QStringLiteral("کارها"));
}

TEST_F(WindowsTest, LanguageRoundTripsLeaveNoWidgetOfTheOldPagesOrPanelBehind)
{
    AppState& state = make("en");
    MainWindow window(state);
    window.show();
    PopoverShell shell(state, noBanner);
    // Visits the pages first, so that the language switch has several built pages to replace and
    // not just the calendar.
    for (const Destination visited : {Destination::board, Destination::prices, Destination::calendar})
        state.navigate(visited, false);
    // One trip goes to Persian and back to English, then returns the number of widgets in the
    // whole application. Starting and ending in the same language makes the counts of different
    // trips comparable.
    const auto roundTrip = [&] {
        for (const char* language : {"fa", "en"}) {
            state.setLanguage(language);
            QCoreApplication::processEvents();
        }
        // Counted once all is made, however slowly the turns came.
        settleBackgroundWork();
        // Replaced pages wait for their deferred delete and would be counted as left behind if
        // this came after the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QApplication::allWidgets().size();
    };
    // The first one may make what every later one reuses.
    const qsizetype afterFirst = roundTrip();
    // Trips 2 to 4 are each compared with the first, so even one leftover widget per trip shows
    // up.
    for (int trip = 2; trip <= 4; ++trip)
        EXPECT_EQ(roundTrip(), afterFirst) << "round trip " << trip;
}

TEST_F(WindowsTest, OneAlertForARepeatedError)
{
    AppState& state = make("fa");
    MainWindow window(state);
    window.show();
    state.setError("database is locked");
    // The box is up as soon as setError() returns; no event turn is needed. The assertion guards
    // the uses of box() that follow.
    ASSERT_TRUE(window.errorAlert()->box());
    EXPECT_EQ(window.errorAlert()->box()->text(), "database is locked");
    EXPECT_EQ(window.errorAlert()->box()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.errorAlert()->box()->windowTitle(), QStringLiteral("لومارین!"));
    state.setError("database is locked");
    Q_EMIT state.errorChanged(state.error()); // announced again while on show
    // The repeated error and the repeated signal must both be swallowed. The count of
    // presentations would show a box closed and put up again, and the search below would show a
    // second one beside the first.
    EXPECT_EQ(window.errorAlert()->presentations(), 1);
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);

    auto* ok = window.errorAlert()->box()->findChild<QPushButton*>("window.error.ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("باشه"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // Dismissing the box also clears the error in the state, which is what allows the same text to
    // be reported again later.
    EXPECT_TRUE(state.error().isEmpty());
    EXPECT_EQ(window.errorAlert()->box(), nullptr);

    // It comes back only for a new error.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.errorAlert()->presentations(), 1);
    // The text is the same as before, but the error was cleared in between, so it counts as new
    // and the box is presented a second time.
    state.setError("database is locked");
    EXPECT_EQ(window.errorAlert()->presentations(), 2);
}

TEST_F(WindowsTest, PanelTabsAndTheOpenInWindowButton)
{
    AppState& state = make("fa");
    std::vector<std::string> hooks;
    // The three hooks write to one list, so that their order can be checked along with the fact
    // that each was called once.
    state.dismissMenu = [&] { hooks.push_back("dismiss"); };
    state.showWindow = [&] { hooks.push_back("show"); };
    state.activateApplication = [&] { hooks.push_back("activate"); };
    PopoverShell shell(state, noBanner);
    shell.show();
    ASSERT_TRUE(shell.currentPage());
    EXPECT_TRUE(shell.findChild<QWidget*>("menu.calendar.feed"));

    // The leftmost segment in Persian is the note.
    QTest::mouseClick(shell.picker()->segment(0), Qt::LeftButton);
    EXPECT_EQ(state.menuTab(), MenuTab::note);
    EXPECT_EQ(shell.size(), QSize(520, 300));

    state.setMenuTab(MenuTab::calculator);
    // In Persian the segments run note, calculator, tasks, prices, calendar from the left, which
    // puts the calculator at index 1. Setting the tab through the state must check its segment
    // just as a click does.
    EXPECT_TRUE(shell.picker()->segment(1)->isChecked());
    QTest::mouseClick(shell.openInWindowButton(), Qt::LeftButton);
    EXPECT_EQ(state.screen(), Destination::calendar) << "the calculator opens the calendar page";
    // The panel is dismissed first, then the window is shown, and the application is activated
    // last.
    EXPECT_EQ(hooks, (std::vector<std::string>{"dismiss", "show", "activate"}));

    state.setMenuTab(MenuTab::prices);
    EXPECT_TRUE(shell.findChild<QWidget*>("menu.prices.feed"));
    QTest::mouseClick(shell.findChild<QToolButton*>("menu.prices.all"), Qt::LeftButton);
    EXPECT_EQ(state.screen(), Destination::prices);

    // A language switch re-labels and re-orders the segments and keeps the tab.
    state.setLanguage("en");
    EXPECT_EQ(state.menuTab(), MenuTab::prices);
    // Prices moves from index 3 in Persian to index 1 in English. The checked segment has to move
    // with it, since the chosen tab itself has not changed.
    EXPECT_EQ(shell.picker()->segment(1)->text(), "Prices");
    EXPECT_TRUE(shell.picker()->segment(1)->isChecked());
}

TEST_F(WindowsTest, CalendarTabScrollsDownToItsLastFavouriteCard)
{
    for (const char* language : {"en", "fa"}) {
        SCOPED_TRACE(language);
        AppState& state = make(language);
        // A short screen: the panel is lower than the calendar tab wants.
        state.setMenuPanelSize(QSize(440, 480));
        PopoverShell shell(state, noBanner);
        shell.show();
        QCoreApplication::processEvents();
        // The day's prices lengthen the feed.
        settleBackgroundWork();
        auto* feed = shell.findChild<QScrollArea*>("menu.calendar.feed");
        ASSERT_TRUE(feed);
        auto* markets = feed->widget()->findChild<QWidget*>("menu.quotes");
        ASSERT_TRUE(markets);
        const QRect viewport = feed->viewport()->rect();
        QScrollBar* bar = feed->verticalScrollBar();
        // If everything fitted, there would be nothing to scroll and the check below would say
        // nothing about reaching the end.
        ASSERT_GT(bar->maximum(), 0) << "the calendar and the favourites are taller than the panel";
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // The last row of cards, with the block's own space under it, comes into view.
        const QRect block(markets->mapTo(feed->viewport(), QPoint(0, 0)), markets->size());
        // Only the bottom corner is tested because the block may be taller than the viewport, in
        // which case its top is rightly scrolled out of view.
        EXPECT_TRUE(viewport.contains(block.bottomLeft())) << block.bottom() << " in " << viewport.height();
    }
}

// Looks at a window's layout as each of its frames is painted and notes
// what a later turn of the event loop would still have to lay out.
class UnsettledFrames : public QObject {
public:
    // The filter sits on the application because paint events go to each child widget, and a
    // filter on the window alone would not see them. The watched window must outlive this object's
    // use of it.
    explicit UnsettledFrames(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~UnsettledFrames() override { qApp->removeEventFilter(this); }

    int frames = 0;
    QStringList faults;
    // Looks at what else a frame must show.
    std::function<void(QStringList& faults)> alsoLook;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A frame starts either with an update request to the widget or with an expose event to
        // its native window, which is a different object. Hence the two comparisons.
        const bool framed = (event->type() == QEvent::UpdateRequest && watched == window_) ||
                            (event->type() == QEvent::Expose && watched == window_->windowHandle());
        if (framed) {
            // The flag marks a frame that has begun but not yet painted. The first paint of a
            // widget in this window clears it, so further paints of the same frame are not looked
            // at again, and a request that paints nothing is not counted.
            starting_ = true;
        } else if (event->type() == QEvent::Paint && starting_ && watched->isWidgetType() &&
                   static_cast<QWidget*>(watched)->window() == window_) {
            // The frame's first paint: its layout is what the whole frame shows.
            starting_ = false;
            ++frames;
            look();
        }
        return false;
    }

private:
    void look()
    {
        // Goes through all widgets below the window and notes faults as text instead of failing at
        // once, so that the test can report every bad frame together at its end.
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            const QString name =
                QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
            if (auto* grid = qobject_cast<DayGridWidget*>(widget); grid && grid->height() < grid->sizeHint().height())
                faults << QStringLiteral("the grid cut to %1 of %2").arg(grid->height()).arg(grid->sizeHint().height());
            // A layout whose height depends on its width is skipped, because its plain minimum
            // size does not tell the height it needs at the width it has.
            if (const QLayout* layout = widget->layout();
                layout && !layout->hasHeightForWidth() && widget->height() < layout->minimumSize().height())
                faults << name + QStringLiteral(" pressed to %1 of %2")
                                     .arg(widget->height())
                                     .arg(layout->minimumSize().height());
            if (auto* rows = qobject_cast<LazyRows*>(widget)) {
                // Holds the bottom edge of the row above. With one row at 0 and 40 high, the next
                // may start at 40, but one starting at 36 is reported as overlapping.
                int end = 0;
                for (int index = 0; index < rows->made(); ++index) {
                    const QWidget* row = rows->row(index);
                    if (row->y() < end)
                        faults << QStringLiteral("agenda row %1 over the one above").arg(index);
                    end = row->y() + row->height();
                }
            }
            for (QObject* child : widget->children()) {
                auto* part = qobject_cast<QWidget*>(child);
                // A layout marks a widget added to it as laid out and, under a visible parent,
                // shows it through a queued call. A part still hidden without an explicit show or
                // hide is waiting for that call, so this frame lacks what a later one will have. A
                // part hidden on purpose carries the explicit mark and is passed over, and
                // separate windows such as dialogs are left out.
                if (part && !part->isWindow() && part->testAttribute(Qt::WA_LaidOut) && part->isHidden() &&
                    !part->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    faults << name + QStringLiteral(": a part laid out before it shows");
            }
        }
        // An empty std::function throws when called, so tests that set no extra look need this
        // check.
        if (alsoLook)
            alsoLook(faults);
    }

    QWidget* window_;
    // Starts false, so that paints of a frame begun before the watcher existed are not taken for a
    // new frame.
    bool starting_ = false;
};

TEST_F(WindowsTest, PanelPaintsOnlyLaidOutFramesWhenTheMonthChangesAndAsItOpens)
{
    AppState& state = make("en");
    StatusMenuPanel panel;
    auto* shell = new PopoverShell(state, noBanner);
    panel.setContent(shell);
    const QRect anchor(400, 0, 24, 24);
    panel.present(anchor, shell->panelSize());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settleBackgroundWork();
    auto* calendar = shell->findChild<StatusCalendar*>();
    ASSERT_TRUE(calendar);

    // Made only after the panel has opened and settled once. The frames it sees are those of the
    // month changes and of the second opening.
    UnsettledFrames unsettled(&panel);
    // Grids of five and six rows, the agenda of a day and the prompt in turn.
    for (int step = 0; step < 8; ++step) {
        // Every step goes one month on, but by turns in two ways: even steps set a new navigation
        // 14 days further into that month, odd steps use the calendar's own stepping. Eight steps
        // thus try each way four times.
        const CivilDay next = state.calendarNavigation().visibleMonth.addingMonths(1);
        if (step % 2 == 0)
            state.setCalendarNavigation(CalendarNavigation(next.addingDays(14)));
        else
            calendar->stepMonth(1);
        settleBackgroundWork();
    }
    // Opened on another month than it was closed on.
    panel.dismiss();
    // The month changes while the panel is closed, so the next opening has to lay out a different
    // grid before its first frame.
    state.setCalendarNavigation(CalendarNavigation(state.today()));
    panel.present(anchor, shell->panelSize());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settleBackgroundWork();

    // Eight steps and one reopening should each paint at least once. This also fails if the filter
    // saw no frames, in which case an empty list of faults would mean nothing.
    EXPECT_GT(unsettled.frames, 8);
    EXPECT_TRUE(unsettled.faults.isEmpty()) << unsettled.faults.join(QLatin1Char('\n')).toStdString();
}

// The window's calendar page stepped through months of five and six weeks
// both ways: every frame shows the month's grid and card at their settled
// heights, neither cut short nor left at the previous month's.
TEST_F(WindowsTest, WindowPaintsOnlyLaidOutMonthsWhenTheMonthChanges)
{
    // From Ordibehesht 1405 (today): Khordad, Tir, Mordad of six weeks, Shahrivar, and back.
    const int steps[] = {1, 1, 1, 1, -1, -1, -1, -1};
    for (const char* language : {"fa", "en"}) {
        SCOPED_TRACE(language);
        AppState& state = make(language);
        MainWindow window(state);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settleBackgroundWork();
        auto* page = window.findChild<CalendarPage*>();
        ASSERT_TRUE(page);
        QWidget* card = page->grid();
        // Climbs from the grid to the nearest ScenicGlass around it, the card whose height follows
        // the month. It ends at null if there is none, which the assertion below catches.
        while (card && !qobject_cast<ScenicGlass*>(card))
            card = card->parentWidget();
        ASSERT_TRUE(card);

        // Each month's heights once it is laid out.
        const auto heights = [&] { return std::pair(page->grid()->height(), card->height()); };
        // Keyed by the month's number alone, which is enough because the steps stay within months
        // 2 to 6 of a single year. The first walk fills the map and the second is compared with
        // it.
        std::map<int, std::pair<int, int>> settled;
        std::set<int> weeks;
        for (const int step : steps) {
            page->stepMonth(step);
            settleBackgroundWork();
            const CivilDay& month = state.calendarNavigation().visibleMonth;
            settled[month.month()] = heights();
            weeks.insert(month.monthWeekCount());
        }
        // Makes sure the walk met both grid heights. If all months had the same number of weeks, a
        // frame left at the previous month's height would go unnoticed.
        ASSERT_EQ(weeks, (std::set<int>{5, 6}));

        UnsettledFrames unsettled(&window);
        unsettled.alsoLook = [&](QStringList& faults) {
            const CivilDay& month = state.calendarNavigation().visibleMonth;
            const auto [grid, monthCard] = heights();
            // at() finds an entry for every month, since the first walk ended on the month it
            // began with and the second repeats the same steps.
            const auto [settledGrid, settledCard] = settled.at(month.month());
            if (grid != settledGrid || monthCard != settledCard)
                faults << QStringLiteral("month %1: the grid %2 high of %3, the card %4 of %5")
                              .arg(month.month())
                              .arg(grid)
                              .arg(settledGrid)
                              .arg(monthCard)
                              .arg(settledCard);
        };
        for (const int step : steps) {
            page->stepMonth(step);
            settleBackgroundWork();
        }
        // Requires at least one frame for each of the eight steps, so that an empty list of faults
        // can't come from having looked at nothing.
        EXPECT_GE(unsettled.frames, int(std::size(steps)));
        EXPECT_TRUE(unsettled.faults.isEmpty()) << unsettled.faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WindowsTest, PanelPricesHeadingReadsOnTheScenery)
{
    // Against the pixels the panel paints behind it (its scenery's sky and
    // whatever stands between), in both appearances.
    const struct LightAgain {
        // Puts the light appearance back however the test ends, including when a failed assertion
        // returns early, so that later tests don't start in the dark one.
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppColorScheme::applyToApplication(dark);
        AppState& state = make("fa");
        PopoverShell shell(state, noBanner);
        shell.show();
        state.setMenuTab(MenuTab::prices);
        QCoreApplication::processEvents();
        auto* heading = shell.findChild<QLabel*>("menu.prices.heading");
        ASSERT_NE(heading, nullptr);
        // Paints the panel without its heading, which leaves just the pixels the text is read
        // against. Sampling the normal picture would mix in the text's own colour.
        const QImage behind = viewtesting::paintingWithout(shell, *heading, shell.palette().color(QPalette::Window));
        // Cut to the picture's bounds, so that no pixel outside it is read. An empty box would
        // leave nothing to measure, hence the assertion.
        const QRect box = viewtesting::drawnBox(*heading, shell) & behind.rect();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(testing::leastContrast(behind, box, heading->palette().color(QPalette::WindowText)), 4.5);
    }
}

TEST_F(WindowsTest, WindowAndPanelTakeALiveSwitchOfAppearanceAsIfBuiltInIt)
{
    // A switch that only sets the application palette (as the desktop's own
    // does) reaches the panel and the window too.
    const struct LightAgain {
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const bool panel : {true, false}) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(panel ? "panel" : "window") + (dark ? ", to dark" : ", to light"));
            // Builds either the panel or the window behind one type, so that the same steps run
            // for both. The widget uses the state by reference and must be destroyed before it.
            const auto shown = [&](AppState& state) -> std::unique_ptr<QWidget> {
                if (panel) return std::make_unique<PopoverShell>(state, noBanner);
                return std::make_unique<MainWindow>(state);
            };
            // Starts in the opposite appearance, so that the call further down is a real change on
            // a widget already on show.
            AppColorScheme::applyToApplication(!dark);
            std::unique_ptr<QWidget> switched = shown(make("fa"));
            switched->show();
            settleBackgroundWork();
            const std::string before = viewtesting::textInks(*switched);
            AppColorScheme::applyToApplication(dark);
            settleBackgroundWork();
            const std::string after = viewtesting::textInks(*switched);
            // Without a visible change in the text colours, the comparison with a freshly built
            // widget would prove nothing about the switch.
            EXPECT_NE(after, before);
            switched.reset(); // before its state goes

            // Built when the target appearance is already set, this one is the reference: the
            // switched widget must show the same text colours as if it had never been in the
            // other.
            const std::unique_ptr<QWidget> built = shown(make("fa"));
            built->show();
            settleBackgroundWork();
            EXPECT_EQ(after, viewtesting::textInks(*built));
        }
    }
}

TEST(ShellTables, PickerWidthAndScenes)
{
    // The same tab has a different scene under each theme, so the lookup needs both arguments.
    EXPECT_EQ(sceneFor(MenuTab::calculator, TirakTheme::iran), IranScene::kashan);
    EXPECT_EQ(sceneFor(MenuTab::calculator, TirakTheme::space), IranScene::isfahan);
    // The note tab leads to the calendar page in the window, while the board tab leads to the page
    // of the same name.
    EXPECT_EQ(windowPage(MenuTab::note), Destination::calendar);
    EXPECT_EQ(windowPage(MenuTab::board), Destination::board);
}

TEST_F(WindowsTest, PickerIsNarrowerOnANarrowPanel)
{
    AppState& state = make("en");
    PopoverShell shell(state, noBanner);
    shell.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.picker()->width(), 360);
    // The size changes while the panel is on show, so the picker has to adapt without being
    // rebuilt by the test. At 388 wide it measures 308, which is 80 less than the panel.
    state.setMenuPanelSize(QSize(388, 672));
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.size().width(), 388);
    EXPECT_EQ(shell.picker()->width(), 308);
}

struct BannerWindowCase {
    int windowWidth;
    const char* language;
    bool dark;
};

TEST_F(WindowsTest, CalendarBannerOfTheWindowTakesItsHeightForItsWidth)
{
    // The window's own calendar page with its own slot (no server here: the
    // house banner or its placeholder), from the narrowest window to a wide one.
    const BannerWindowCase cases[] = {
        {900, "en", false}, {1024, "fa", false}, {1140, "fa", true}, {1440, "en", true},
    };
    for (const BannerWindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowWidth) + " " + c.language + (c.dark ? " dark" : " light"));
        AppColorScheme::applyToApplication(c.dark);
        AppState& state = make(c.language);
        MainWindow window(state);
        // Sized before it is shown, so that the first layout already has the width under test.
        window.resize(c.windowWidth, 740);
        window.show();
        settleBackgroundWork();
        auto* banner = window.findChild<AppCampaignBanner*>(QStringLiteral("calendar.banner"));
        ASSERT_TRUE(banner);
        auto* page = window.findChild<CalendarPage*>();
        ASSERT_TRUE(page);
        // The banner is checked above the agenda in the wide form of the page, so both that form
        // and the agenda itself are required before anything is measured.
        ASSERT_TRUE(page->wide());
        ASSERT_TRUE(page->agenda());
        ASSERT_GE(banner->width(), AppCampaignBanner::calendarColumnWidth);
        EXPECT_FALSE(banner->collapsed());
        // The height must be the one that belongs to the width the layout really gave. At 6:1, a
        // slot 600 wide would be 100 high.
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
        EXPECT_EQ(banner->boxRect(), banner->rect()) << "the 6:1 box fills the slot";

        // It paints the whole box, not a line of it.
        const QImage drawn = viewtesting::ownPainting(*banner, Qt::transparent);
        const QRect box = banner->boxRect();
        // The centre alone would pass if just a strip in the middle were drawn. The other two
        // points lie near opposite corners, a little inside the edges.
        for (const QPoint at : {box.center(), QPoint(box.left() + 14, box.top() + 6),
                                QPoint(box.right() - 14, box.bottom() - 6)})
            EXPECT_EQ(qAlpha(drawn.pixel(at)), 255) << at.x() << "," << at.y();

        // Both rectangles are brought into the page's coordinates, as their positions can be
        // compared only within a common ancestor.
        const QRect slot(banner->mapTo(page, QPoint(0, 0)), banner->size());
        const QRect agenda(page->agenda()->mapTo(page, QPoint(0, 0)), page->agenda()->size());
        EXPECT_LT(slot.bottom(), agenda.top()) << "above the day's agenda";
        // Together with the next check this says that the two overlap horizontally: each one's
        // right edge reaches the other's left. It names no side of the page, so it holds for both
        // reading directions.
        EXPECT_GE(slot.right(), agenda.left());
        EXPECT_LE(slot.left(), agenda.right());
        window.close();
    }
    AppColorScheme::applyToApplication(false);
}

} // namespace
} // namespace tirak
