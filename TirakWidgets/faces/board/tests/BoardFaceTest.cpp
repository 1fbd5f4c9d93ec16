/*
 * Checks the board widget at two levels: the ordering and date wording as plain functions, and the
 * laid-out face as a FacePlan. boardPlan runs an entry through a WidgetSurface, and the tests then
 * find text, symbols and click regions in the plan by the tags that the face gives them. Tags of
 * single tasks end in the task's id, which id() rebuilds from a small number. The last test
 * compares a trimmed entry with one that holds a whole board.
 */
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarAgenda.h"
#include "TirakWidgets/faces/chrome/Numeral.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"

#include <gtest/gtest.h>

namespace tirak::widgets::face {
namespace {

using namespace fixtures;

// Lays the face out as the widget would. A larger top margin leaves less height, which is how the
// lane test forces fewer cards.
FacePlan boardPlan(const TirakEntry& entry, WidgetFamily family, qreal topMargin = 16)
{
    WidgetEnvironment environment;
    environment.family = family;
    environment.contentMargins = {16, topMargin, 16, 16};
    SurfaceInputs inputs;
    // The face reads the language from both the entry and the context, so the surface must be
    // given the entry's own.
    inputs.persian = entry.persian;
    const WidgetSurface surface(inputs, {.themeBackground = true, .brandTab = true}, environment);
    return surface.plan(boardFace(entry, surface.context()));
}

// Pads the number to twelve decimal digits at the end of a fixed UUID: 7 ends in 000000000007. It
// must match the ids that the fixture's task() hands out.
QString id(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// The reverse of id(): reads the last twelve characters back as a number, so orders can be written
// as short lists.
std::vector<int> numbers(const std::vector<BoardTask>& tasks)
{
    std::vector<int> result;
    for (const auto& t : tasks) result.push_back(QString::fromStdString(t.id.toString()).right(12).toInt());
    return result;
}

// Base for the tests that lay out a face, which need the application object first. The order and
// wording tests lay out nothing and do without it.
class BoardFaceTest : public ::testing::Test {
protected:
    void SetUp() override { viewtesting::application(); }
};

TEST(BoardOrderTest, OpenTasksPutProgressFirstThenDatedToDoByDayThenPosition)
{
    struct Case {
        const char* name;
        std::vector<BoardTask> cards;
        std::vector<int> order;
    };
    // In the first case task 5 leads because it is in progress. Task 2 comes before task 1 by day
    // although its position is higher, and the undated 4 and 3 follow by position. In the second
    // case tasks 4 and 5 keep their stored order despite positions 2 and 1. The third would come
    // out reversed if only the day of the month were compared.
    const Case cases[] = {
        {"dated before undated",
         {task(1, "a", TaskColumn::todo, 4, day(1405, 2, 10)), task(2, "b", TaskColumn::todo, 7, day(1405, 2, 2)),
          task(3, "c", TaskColumn::todo, 1), task(4, "d", TaskColumn::todo, 0), task(5, "e", TaskColumn::inProgress, 0)},
         {5, 2, 1, 4, 3}},
        {"same day by position; done left out",
         {task(1, "a", TaskColumn::todo, 3, day(1405, 2, 2)), task(2, "b", TaskColumn::done, 0),
          task(3, "c", TaskColumn::todo, 1, day(1405, 2, 2)), task(4, "d", TaskColumn::inProgress, 2),
          task(5, "e", TaskColumn::inProgress, 1)},
         {4, 5, 3, 1}},
        {"earlier month first", {task(1, "a", TaskColumn::todo, 0, day(1405, 3, 1)), task(2, "b", TaskColumn::todo, 1, day(1405, 2, 30))}, {2, 1}},
        {"only done", {task(1, "a", TaskColumn::done, 0)}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(openTasks(c.cards)), c.order) << c.name;
}

TEST(BoardOrderTest, DueTextSaysTodayOrTheDayAndMonth)
{
    EXPECT_EQ(dueText(today(), today(), false), "Today");
    EXPECT_EQ(dueText(today(), today(), true), "امروز");
    EXPECT_EQ(dueText(day(1405, 2, 3), today(), false), "3 Ordibehesht"); // past days are written like any other
    // Months are those of the Persian calendar in both languages: the second is Ordibehesht, the
    // twelfth Esfand. The digits follow the language too.
    EXPECT_EQ(dueText(day(1405, 12, 29), today(), true), "۲۹ اسفند");
}

TEST_F(BoardFaceTest, MediumListShowsThreeOpenTasksWithLinksAndAdvanceButtons)
{
    for (const bool persian : {false, true}) {
        TirakEntry entry = sampleEntry(persian);
        const FacePlan plan = boardPlan(entry, WidgetFamily::systemMedium);
        const auto titles = plan.tagged<TextRun>("row.title");
        ASSERT_EQ(titles.size(), 3u);
        // Only six characters are compared, because a long title may be elided in its row.
        EXPECT_EQ(titles[0]->text.left(6), QString::fromStdString(entry.cards[4].title).left(6)); // in progress first
        // Dividers stand between rows, so three rows give two.
        EXPECT_EQ(plan.tagged<ShapeItem>("divider").size(), 2u);

        ASSERT_FALSE(plan.regions.empty());
        EXPECT_EQ(plan.regions.front().url, QUrl("lomarin://board"));
        EXPECT_EQ(plan.region("board.title")->url, QUrl("lomarin://board"));
        EXPECT_EQ(plan.region("board.newTask")->url, QUrl("lomarin://new-task"));

        // Task 1 is to-do, so its button starts it. The intent carries the stage the task had when
        // the face was drawn.
        const ClickRegion* start = plan.region("board.advance." + id(1));
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->intent.has_value());
        EXPECT_EQ(start->intent->name, "AdvanceTask");
        EXPECT_EQ(start->intent->parameters.value("task").toString(), id(1).toUpper());
        EXPECT_EQ(start->intent->parameters.value("currentStage").toString(), "todo");
        EXPECT_GE(start->rect.width(), 46);
        EXPECT_GE(start->rect.height(), 23);
        EXPECT_EQ(plan.text("board.advance." + id(1)), persian ? "شروع" : "Start");
        EXPECT_EQ(start->accessibilityText, (persian ? QStringLiteral("شروع · ") : QStringLiteral("Start · "))
                                                + QString::fromStdString(entry.cards[0].title));
        // Task 5 is in progress, so the same kind of button now finishes it.
        const ClickRegion* finish = plan.region("board.advance." + id(5));
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->intent->parameters.value("currentStage").toString(), "inProgress");
        EXPECT_EQ(plan.text("board.advance." + id(5)), persian ? "پایان" : "Done");
        // Button glyph and ink: play in muted for to-do, a check in jade for in progress.
        const FaceContext context{.family = WidgetFamily::systemMedium, .persian = persian};
        // Symbols come in row order, so the first belongs to the task in progress and the next to
        // a to-do task.
        const auto symbols = plan.tagged<SymbolItem>("board.advance.symbol");
        ASSERT_EQ(symbols.size(), 3u);
        EXPECT_EQ(symbols[0]->name, "checkmark");
        EXPECT_EQ(symbols[0]->color, context.jade());
        EXPECT_EQ(symbols[1]->name, "play.fill");
        EXPECT_EQ(symbols[1]->color, context.widgetMuted());
        EXPECT_EQ(plan.text("board.due." + id(1)), persian ? "امروز" : "Today");
        // No click region may reach outside the 364 by 170 widget, in either language.
        for (const auto& region : plan.regions)
            EXPECT_TRUE(QRectF(0, 0, 364, 170).contains(region.rect)) << region.identifier.toStdString();
    }
}

// With two rows the list is capped at 2 × 34 = 68, so the distance from the top of the first
// button to the bottom of the second cannot exceed that.
TEST_F(BoardFaceTest, MediumListOfTwoHasOneDividerAndAtMostSixtyEightPoints)
{
    TirakEntry entry = entryOn(today(), false);
    entry.cards = {task(1, "First", TaskColumn::todo, 0), task(2, "Second", TaskColumn::todo, 1)};
    const FacePlan plan = boardPlan(entry, WidgetFamily::systemMedium);
    const auto titles = plan.tagged<TextRun>("row.title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(plan.tagged<ShapeItem>("divider").size(), 1u);
    const QRectF first = plan.region("board.advance." + id(1))->rect;
    const QRectF second = plan.region("board.advance." + id(2))->rect;
    EXPECT_LE(second.bottom() - first.top(), 68);
}

TEST_F(BoardFaceTest, MessagesTakeThePlaceOfTheContent)
{
    struct Case {
        const char* name;
        WidgetFamily family;
        bool persian;
        bool failed;
        std::vector<BoardTask> cards;
        const char* text;
        const char* glyph;
    };
    // The medium case with a failed read also holds a to-do card, which shows that the failure
    // wins over content. The medium cases with only done tasks are not empty boards, yet nothing
    // in them is open.
    const Case cases[] = {
        {"large, empty", WidgetFamily::systemLarge, false, false, {}, "No tasks yet", "rectangle.3.group"},
        {"large, empty, Persian", WidgetFamily::systemLarge, true, false, {}, "هنوز کاری ثبت نشده", "rectangle.3.group"},
        {"medium, only done", WidgetFamily::systemMedium, false, false, {task(1, "a", TaskColumn::done, 0)}, "No open tasks",
         "checkmark.circle"},
        {"medium, only done, Persian", WidgetFamily::systemMedium, true, false, {task(1, "a", TaskColumn::done, 0)},
         "کار بازی ندارید", "checkmark.circle"},
        {"medium, failed read", WidgetFamily::systemMedium, false, true, {task(1, "a", TaskColumn::todo, 0)},
         "Tasks are unavailable", "exclamationmark.circle"},
        {"large, failed read", WidgetFamily::systemLarge, true, true, {}, "کارها در دسترس نیستند", "exclamationmark.circle"},
    };
    for (const auto& c : cases) {
        TirakEntry entry = entryOn(today(), c.persian);
        entry.taskReadFailed = c.failed;
        entry.cards = c.cards;
        const FacePlan plan = boardPlan(entry, c.family);
        EXPECT_EQ(plan.text("board.message"), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(plan.tagged<SymbolItem>("board.message.symbol").front()->name, c.glyph) << c.name;
        // A message replaces the list, so no row may remain beside it.
        EXPECT_TRUE(plan.tagged<TextRun>("row.title").empty()) << c.name;
        // The header and its two links stay.
        EXPECT_NE(plan.region("board.title"), nullptr) << c.name;
        EXPECT_NE(plan.region("board.newTask"), nullptr) << c.name;
    }
}

// Five cards in one lane, with the height cut in three steps. The number shown and the number in
// the link add up to five each time.
TEST_F(BoardFaceTest, LanesShowAsManyCardsAsFitAndCountTheRest)
{
    TirakEntry entry = entryOn(today(), false);
    // The cards are put into the entry directly, not through takeTasks, so its lane size must come
    // from the cards themselves.
    for (int i = 1; i <= 5; ++i) entry.cards.push_back(task(i, "Card " + std::to_string(i), TaskColumn::todo, i - 1));
    struct Case {
        qreal topMargin;
        std::size_t cards;
        const char* more;
    };
    // The three margins reach the three candidates of the lane in turn: 3 cards, then 2, then 1.
    for (const auto& c : {Case{16, 3, "2 more"}, Case{130, 2, "3 more"}, Case{220, 1, "4 more"}}) {
        const FacePlan plan = boardPlan(entry, WidgetFamily::systemLarge, c.topMargin);
        std::size_t shown = 0;
        // Counts a card once however many text runs its title makes.
        for (int i = 1; i <= 5; ++i) shown += plan.tagged<TextRun>("board.card." + id(i)).empty() ? 0 : 1;
        EXPECT_EQ(shown, c.cards) << c.topMargin;
        EXPECT_EQ(plan.text("board.more.todo"), c.more) << c.topMargin;
        ASSERT_NE(plan.region("board.more.todo"), nullptr);
        EXPECT_EQ(plan.region("board.more.todo")->url, QUrl("lomarin://board"));
        // Lane buttons show the glyph alone, 23 × 23 at least.
        const ClickRegion* button = plan.region("board.advance." + id(1));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->rect.width(), 23);
        EXPECT_GE(button->rect.height(), 23);
        // Lane buttons have no words, so the tag that labels the button in the medium list finds
        // no text here. Card 1 is in every candidate, so its region exists at each margin.
        EXPECT_TRUE(plan.text("board.advance." + id(1)).isEmpty());
    }
}

// A board with only done tasks still draws three lanes instead of the empty message. The undated
// card shows no date, the dated one does, and neither has a button.
TEST_F(BoardFaceTest, LanesWithOnlyDoneTasksCountZeroElsewhere)
{
    for (const bool persian : {false, true}) {
        TirakEntry entry = entryOn(today(), persian);
        entry.cards = {task(1, "Done undated", TaskColumn::done, 0), task(2, "Done dated", TaskColumn::done, 1, day(1405, 2, 1))};
        const FacePlan plan = boardPlan(entry, WidgetFamily::systemLarge);
        EXPECT_EQ(plan.text("lane.count.todo"), persian ? "۰" : "0");
        EXPECT_EQ(plan.text("lane.count.inProgress"), persian ? "۰" : "0");
        EXPECT_EQ(plan.text("lane.count.done"), persian ? "۲" : "2");
        EXPECT_EQ(plan.text("lane.title.done"), persian ? QStringLiteral("انجام\u200cشده") : QStringLiteral("Done"));
        EXPECT_EQ(plan.tagged<ShapeItem>("lane.rule.todo").size(), 1u);
        EXPECT_EQ(plan.region("board.advance." + id(1)), nullptr);
        EXPECT_EQ(plan.region("board.advance." + id(2)), nullptr);
        EXPECT_TRUE(plan.text("board.due." + id(1)).isEmpty());
        EXPECT_EQ(plan.text("board.due." + id(2)), persian ? QStringLiteral("۱ اردیبهشت") : QStringLiteral("1 Ordibehesht"));
        // Lanes run from the leading edge: To Do at the right in Persian.
        const qreal todo = plan.tagged<TextRun>("lane.title.todo").front()->rect.center().x();
        const qreal done = plan.tagged<TextRun>("lane.title.done").front()->rect.center().x();
        // In Persian the layout is mirrored, so the first lane lies to the right of the last.
        EXPECT_EQ(todo > done, persian);
    }
}

// The entry keeps of a large board only what the faces show: the faces draw
// the same cards, buttons and counts from it as from the whole board.
TEST_F(BoardFaceTest, EntryOfALargeBoardShowsTheSameCardsAndCountsAsTheWholeBoard)
{
    constexpr int size = 10000;
    // Picked by i % 4: half of the tasks are done, a quarter to-do and a quarter in progress,
    // which makes 5000, 2500 and 2500.
    const TaskColumn columns[] = {TaskColumn::done, TaskColumn::todo, TaskColumn::done, TaskColumn::inProgress};
    std::vector<BoardTask> board;
    std::size_t todo = 0;
    std::size_t done = 0;
    for (int i = 1; i <= size; ++i) {
        const TaskColumn column = columns[i % 4];
        // To-do tasks: undated, dated over a month and a few due today, positions not in board order.
        std::optional<CivilDay> due;
        // Every seventh task is due between 10 days ago and 20 days ahead, since i % 31 runs from
        // 0 to 30.
        if (i % 7 == 0) due = today().addingDays(i % 31 - 10);
        // Comes after the line above so that it overrides it: the ten multiples of 997 are due
        // today whatever else applies.
        if (i % 997 == 0) due = today();
        // Positions fall as i rises and repeat every 250 tasks, so stored order differs from
        // position order and ties occur.
        board.push_back(task(i, "Task " + std::to_string(i), column, (size - i) % 250, due));
        todo += column == TaskColumn::todo;
        done += column == TaskColumn::done;
    }
    // Flattens a plan into a list of tagged texts and click regions. Comparing two lists checks
    // wording and order together, and a failure prints readable parts.
    const auto shown = [](const FacePlan& plan) {
        QStringList parts;
        for (const TextRun* run : plan.texts()) parts << run->tag + QLatin1Char('=') + run->text;
        for (const ClickRegion& region : plan.regions) parts << region.identifier + QLatin1Char('@') + region.accessibilityText;
        return parts;
    };
    for (const bool persian : {false, true}) {
        // Holds all 10000 cards and serves as the reference, while `kept` goes through takeTasks
        // and holds only a selection.
        TirakEntry whole = entryOn(today(), persian);
        whole.cards = board;
        TirakEntry kept = entryOn(today(), persian);
        kept.takeTasks(board);
        // The sum of what the faces can need at once. It is an upper bound, because one task may
        // be wanted for several reasons.
        EXPECT_LE(kept.cards.size(), 3 * TirakEntry::cardsPerLane + TirakEntry::openShown + TirakEntry::dueShown
                                         + TirakEntry::leadingShown);
        EXPECT_EQ(kept.laneSize(TaskColumn::todo), todo);
        EXPECT_EQ(kept.laneSize(TaskColumn::done), done);
        // The counts must describe the board that was handed in, not the few cards that were kept.
        EXPECT_EQ(kept.taskCount(), std::size_t(size));
        for (const WidgetFamily family : {WidgetFamily::systemLarge, WidgetFamily::systemMedium}) {
            const FacePlan expected = boardPlan(whole, family);
            const FacePlan plan = boardPlan(kept, family);
            EXPECT_EQ(shown(plan), shown(expected)) << persian << int(family);
            // Guards against two equally empty plans passing the comparison above: the large face
            // must show a "more" link or the medium one its rows.
            EXPECT_FALSE(plan.tagged<TextRun>("row.title").empty() && plan.tagged<TextRun>("board.more.todo").empty());
        }
        EXPECT_EQ(boardPlan(kept, WidgetFamily::systemLarge).text("lane.count.todo"),
                  numeral(std::int64_t(todo), persian));
        // The calendar face's tasks due today.
        const auto ids = [](const Agenda& agenda) {
            QStringList found;
            for (const AgendaRow& row : agenda.rows) found << row.id;
            return found;
        };
        EXPECT_EQ(ids(selectAgenda({}, kept, 3)), ids(selectAgenda({}, whole, 3)));
        // Likewise makes sure that the agendas just compared were not both empty.
        EXPECT_FALSE(selectAgenda({}, kept, 3).rows.empty());
    }
}

} // namespace
} // namespace tirak::widgets::face
