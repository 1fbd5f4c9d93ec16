// The calendar page, the panel calendar, the month jump popup, the agendas
// and the converter page over a real application state.

#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/tests/FakeBannerBackend.h"
#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarButtons.h"
#include "TirakApp/calendar/CalendarPage.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/ConverterPage.h"
#include "TirakApp/calendar/LazyRows.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/calendar/MonthJumpView.h"
#include "TirakApp/calendar/PanelDayGrid.h"
#include "TirakApp/calendar/StatusAgenda.h"
#include "TirakApp/calendar/StatusCalendar.h"
#include "TirakApp/calendar/tests/CalendarFixtures.h"
#include "TirakApp/calendar/tests/CalendarPagesFixture.h"
#include "TirakApp/fields/DateFields.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tirak {
namespace {

using testing::day;

// Joins the googletest base with the shared calendar fixture, so the tests use make(),
// indexEvents(), until() and members such as board, events, widgets and folder unqualified. Many
// tests name the reference that make() returns `state`, which hides the fixture's own member of
// that name inside the test body.
class CalendarPagesTest : public ::testing::Test, public testing::CalendarPagesFixture {
protected:
    // Has the signature CalendarPage takes for its banner factory. An empty widget fills the slot,
    // so the tests that are not about the banner need no backend, clock or timers.
    static QWidget* noBanner(bool, QWidget* parent) { return new QWidget(parent); }

    // Collects the texts of the T children below root, at any depth. isHidden() asks for a child's
    // own flag and not whether its ancestors are on screen, so this also works on a view that was
    // never shown.
    template <typename T>
    static QStringList texts(const QWidget& root)
    {
        QStringList result;
        for (const T* child : root.findChildren<T*>())
            if (!child->isHidden())
                result << child->text();
        return result;
    }
};

// Month stepping and day selection are separate parts of the navigation: stepping moves
// visibleMonth alone, and the prompt stands in when the selected day lies outside the month on
// show.
TEST_F(CalendarPagesTest, PageStepsMonthsAndKeepsTheSelection)
{
    AppState& state = make();
    ASSERT_EQ(state.today(), day(1405, 3, 6));
    CalendarPage page(state, noBanner);
    viewtesting::render(page, {1000, 700});
    EXPECT_TRUE(page.wide());
    EXPECT_FALSE(page.showsYearsNote());
    ASSERT_TRUE(page.agenda());
    EXPECT_EQ(page.agenda()->day(), day(1405, 3, 6));

    // Three steps back cross the turn of the year: from month 3 of 1405 to 2, to 1, then to month
    // 12 of 1404.
    for (int i = 0; i < 3; ++i)
        page.stepMonth(-1);
    EXPECT_EQ(state.calendarNavigation().visibleMonth, day(1404, 12, 1));
    EXPECT_EQ(state.calendarNavigation().selectedDay, day(1405, 3, 6));
    EXPECT_TRUE(page.showsYearsNote()) << "1404 has no occasion data";
    EXPECT_TRUE(page.showsPrompt());

    // A navigation built from a day alone has that day's month on show and the day selected, so
    // one comparison covers both parts.
    page.showToday();
    EXPECT_EQ(state.calendarNavigation(), CalendarNavigation(day(1405, 3, 6)));
    EXPECT_FALSE(page.showsPrompt());

    // The arrangement follows the current size: the same page, rendered again at 600 instead of
    // 1000, must leave the wide arrangement.
    viewtesting::render(page, {600, 700});
    EXPECT_FALSE(page.wide());
}

// Uses the real banner class over a fake backend, because its height and position are what is
// measured. All three sizes run on one page, so the test also covers moving the banner from one
// arrangement to the other.
TEST_F(CalendarPagesTest, BannerStandsAboveTheAgendaInBothArrangements)
{
    AppState& state = make();
    const auto backend = std::make_shared<testing::FakeBannerBackend>();
    CalendarPage page(state, [&](bool persian, QWidget* parent) {
        // The page hands over the parent, which owns the slot. The default banner is enabled while
        // the model is set as not connected, and in that state the slot is expected to stay open.
        auto* slot = new AppCampaignBanner(BannerPlacement::calendar, persian, backend,
                                           std::make_shared<ManualClock>(clock->now()), MainTimers::qt(), parent);
        slot->setDefaultBannerEnabled(true);
        slot->model().setConnected(false);
        return slot;
    });
    // Wide with the narrowest and the widest side column, then narrow.
    for (const QSize size : {QSize(640, 700), QSize(1140, 740), QSize(600, 700)}) {
        SCOPED_TRACE(size.width());
        viewtesting::render(page, size);
        // Layout requests are posted events, so the geometry read below is current only after the
        // queue has run.
        QCoreApplication::processEvents();
        auto* banner = page.findChild<AppCampaignBanner*>(QStringLiteral("calendar.banner"));
        ASSERT_TRUE(banner);
        ASSERT_TRUE(page.agenda());
        EXPECT_FALSE(banner->collapsed());
        // A collapsed or squeezed slot would still pass the position checks, so the height gets
        // its own floor: a sixth of the calendar column's width.
        EXPECT_GE(banner->height(), AppCampaignBanner::calendarColumnWidth / 6);
        // Banner and agenda may have different parents. Both rectangles are mapped to the page so
        // that their edges can be compared.
        const QRect slot(banner->mapTo(&page, QPoint(0, 0)), banner->size());
        const QRect agenda(page.agenda()->mapTo(&page, QPoint(0, 0)), page.agenda()->size());
        // QRect::bottom() is top + height - 1, so a banner that ends exactly where the agenda
        // starts passes. The next two checks ask for a horizontal overlap, which a banner in the
        // neighbouring column would fail.
        EXPECT_LE(slot.bottom(), agenda.top()) << "the banner over the agenda";
        EXPECT_GE(slot.right(), agenda.left());
        EXPECT_LE(slot.left(), agenda.right()) << "in the agenda's column";
    }
}

// Left follows the reading direction: in Persian it goes forward from day 6 to 7, in English back
// to 5. Up takes seven days off. Month 2 has 31 days, so 7 becomes the 31st of month 2 and 5
// becomes the 29th.
TEST_F(CalendarPagesTest, ArrowKeysMoveTheSharedSelectionByLanguage)
{
    for (const char* language : {"fa", "en"}) {
        {
            // Named `app` so that `state` below still means the fixture's member.
            AppState& app = make(language);
            StatusCalendar panel(app);
            viewtesting::render(panel, {520, 600});
            QTest::keyClick(panel.grid(), Qt::Key_Left);
            EXPECT_EQ(app.calendarNavigation().selectedDay,
                      std::string(language) == "fa" ? day(1405, 3, 7) : day(1405, 3, 5))
                << language;
            QTest::keyClick(panel.grid(), Qt::Key_Up);
            EXPECT_EQ(app.calendarNavigation().selectedDay,
                      std::string(language) == "fa" ? day(1405, 2, 31) : day(1405, 2, 29))
                << "a week back turns the page";
        }
        // The inner block has already destroyed the panel, which was built on this state.
        // Resetting inside that block would pull the state away from a living view.
        state.reset();
    }
}

// Follows the prompt through its three stages: a selection in the month on show, a month without
// the selection, and a selection made by key. The mouse click at the end covers choosing a day
// from outside the month.
TEST_F(CalendarPagesTest, PanelShowsThePromptUntilADayOfTheMonthIsPicked)
{
    AppState& state = make();
    StatusCalendar panel(state);
    viewtesting::render(panel, {520, 600});
    EXPECT_FALSE(panel.showsPrompt());
    ASSERT_TRUE(panel.agenda());

    // Month 4 is now on show while the selection is still in month 3, which is what brings up the
    // prompt.
    panel.stepMonth(1);
    EXPECT_TRUE(panel.showsPrompt());
    QTest::keyClick(panel.grid(), Qt::Key_Down);
    EXPECT_EQ(state.calendarNavigation().selectedDay, day(1405, 4, 1)) << "the first key picks the first of the month";
    EXPECT_FALSE(panel.showsPrompt());

    // Clicking a greyed day of the next month turns the page to it.
    const auto& cells = panel.grid()->cells();
    // Greyed days can stand at both ends of the grid. Searching from the back finds one that
    // follows the month instead of one that precedes it.
    const auto last = std::find_if(cells.rbegin(), cells.rend(), [](const DayMarks& m) { return m.outside(); });
    ASSERT_NE(last, cells.rend());
    // A reverse iterator's base() points one past its element, hence the - 1. If the match were
    // the last of 42 cells, base() would be end(), the distance 42 and the index 41.
    const int index = static_cast<int>(std::distance(cells.begin(), last.base()) - 1);
    // Copied before the click, because turning the page may refill the cells that the iterator
    // points into.
    const CivilDay greyed = last->day;
    QTest::mouseClick(panel.grid(), Qt::LeftButton, {}, panel.grid()->cellRect(index).center().toPoint());
    EXPECT_EQ(state.calendarNavigation().selectedDay, greyed);
    EXPECT_EQ(state.calendarNavigation().visibleMonth, greyed.monthStart());
}

// Measures the gap under the lowest text at the height the panel asks for itself. If sizeHint()
// came out too small, the last line would run into the card's edge.
TEST_F(CalendarPagesTest, PanelAgendaEndsAboveTheCardsEdge)
{
    for (const char* language : {"en", "fa"}) {
        SCOPED_TRACE(language);
        AppState& state = make(language);
        StatusCalendar panel(state);
        // The direction is set by hand because the panel stands here without a parent or window to
        // inherit it from.
        panel.setLayoutDirection(state.fa() ? Qt::RightToLeft : Qt::LeftToRight);
        viewtesting::render(panel);
        ASSERT_TRUE(panel.agenda());
        auto* prices = panel.findChild<CalendarMarketSummaryView*>();
        ASSERT_TRUE(prices);
        // The prices arrive after the first render, so the test polls. More than one visible label
        // is taken as the sign that the rows are there; measuring earlier would miss the lowest
        // line.
        ASSERT_TRUE(until([&] {
            int rows = 0;
            for (const QLabel* label : prices->findChildren<QLabel*>()) rows += label->isVisibleTo(prices);
            return rows > 1;
        })) << "the day prices load";
        // Rendered a second time because the loaded prices change the height the panel wants.
        viewtesting::render(panel, panel.sizeHint());
        // The lowest text of the panel: the day prices' last line.
        int lowest = 0;
        // Takes the greatest bottom edge in panel coordinates. Hidden and empty labels are
        // skipped, since they occupy room without drawing any text.
        for (const QLabel* label : panel.findChildren<QLabel*>())
            if (label->isVisibleTo(&panel) && !label->text().isEmpty())
                lowest = std::max(lowest, label->mapTo(&panel, QPoint(0, label->height())).y());
        // Without a visible label, lowest would stay 0 and the margin check below would pass for
        // nothing.
        ASSERT_GT(lowest, 0);
        EXPECT_GE(panel.height() - lowest, 12);
    }
}

// Opens the popup twice on one page. The first opening is abandoned after edits and must leave no
// trace in the navigation or in the fields; the second is confirmed with Return.
TEST_F(CalendarPagesTest, MonthJumpGoesAndCancelLeavesTheCalendar)
{
    AppState& state = make("fa");
    CalendarPage page(state, noBanner);
    viewtesting::render(page, {1000, 700});
    page.toggleMonthJump();
    MonthJumpView* jump = page.monthJump()->view();
    EXPECT_EQ(jump->yearField()->text(), QString::fromUtf8("۱۴۰۵"));
    // The picker counts from zero, so month 3 is index 2. In the same way index 11 below leads to
    // month 12.
    EXPECT_EQ(jump->monthPicker()->currentIndex(), 2);

    // QLineEdit::setText() does not emit textEdited, which stands for typing by the user. The
    // lambda emits it by hand so that the view checks the new text.
    const auto type = [&](const QString& text) {
        jump->yearField()->setText(text);
        Q_EMIT jump->yearField()->textEdited(text);
    };
    type(QString::fromUtf8("۱۴۰"));
    EXPECT_TRUE(jump->goButton()->isEnabled()) << "year 140 exists";
    // Persian and Latin digits are mixed on purpose. The text is refused for its length, as the
    // message says.
    type(QString::fromUtf8("۱۴۰66"));
    EXPECT_FALSE(jump->goButton()->isEnabled()) << "five digits";
    // Hiding the popup without confirming counts as cancelling, so the month on show must be
    // unchanged.
    page.monthJump()->hide();
    EXPECT_EQ(state.calendarNavigation().visibleMonth, day(1405, 3, 1));

    page.toggleMonthJump();
    EXPECT_EQ(jump->yearField()->text(), QString::fromUtf8("۱۴۰۵")) << "every opening starts from the month on show";
    type(QStringLiteral("1406"));
    jump->monthPicker()->setCurrentIndex(11);
    // setCurrentIndex() does not emit activated, which a combo box sends for a choice made by the
    // user, so the test sends it itself.
    Q_EMIT jump->monthPicker()->activated(11);
    QTest::keyClick(jump->yearField(), Qt::Key_Return);
    EXPECT_EQ(state.calendarNavigation().visibleMonth, day(1406, 12, 1));
    // The jump changes the month on show and leaves the selected day where it was, as stepping
    // does.
    EXPECT_EQ(state.calendarNavigation().selectedDay, day(1405, 3, 6));
    EXPECT_FALSE(page.monthJump()->isVisible());
}

// The view is used here without page or popup, so what counts is the signal it sends and not a
// change of application state.
TEST_F(CalendarPagesTest, MonthJumpReturnGoesFromEitherField)
{
    for (const bool onPicker : {true, false}) {
        SCOPED_TRACE(onPicker ? "month picker" : "year field");
        MonthJumpView jump;
        jump.start(CalendarNavigation(day(1405, 3, 6)), false);
        viewtesting::render(jump, {235, 160});
        // Collecting the months in a list, instead of keeping the last one, makes a second signal
        // for the same key press show up as a failed comparison.
        std::vector<CivilDay> months;
        QObject::connect(&jump, &MonthJumpView::jumped,
                         [&](const CalendarNavigation& next) { months.push_back(next.visibleMonth); });
        jump.monthPicker()->setCurrentIndex(6);
        Q_EMIT jump.monthPicker()->activated(6);
        QWidget* field = onPicker ? static_cast<QWidget*>(jump.monthPicker()) : jump.yearField();
        QTest::keyClick(field, Qt::Key_Return);
        // Index 6 is month 7, and the month on show is given by its first day. The list must hold
        // exactly this one entry.
        EXPECT_EQ(months, std::vector<CivilDay>{day(1405, 7, 1)});
    }
}

// Puts something of each kind on one day and checks the sections, then follows a task toggle from
// the row through to the stored board.
TEST_F(CalendarPagesTest, AgendaRowsOfADayWithAHolidayAnOccasionAnEventAndADueTask)
{
    AppState& state = make();
    // 14 Khordad 1405 has two public holidays; 15 Khordad one more.
    const CivilDay target = day(1405, 3, 14);
    state.setCalendarNavigation(CalendarNavigation(target));
    ASSERT_TRUE(indexEvents({testing::allDayEvent("trip", target, "ZZ0000")}));
    board->add("Pay rent", TaskColumn::done, target);
    // This task plays two parts. It is due on another day and must not appear among the rows, and
    // it already occupies position 0 of the to-do lane when the other task is moved there.
    board->add("Elsewhere", TaskColumn::todo, day(1405, 3, 15));
    // The tasks were written straight to the board, so the state has to read them again before the
    // agenda is built.
    state.reloadTasks();

    AgendaContent agenda(state, target);
    const QStringList labels = texts<QLabel>(agenda);
    EXPECT_TRUE(labels.contains(QStringLiteral("Public holidays · Iran")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Personal events")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Event trip")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Tasks due")));
    EXPECT_FALSE(labels.contains(QStringLiteral("Nothing scheduled.")));
    const auto holidays = agenda.findChildren<OccasionTitle*>();
    ASSERT_GE(holidays.size(), 2);
    EXPECT_TRUE(holidays.front()->source()) << "the data's source page is a web page";
    const auto tasks = agenda.findChildren<TaskToggleRow*>();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_TRUE(tasks.front()->done());
    EXPECT_EQ(tasks.front()->accessibleDescription(), QStringLiteral("Completed"));

    // The done toggle puts a done task back at the end of the to-do lane.
    tasks.front()->toggleRequested(tasks.front()->task());
    // Read back from the board and not from the widgets, so the check is about what was saved.
    const auto stored = board->tasks();
    const auto rent = std::find_if(stored.begin(), stored.end(), [](const BoardTask& t) { return t.title == "Pay rent"; });
    ASSERT_NE(rent, stored.end());
    EXPECT_EQ(rent->column, TaskColumn::todo);
    // Positions count from zero. With the other task at 0, the end of the lane is 1.
    EXPECT_EQ(rent->position, 1);
    // A changed task must also reach the calendar widget outside the application; the last
    // recorded call shows that it was asked to refresh.
    EXPECT_EQ(widgets->calls.back(), "app.tirak.widget.calendar");
}

// An empty list of events can mean that the day is free or that its read has not ended. Gates hold
// the reads back so that both moments can be observed, for the month at the start and for a month
// reached later.
TEST_F(CalendarPagesTest, AgendasSayNothingScheduledOnlyOnceTheDaysEventsAreRead)
{
    // Days without occasions: one of the month shown at the start, one of another month.
    const auto quiet = [](CivilDay day) {
        while (!DayAgenda::of(day, {}, nullptr, CalendarOccasions::shared()).empty()) day = day.addingDays(1);
        return day;
    };
    const CivilDay thisMonth = quiet(day(1405, 3, 16));
    const CivilDay otherMonth = quiet(day(1405, 8, 1));
    // The search for a quiet day walks forward and could leave the month. These checks keep the
    // two days in different months, which the choice of gate below depends on.
    ASSERT_EQ(thisMonth.month(), 3);
    ASSERT_EQ(otherMonth.month(), 8);
    const QString nothing = AgendaView::nothingScheduled(false);

    // Pairs each view's maker with the matching way to reach its agenda. The static_cast is valid
    // because an entry's agenda function receives the widget made by the same entry.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(AppState&)> make;
        std::function<AgendaView*(QWidget&)> agenda;
    };
    const Case cases[] = {
        {"page", [](AppState& state) { return std::make_unique<CalendarPage>(state, noBanner); },
         [](QWidget& view) -> AgendaView* { return static_cast<CalendarPage&>(view).agenda(); }},
        {"panel", [](AppState& state) { return std::make_unique<StatusCalendar>(state); },
         [](QWidget& view) -> AgendaView* { return static_cast<StatusCalendar&>(view).agenda(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two gates let the first read finish while the read of the other month is still held.
        // Both are declared before the view, so they outlive it within the iteration.
        testing::Gate first;
        testing::Gate second;
        {
            // The store's settings are changed under its mutex because reads may be running on
            // another thread.
            std::lock_guard lock(events->mutex);
            PersonalCalendar calendar;
            calendar.identifier = "cal";
            calendar.title = "Personal";
            events->calendarList = {calendar};
            // The end of the range asked for selects the gate: a read that ends before otherMonth
            // waits on the first, and one that reaches it waits on the second. Both then return an
            // empty list, which is a successful read without events and not a failure.
            events->onRead = [&](const testing::FakeEventStore::Read& read, std::stop_token) {
                (read.through < otherMonth ? first : second).wait();
                return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{});
            };
        }
        // Access has to be granted before make(), so that the state begins reading as it starts.
        events->accessState = CalendarAccess::fullAccess;
        // Started with access: the first read is on its way.
        AppState& state = make();
        state.setCalendarNavigation(CalendarNavigation(thisMonth));
        const std::unique_ptr<QWidget> view = c.make(state);
        viewtesting::render(*view, {1000, 700});
        // Fetches the agenda anew on each call, because a change of day may replace the widget.
        // The text must be visible within the agenda; a hidden label with the same words does not
        // count.
        const auto says = [&] {
            AgendaView* agenda = c.agenda(*view);
            const auto labels = agenda ? agenda->findChildren<QLabel*>() : QList<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
                return label->text() == nothing && label->isVisibleTo(agenda);
            });
        };
        ASSERT_TRUE(c.agenda(*view));
        EXPECT_FALSE(says()) << "during the first read";
        first.open();
        // isBuilding() turning false marks the end of the read. The message is checked after that,
        // with the day itself unchanged.
        ASSERT_TRUE(until([&] { return !state.calendars().isBuilding(); }));
        EXPECT_TRUE(says()) << "once it ended with no events";

        state.setCalendarNavigation(CalendarNavigation(otherMonth));
        ASSERT_TRUE(c.agenda(*view));
        EXPECT_EQ(c.agenda(*view)->day(), otherMonth);
        EXPECT_FALSE(says()) << "during the read of another month";
        second.open();
        ASSERT_TRUE(until([&] { return !state.calendars().isBuilding(); }));
        EXPECT_TRUE(says()) << "once that ended with no events";
        // The callback refers to this iteration's gates. It is removed before they go out of
        // scope, or a later read would wait on a destroyed gate.
        std::lock_guard lock(events->mutex);
        events->onRead = nullptr;
    }
}

// The text of every label in `widget`, joined.
QString rowText(const QWidget* widget)
{
    // findChildren() leaves out the widget it is called on, so a row that is itself a label needs
    // the separate cast below.
    QStringList parts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) parts << label->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) parts << label->text();
    return parts.join(QLatin1Char(' '));
}

// Checks lazy row making from both ends: few rows at the start, then the whole list after
// scrolling, in the right order and without duplicates.
TEST_F(CalendarPagesTest, LongAgendaMakesItsRowsAsTheyScrollIntoViewDownToTheLast)
{
    AppState& state = make();
    const CivilDay target = day(1405, 3, 6);
    state.setCalendarNavigation(CalendarNavigation(target));
    std::vector<SharedEvent> list;
    // The numbers are padded to three digits, e000 to e119, so that sorting by text gives the same
    // order as sorting by number.
    for (int i = 0; i < 120; ++i) list.push_back(testing::allDayEvent(QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), target));
    ASSERT_TRUE(indexEvents(list));
    for (int i = 0; i < 40; ++i) board->add("Task " + std::to_string(i), TaskColumn::todo, target);
    state.reloadTasks();
    // The expected titles come from the state's own order for the day and not from the order of
    // insertion.
    const auto events = state.calendars().events(target);
    ASSERT_EQ(events.size(), 120u);

    // The day's occasions come first; the page's agenda has a caption over each section.
    struct Case {
        const char* name;
        std::function<AgendaView*()> make;
        int captions;
    };
    const Case cases[] = {
        {"page", [&] { return new AgendaContent(state, target); }, 1},
        {"panel", [&] { return new StatusAgenda(state, target); }, 0},
    };
    for (const Case& c : cases) {
        QScrollArea area;
        area.setWidgetResizable(true);
        AgendaView* agenda = c.make();
        area.setWidget(agenda);
        area.resize(360, 500);
        area.show();
        QApplication::processEvents();
        LazyRows* rows = agenda->rows();
        ASSERT_TRUE(rows) << c.name;
        // Counts back from the end, because the number of occasions before the events is not
        // fixed. On the page without occasions there are 1 + 120 + 1 + 40 = 162 rows, so the first
        // task is row 122 and the first event row 122 - 1 - 120 = 1.
        const int firstTask = rows->count() - 40;
        const int firstEvent = firstTask - c.captions - 120;
        // What lies before the first event is captions and occasions. On the page, one occasion
        // adds its own row and its section's caption, which puts the first event at row 3, the
        // upper limit here.
        EXPECT_GE(firstEvent, c.captions) << c.name;
        EXPECT_LE(firstEvent, c.captions + 2) << c.name;
        EXPECT_LT(rows->made(), 90) << c.name << ": only the rows in view are made";

        // Scrolled to its end again and again, the agenda makes the rest.
        EXPECT_TRUE(until([&] {
            // Making rows lengthens the content and moves the scroll bar's maximum, so one jump to
            // the end is not enough and the step is repeated until the counts agree.
            area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
            return rows->made() == rows->count();
        })) << c.name << ": " << rows->made();
        EXPECT_TRUE(rowText(rows->row(firstEvent + 119)).contains(QString::fromStdString(events.back().title))) << c.name;
        EXPECT_TRUE(rowText(rows->row(firstEvent + 60)).contains(QString::fromStdString(events[60].title))) << c.name;
        const auto* last = qobject_cast<TaskToggleRow*>(rows->row(rows->count() - 1));
        ASSERT_TRUE(last) << c.name;
        EXPECT_EQ(last->task().title, "Task 39") << c.name;
        // Rows follow each other down the column.
        EXPECT_GT(rows->row(firstTask)->y(), rows->row(firstEvent + 119)->y()) << c.name;
        // Counts the task widgets themselves, so a row that was made twice would be noticed.
        EXPECT_EQ(agenda->findChildren<TaskToggleRow*>().size(), 40) << c.name;
    }
}

// Covers two opposite demands on the scroll position: a refresh of the day on show must not move
// it, and a change to another day must not carry it over.
TEST_F(CalendarPagesTest, AnotherDayOpensAtItsTopWhileTheSameDayKeepsWhereItWasScrolled)
{
    const CivilDay first = day(1405, 3, 6);
    const CivilDay second = day(1405, 3, 9);
    struct Case {
        const char* name;
        const char* language;
        QSize size;
        bool panel;
    };
    const Case cases[] = {
        {"wide page", "en", {1000, 700}, false}, {"wide page", "fa", {1000, 700}, false},
        {"narrow page", "fa", {600, 700}, false}, {"panel", "en", {360, 600}, true},
        {"panel", "fa", {360, 600}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.language);
        AppState& state = make(c.language);
        state.setCalendarNavigation(CalendarNavigation(first));
        std::vector<SharedEvent> list;
        // Both days get 60 events. If the second were short, its heading would be in view whatever
        // the scroll position and the last check would prove nothing.
        for (int i = 0; i < 60; ++i)
            for (const CivilDay& on : {first, second})
                list.push_back(testing::allDayEvent(std::to_string(on.day()) + "-" + std::to_string(i), on));
        ASSERT_TRUE(indexEvents(list));

        // The page scrolls its own column; the panel lies in the popover's feed.
        std::unique_ptr<QWidget> view;
        // A function and not a pointer, because the agenda widget may be replaced when the day or
        // its contents change.
        std::function<AgendaView*()> agenda;
        if (c.panel) {
            auto feed = std::make_unique<QScrollArea>();
            feed->setWidgetResizable(true);
            auto* panel = new StatusCalendar(state);
            feed->setWidget(panel);
            agenda = [panel] { return panel->agenda(); };
            view = std::move(feed);
        } else {
            auto page = std::make_unique<CalendarPage>(state, noBanner);
            // Captures the raw pointer, since the unique_ptr is moved into `view` on the next
            // line. The page object stays at its address.
            agenda = [page = page.get()] { return page->agenda(); };
            view = std::move(page);
        }
        view->setLayoutDirection(state.fa() ? Qt::RightToLeft : Qt::LeftToRight);
        viewtesting::render(*view, c.size);
        ASSERT_TRUE(agenda());
        QScrollArea* area = nullptr;
        // Climbs from the agenda to the nearest scroll area. This finds the page's inner column as
        // well as the feed around the panel, without naming either.
        for (QWidget* above = agenda()->parentWidget(); above && !area; above = above->parentWidget())
            area = qobject_cast<QScrollArea*>(above);
        ASSERT_TRUE(area);
        QScrollBar* bar = area->verticalScrollBar();
        // Where the day's heading stands in the view.
        const auto heading = [&] {
            // The heading's object name is derived from the agenda's own, so one lookup serves
            // both kinds. Without a heading the result is an empty rectangle, which fails both
            // checks made with it.
            const auto* label = agenda()->findChild<QLabel*>(agenda()->objectName() + QStringLiteral(".heading"));
            return label ? QRect(label->mapTo(area->viewport(), QPoint(0, 0)), label->size()) : QRect();
        };

        // A long day scrolled to its end.
        ASSERT_TRUE(until([&] {
            bar->setValue(bar->maximum());
            return agenda()->rows()->made() == agenda()->rows()->count();
        }));
        // Once the layouts have settled.
        for (int turn = 0; turn < 10; ++turn)
            QApplication::processEvents();
        // Layouts that settled meanwhile may have changed the length, so the bar is sent to the
        // end again before its value is noted.
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        // A heading above the viewport's top proves that the view was really scrolled; otherwise
        // staying in place would be trivial.
        ASSERT_LT(heading().top(), 0);

        // The same day shown again, after a task elsewhere and a new read, stays where it was.
        board->add("Elsewhere", TaskColumn::todo, second);
        state.reloadTasks();
        state.calendars().refresh(false);
        ASSERT_TRUE(until([&] { return !state.calendars().isBuilding(); }));
        QApplication::processEvents();
        EXPECT_EQ(agenda()->day(), first);
        EXPECT_EQ(bar->value(), scrolled);

        // Another day, long too, opens at its top.
        state.setCalendarNavigation(CalendarNavigation(second));
        QApplication::processEvents();
        ASSERT_EQ(agenda()->day(), second);
        // The whole heading has to lie inside the viewport; a heading cut by the top edge fails.
        EXPECT_TRUE(area->viewport()->rect().contains(heading())) << heading().top();
    }
}

// Rows made too late would show as a gap at the foot of the view for one frame. The test looks at
// the state right after the first paint, at a small and a large height.
TEST_F(CalendarPagesTest, AgendaMadeInItsPlaceFillsTheViewAtTheFirstPaint)
{
    AppState& state = make();
    const CivilDay target = day(1405, 3, 6);
    state.setCalendarNavigation(CalendarNavigation(target));
    std::vector<SharedEvent> list;
    for (int i = 0; i < 150; ++i)
        list.push_back(testing::allDayEvent(QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), target));
    ASSERT_TRUE(indexEvents(list));

    struct Case {
        const char* name;
        std::function<AgendaView*(QWidget*)> make;
    };
    const Case cases[] = {
        {"page", [&](QWidget* parent) { return new AgendaContent(state, target, parent); }},
        {"panel", [&](QWidget* parent) { return new StatusAgenda(state, target, parent); }},
    };
    for (const Case& c : cases) {
        std::map<int, int> made;
        for (const int height : {260, 900}) {
            const std::string name = std::string(c.name) + " " + std::to_string(height);
            QScrollArea area;
            area.setWidgetResizable(true);
            area.resize(360, height);
            area.show();
            // Lets the area take its final size first, so that the agenda is made against the real
            // height of the viewport.
            QApplication::processEvents();
            // Made on the area, as the calendars make it, then laid out and painted once.
            AgendaView* agenda = c.make(area.viewport());
            area.setWidget(agenda);
            // repaint() paints at once without returning to the event loop, so rows that would be
            // added by a later event are not yet there.
            area.repaint();
            LazyRows* rows = agenda->rows();
            ASSERT_TRUE(rows) << name;
            // With all rows made, the check on the last one would say nothing about filling the
            // view, so some must remain.
            ASSERT_LT(rows->made(), rows->count()) << name;
            // The last row made ends below the view: no gap at its foot.
            const QWidget* last = rows->row(rows->made() - 1);
            ASSERT_TRUE(last->isVisible()) << name;
            EXPECT_GT(last->mapTo(area.viewport(), QPoint(0, last->height())).y(), area.viewport()->height()) << name;
            made[height] = rows->made();
        }
        // Guards against filling the view by making a fixed large number of rows whatever the
        // height.
        EXPECT_LT(made[260], made[900]) << c.name << ": a short view makes fewer rows";
    }
}

// Changing the text, font or margins of a label must change the height it reports. The expected
// value comes from a plain QLabel set up from scratch with the final values.
TEST_F(CalendarPagesTest, AgendaLabelsMeasureAgainWhatChanged)
{
    make();
    const QString shortText = QStringLiteral("Call");
    const QString longText = QStringLiteral("Quarterly planning meeting with the regional sales teams and the finance "
                                            "department about next year's budget");
    const QFont small = TirakFonts::font(11, QFont::Normal, false);
    const QFont large = TirakFonts::font(20, QFont::Normal, false);
    const auto fresh = [](const QString& text, const QFont& font, const QMargins& margins) {
        QLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setWordWrap(true);
        label.setText(text);
        label.setFont(font);
        label.setContentsMargins(margins);
        return label.heightForWidth(160);
    };
    struct Case {
        const char* name;
        std::function<void(QLabel&)> change;
        QString text;
        QFont font;
        QMargins margins;
    };
    const Case cases[] = {
        {"text", [&](QLabel& label) { label.setText(longText); }, longText, small, {}},
        {"font", [&](QLabel& label) { label.setFont(large); }, shortText, large, {}},
        {"margins", [&](QLabel& label) { label.setContentsMargins(0, 30, 0, 0); }, shortText, small, {0, 30, 0, 0}},
    };
    // The height is asked for once before the change, so a remembered value that is not dropped
    // would come back as a wrong answer afterwards.
    for (const Case& c : cases) {
        QWidget owner;
        QLabel* label = agendaLabel(shortText, small, Qt::black, true, &owner);
        ASSERT_EQ(label->heightForWidth(160), fresh(shortText, small, {})) << c.name;
        c.change(*label);
        EXPECT_EQ(label->heightForWidth(160), fresh(c.text, c.font, c.margins)) << c.name;
    }
}

// Crosses both interface languages with titles in both scripts, so two of the four cases have text
// running against the layout.
TEST_F(CalendarPagesTest, AgendaRowTextsStartAtTheRowsLeadingEdgeWhateverTheirScript)
{
    // A label left to itself aligns by its text's direction: an English title
    // in Persian would sit at the left, far from its bar at the right.
    struct Case {
        const char* language;
        const char* title;
    };
    const Case cases[] = {{"fa", "Team sync"}, {"fa", "جلسهٔ تیم"}, {"en", "Team sync"}, {"en", "جلسهٔ تیم"}};
    const CivilDay target = day(1405, 3, 6);
    for (const Case& c : cases) {
        AppState& state = make(c.language);
        state.setCalendarNavigation(CalendarNavigation(target));
        SharedEvent event = testing::allDayEvent("sync", target);
        event.title = c.title;
        ASSERT_TRUE(indexEvents({event}));
        const BoardTask task = board->add(c.title, TaskColumn::todo, target);
        state.reloadTasks();
        const bool rtl = state.fa();
        const QString title = QString::fromUtf8(c.title);

        const std::pair<const char*, std::function<AgendaView*()>> agendas[] = {
            {"page", [&] { return new AgendaContent(state, target); }},
            {"panel", [&] { return new StatusAgenda(state, target); }},
        };
        for (const auto& [name, makeAgenda] : agendas) {
            SCOPED_TRACE(std::string(c.language) + " " + c.title + " " + name);
            std::unique_ptr<AgendaView> agenda(makeAgenda());
            agenda->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            viewtesting::render(*agenda, {360, 600});
            // The event's and the task's rows: every text beside the title, the time too.
            std::vector<QLabel*> lines;
            // Finds the rows by their title and then takes the labels directly under the same
            // parent, which brings in the time beside an event's title without knowing its text.
            for (QLabel* label : agenda->findChildren<QLabel*>())
                if (label->text() == title)
                    for (QLabel* line : label->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                        lines.push_back(line);
            ASSERT_GE(lines.size(), 3u) << "an event's title and time and a task's title";
            for (QLabel* line : lines) {
                SCOPED_TRACE(line->text().toStdString());
                // Measures what is drawn and not the label's rectangle: a label can fill its row
                // while its text sits at the wrong end. A negative gap means that nothing was
                // drawn.
                const int gap = viewtesting::leadingGap(*line, rtl ? Qt::RightToLeft : Qt::LeftToRight);
                ASSERT_GE(gap, 0) << "it draws nothing";
                EXPECT_LE(gap, 4) << "in a label " << line->width() << " wide";
            }
        }
        // The board is used again for the next case, where this task would otherwise add a row of
        // its own.
        ASSERT_TRUE(board->remove(task.id));
    }
}

// Ordinary focus order knows only widgets that exist. When the last row made has the focus, Tab
// must cause the next row to be made and then move to it.
TEST_F(CalendarPagesTest, TabFromTheLastMadeTaskReachesTheNextOne)
{
    AppState& state = make();
    const CivilDay target = day(1405, 3, 6);
    state.setCalendarNavigation(CalendarNavigation(target));
    for (int i = 0; i < 100; ++i) board->add("Task " + std::to_string(i), TaskColumn::todo, target);
    state.reloadTasks();

    QScrollArea area;
    area.setWidgetResizable(true);
    auto* agenda = new StatusAgenda(state, target);
    area.setWidget(agenda);
    area.resize(360, 400);
    area.show();
    area.activateWindow();
    // Keyboard focus depends on an active window, so the test stops here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    LazyRows* rows = agenda->rows();
    const int made = rows->made();
    ASSERT_LT(made, 100);
    auto* lastMade = qobject_cast<TaskToggleRow*>(rows->row(made - 1));
    ASSERT_TRUE(lastMade);
    // The number is read from the title, "Task 12" giving 12, because occasions before the tasks
    // can make a row's index differ from its task's number.
    const int number = std::stoi(lastMade->task().title.substr(5));
    lastMade->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(lastMade->hasFocus());

    // Each Tab goes to the next task, made or not yet.
    for (int step = 1; step <= 3; ++step) {
        // The key goes to whichever widget has the focus now, so each step continues from the
        // result of the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        const auto* next = qobject_cast<TaskToggleRow*>(QApplication::focusWidget());
        ASSERT_TRUE(next) << step;
        EXPECT_EQ(next->task().title, "Task " + std::to_string(number + step));
    }
    // The first step already leaves the rows that existed at the start, so the count must have
    // grown.
    EXPECT_GT(rows->made(), made);
}

// Forces the board's write to fail and expects the message inside the agenda itself.
TEST_F(CalendarPagesTest, PanelShowsAFailedToggleInline)
{
    AppState& state = make();
    board->add("Call", TaskColumn::todo, day(1405, 3, 6));
    state.reloadTasks();
    StatusAgenda agenda(state, day(1405, 3, 6));
    const auto rows = agenda.findChildren<TaskToggleRow*>();
    ASSERT_EQ(rows.size(), 1);
    const BoardTask task = rows.front()->task();

    // The board's file is replaced by a folder behind the application's back.
    for (const char* name : {"tasks.sqlite", "tasks.sqlite-wal", "tasks.sqlite-shm"})
        std::filesystem::remove(folder / name);
    // SQLite cannot open a folder as its database. The main file and its two side files are
    // removed first, so the name is free and no earlier contents remain.
    std::filesystem::create_directory(folder / "tasks.sqlite");

    agenda.toggle(task);
    EXPECT_FALSE(agenda.failure().isEmpty());
    const auto failure = agenda.findChild<QLabel*>(QStringLiteral("panel.agenda.failure"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), agenda.failure());
}

// Covers a text that fits, a long one in Latin script and a long one in Persian that contains a
// zero-width non-joiner.
TEST_F(CalendarPagesTest, ClampToTwoLinesCutsTheSecondLineWithAnEllipsis)
{
    make();
    const QFont font = TirakFonts::font(12, QFont::Normal, false);
    const QFontMetricsF metrics(font);
    const QString longTitle = QStringLiteral("Quarterly planning meeting with the regional sales teams and the "
                                             "finance department about next year's budget");
    struct Case {
        QString text;
        qreal width;
        bool cut;
    };
    const Case cases[] = {
        {QStringLiteral("Dentist"), 200, false},
        {longTitle, 200, true},
        {QStringLiteral("سفر به شمال با خانواده و دوستان قدیمی برای دیدن جنگل\u200cهای هیرکانی و دریا"), 120, true},
    };
    for (const Case& c : cases) {
        const QString shown = clampToLines(c.text, font, c.width, 2);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), 2) << c.text.toStdString();
        // Compares two truth values, so it catches a missing ellipsis on a cut text as well as a
        // needless one on a text that fits.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_EQ(lines.size(), 2);
        // The ellipsis belongs on the last line; the first must be an unchanged start of the
        // original text.
        EXPECT_TRUE(c.text.startsWith(lines.front())) << "the first line is shown whole: " << shown.toStdString();
        // Half a pixel is allowed for rounding in the text metrics.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
    }
}

// Checks the clamped title inside a real row, where the label's height decides whether both lines
// can be seen.
TEST_F(CalendarPagesTest, PanelEventTitleShowsTwoLinesFromItsStart)
{
    AppState& state = make();
    const CivilDay target = day(1405, 3, 6);
    state.setCalendarNavigation(CalendarNavigation(target));
    const std::string id = "planning meeting with the regional sales teams and the finance department about the "
                           "budget of next year and the hiring plan";
    ASSERT_TRUE(indexEvents({testing::allDayEvent(id, target)}));

    StatusAgenda agenda(state, target);
    agenda.resize(320, 400);
    agenda.show();
    QApplication::processEvents();
    const auto titles = agenda.findChildren<LineClampLabel*>();
    ASSERT_EQ(titles.size(), 1);
    const LineClampLabel& title = *titles.front();
    EXPECT_EQ(title.fullText(), QString::fromStdString("Event " + id));
    // text() holds the clamped form with its line break, while fullText() keeps the whole title.
    const QStringList lines = title.text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << title.text().toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Event planning"))) << "the top line is not cut away";
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    // Both lines fit the label's height.
    const qreal lineSpacing = QFontMetricsF(title.font()).lineSpacing();
    // Line spacing can be fractional while widget heights are whole, hence the floor. With a
    // spacing of 15.4 the height must be at least 30 and less than 46.2, so two lines fit and a
    // third does not.
    EXPECT_GE(title.height(), qFloor(2 * lineSpacing));
    EXPECT_LT(title.height(), 3 * lineSpacing);
    // The row's accessible name carries the uncut title, so a screen reader does not stop at the
    // ellipsis.
    EXPECT_TRUE(title.parentWidget()->accessibleName().startsWith(title.fullText()));
}

// Walks through one session on a single page: the starting date, copying, invalid input, changing
// the calendar, showing the result and opening the page again. Each step builds on the fields the
// last one left.
TEST_F(CalendarPagesTest, ConverterStartsFreshCopiesAndShowsInCalendar)
{
    AppState& state = make();
    ConverterPage page(state);
    viewtesting::render(page, {800, 600});
    EXPECT_EQ(page.fields()->year(), QStringLiteral("1405"));
    EXPECT_EQ(page.heading()->text(), QStringLiteral("Gregorian equivalent"));
    EXPECT_EQ(page.dateLine()->text(), QStringLiteral("May 27, 2026"));
    EXPECT_EQ(page.weekday()->text(), QStringLiteral("Wednesday"));

    page.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Wednesday, May 27, 2026"));
    EXPECT_EQ(page.copyButton()->text(), QStringLiteral("Copied"));
    page.fields()->dayField()->clear();
    // Key clicks go through the field's editing signals as real typing does. The 31st of month 3
    // lies 25 days after the 6th, so May 27 becomes June 21, and the edit also takes back the
    // "Copied" caption.
    QTest::keyClicks(page.fields()->dayField(), QStringLiteral("31"));
    EXPECT_EQ(page.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(page.dateLine()->text(), QStringLiteral("June 21, 2026"));

    QTest::keyClick(page.fields()->dayField(), Qt::Key_Backspace);
    // Two presses remove both digits of 31. The empty field gives the request for input, while the
    // 32 typed next gives the message for an impossible date.
    QTest::keyClick(page.fields()->dayField(), Qt::Key_Backspace);
    EXPECT_FALSE(page.dateLine()->isVisibleTo(&page));
    EXPECT_EQ(page.message()->text(), QStringLiteral("Enter a year, month, and day."));
    QTest::keyClicks(page.fields()->dayField(), QStringLiteral("32"));
    EXPECT_EQ(page.message()->text(), QStringLiteral("Enter a valid date for this calendar."));

    page.pickCalendar(false);
    EXPECT_EQ(page.fields()->year(), QStringLiteral("2026")) << "an invalid date gives way to the selected day";
    EXPECT_EQ(page.fields()->day(), QStringLiteral("27"));
    page.fields()->yearField()->setText(QStringLiteral("2027"));
    // setText() alone does not count as an edit, so the signal is sent by hand to make the page
    // convert the new year.
    Q_EMIT page.fields()->edited();
    page.showInCalendar();
    EXPECT_EQ(state.calendarNavigation(), CalendarNavigation(*CivilDay::fromGregorian(2027, 5, 27)));
    EXPECT_EQ(state.screen(), Destination::calendar);

    // Showing the page again takes the day now selected, May 27, 2027, and returns to Persian
    // input. That is why the year reads 1406 and not 1405.
    page.hide();
    page.show();
    EXPECT_TRUE(page.converter().persianInput()) << "each showing starts again";
    EXPECT_EQ(page.fields()->year(), QStringLiteral("1406"));
}

// Separates two questions: whether a date can be converted and whether the calendar can show it.
// Dates at the edge convert but must not open the calendar.
TEST_F(CalendarPagesTest, ConverterSaysWhenADayIsPastTheCalendarsEdge)
{
    struct Case {
        bool persianInput;
        const char* year;
        const char* month;
        const char* day;
        bool showable;
    };
    const Case cases[] = {
        {true, "1", "1", "1", false},     // before the first month a grid can show
        {true, "1", "2", "15", true},     // the first month the calendar shows
        {true, "9999", "12", "1", false}, // past the last month
        {false, "2027", "5", "27", true},
    };
    AppState& state = make();
    ConverterPage page(state);
    viewtesting::render(page, {800, 600});
    // Starts from the converter's own screen, so staying there and leaving it can be told apart.
    state.navigate(Destination::converter, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "-" + c.month + "-" + c.day);
        // Choosing the calendar can refill the fields, so it comes before the texts are set.
        page.pickCalendar(c.persianInput);
        page.fields()->setTexts(QString::fromUtf8(c.year), QString::fromUtf8(c.month), QString::fromUtf8(c.day));
        Q_EMIT page.fields()->edited();
        ASSERT_TRUE(page.converter().converted());
        EXPECT_EQ(page.showInCalendarButton()->isEnabled(), c.showable);
        EXPECT_EQ(page.outOfRangeNote()->isVisibleTo(&page), !c.showable);
        const CalendarNavigation before = state.calendarNavigation();
        // Called directly even where the button is disabled, so the method itself has to refuse a
        // day the calendar cannot show.
        page.showInCalendar();
        if (!c.showable) {
            EXPECT_EQ(state.calendarNavigation(), before);
            EXPECT_EQ(state.screen(), Destination::converter);
        } else {
            EXPECT_EQ(state.screen(), Destination::calendar);
            // Goes back to the converter, or the next case that must stay there would start on the
            // calendar screen and fail.
            state.navigate(Destination::converter, false);
        }
    }
}

} // namespace
} // namespace tirak
