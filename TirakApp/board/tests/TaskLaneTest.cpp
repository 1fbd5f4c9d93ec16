/*
 * Drives the board's lanes as a user would, by drops, menus and stage buttons, and compares the
 * order in the store with the cards on show and the error text. Most tests go the same way: make()
 * the board, build() the lanes, show() the window, act on a lane, settle() and compare. The tests
 * that pass true to make() also check the lanes before the write has landed, and some open the
 * same tasks.sqlite a second time to play another program. The last test calls dropTarget() alone,
 * with no window.
 */
#include "TirakApp/board/BoardUndo.h"
#include "TirakApp/board/CardList.h"
#include "TirakApp/board/TaskComposer.h"
#include "TirakApp/board/TaskTile.h"
#include "TirakApp/board/tests/BoardFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QUndoStack>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace tirak::testing {
namespace {

// Cards are named by title, and tile() returns the first match, so the titles within a lane have
// to differ.
class TaskLaneTest : public BoardFixture {
protected:
    // Lanes of titles, stored in that order.
    void build(const std::vector<std::vector<std::string>>& lanes)
    {
        // The outer index picks the column, so an empty inner list holds a lane's place: {{},
        // {"X"}, {}} puts X in progress and leaves the other two lanes empty.
        for (std::size_t i = 0; i < lanes.size(); ++i)
            for (const auto& title : lanes[i])
                board->add(title, allTaskColumns[i], std::nullopt);
        // The adds went to board and not through state, so state has to read the store again
        // before the lanes can show them.
        state->reloadTasks();
    }

    // Finds only cards that have a widget. In a long lane that means the cards near the view, so a
    // title scrolled out of sight fails the test here. The pointer is good only until the lane
    // drops that card's tile.
    TaskTile* tile(TaskLane* lane, const std::string& title)
    {
        for (TaskTile* tile : lane->tiles())
            if (tile->task().title == title)
                return tile;
        ADD_FAILURE() << "no card " << title;
        return nullptr;
    }

    // In the lane's own coordinates, as drop() sends its point to the lane: a card 60 high whose
    // top is at 100 gives 130. A missing card gives 0, with the failure already recorded by
    // tile().
    qreal midpoint(TaskLane* lane, const std::string& title)
    {
        TaskTile* card = tile(lane, title);
        return card ? card->mapTo(lane, QPointF(0, card->height() / 2.0)).y() : 0;
    }

    // A drop as the toolkit delivers it, carrying `text`.
    bool drop(TaskLane* lane, const QByteArray& text, qreal y)
    {
        // Both events keep a pointer to this data, so it has to outlive them. sendEvent() delivers
        // before it returns, so a local is enough.
        QMimeData data;
        data.setData(QStringLiteral("text/plain"), text);
        const QPointF point(lane->width() / 2.0, y);
        QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lane, &enter);
        // Read between the two events, since the drop itself puts the highlight out.
        targetedWhileOver = lane->targeted();
        QDropEvent dropped(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lane, &dropped);
        settle();
        return dropped.isAccepted();
    }

    QByteArray idOf(const std::string& title) { return QByteArray::fromStdString(storedTask(title).id.toString()); }

    // The action of a card's menu with this object name.
    QAction* action(QMenu& menu, const char* name)
    {
        // Goes by object name and not by text, so the same lookup serves the English and the
        // Persian menu. Separators don't match and are passed over.
        for (QAction* action : menu.actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }

    // Overwritten by each drop(), so it tells of the last one only.
    bool targetedWhileOver = false;
};

// Each step starts from the order the step before it left, so the steps can't be shuffled: C goes
// to the top, then back to the end, and only then does B have a place of its own in the middle.
TEST_F(TaskLaneTest, DropsReorderAndMoveAtTheDropPoint)
{
    make();
    build({{"A", "B", "C"}, {"X"}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);

    // Above the first card's middle: to the top.
    EXPECT_TRUE(drop(todo, idOf("C"), midpoint(todo, "A") - 1));
    EXPECT_TRUE(targetedWhileOver);
    // The highlight must not outlast the drop, or the lane would look as if a card still hung over
    // it.
    EXPECT_FALSE(todo->targeted());
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"C", "A", "B"}));

    // Below every other card's middle: to the end.
    EXPECT_TRUE(drop(todo, idOf("C"), midpoint(todo, "B") + 1));
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B", "C"}));

    // At its own place: the order stays, and the write and reloads still happen.
    widgets->calls.clear();
    EXPECT_TRUE(drop(todo, idOf("B"), midpoint(todo, "B")));
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B", "C"}));
    // The calls were cleared just before, so these two belong to this drop alone and not to
    // build() or the earlier moves.
    EXPECT_EQ(widgets->calls.size(), 2u);

    // From another lane, between two cards.
    EXPECT_TRUE(drop(todo, idOf("X"), (midpoint(todo, "A") + midpoint(todo, "B")) / 2));
    // The point lay halfway between two middles. With A's at 30 and B's at 90 it is 60: past A's,
    // not yet at B's, so X goes before B.
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "X", "B", "C"}));
    EXPECT_TRUE(stored(TaskColumn::inProgress).empty());

    // Onto an empty lane: its end.
    TaskLane* done = kanban.lane(TaskColumn::done);
    // The id arrives with a line break after it and is still read. The lane has no cards to
    // compare with, so the height of the point makes no difference.
    EXPECT_TRUE(drop(done, idOf("A") + "\n", 10));
    EXPECT_EQ(stored(TaskColumn::done), (std::vector<std::string>{"A"}));
    EXPECT_EQ(done->countLabel()->text(), QStringLiteral("1"));
    EXPECT_TRUE(state->error().isEmpty());
}

TEST_F(TaskLaneTest, ForeignDropsAreRefusedUnread)
{
    make();
    build({{"A", "B"}, {}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* lane = kanban.lane(TaskColumn::inProgress);
    const QByteArray id = idOf("A");
    // Each text fails in its own way. The padded one holds a real id but is 36 + 64 = 100
    // characters long. The last is A's id with the character at index 8, its first dash, turned
    // into an underscore, so the length is right and the form is not.
    const QByteArray cases[] = {
        "",
        "Buy milk",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",         // 35 characters
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",       // 37 characters
        QByteArray::fromStdString(Uuid::random().toString()), // no such task
        id + QByteArray(64, ' '),                        // a task id in a text too long to read
        id.left(8) + "_" + id.mid(9),
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // Cleared for each text, so an empty list after the drop shows that this very text set off
        // no reload.
        widgets->calls.clear();
        EXPECT_FALSE(drop(lane, text, 10));
        // Text over the lane still lights it up.
        EXPECT_EQ(targetedWhileOver, true);
        EXPECT_TRUE(widgets->calls.empty());
    }
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(state->error().isEmpty());

    // Only a plain text is read; other forms of the same drop are not.
    QMimeData html;
    // setHtml() fills text/html alone, so there is no text/plain to read although the id in it is
    // a real one.
    html.setHtml(QString::fromLatin1(id));
    EXPECT_FALSE(taskIdFromDrop(html));
    QMimeData lower;
    // Letter case makes no difference: the id in lower case is read as the same task.
    lower.setText(QString::fromLatin1(id.toLower()));
    EXPECT_EQ(taskIdFromDrop(lower), storedTask("A").id);
}

TEST_F(TaskLaneTest, MenuMovesReordersAndAdvances)
{
    make();
    build({{"A", "B", "C"}, {"X"}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);

    QMenu menu;
    // What is enabled depends on where the task stands when the menu is filled, so each step below
    // fills a new menu from the task as stored at that moment.
    todo->fillActions(menu, storedTask("A"));
    QStringList texts;
    // A separator becomes "-", so a single comparison covers the texts, their order and the
    // grouping.
    for (QAction* item : menu.actions())
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Edit task and due date\u2026"), "-", "Move to In Progress",
                                  "Move to Done", "-", "Move up", "Move down", "-", "Delete task"}));
    // A is the first of three: there is nothing above it to go before, but there is room below.
    EXPECT_FALSE(action(menu, "board.action.up")->isEnabled());
    EXPECT_TRUE(action(menu, "board.action.down")->isEnabled());

    // Down on the second to last goes to the end; up goes before the upper neighbour.
    QMenu second;
    todo->fillActions(second, storedTask("B"));
    // From A, B, C the card below B is the last, so there is no further card for B to go before
    // and it takes the end of the lane.
    action(second, "board.action.down")->trigger();
    // Read with no settle() in between: on a board made this way the write is finished when
    // trigger() returns.
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "C", "B"}));
    QMenu last;
    todo->fillActions(last, storedTask("B"));
    EXPECT_FALSE(action(last, "board.action.down")->isEnabled());
    action(last, "board.action.up")->trigger();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B", "C"}));

    // Move to another lane: its end.
    QMenu move;
    todo->fillActions(move, storedTask("A"));
    action(move, "board.action.moveTo.inProgress")->trigger();
    settle();
    EXPECT_EQ(stored(TaskColumn::inProgress), (std::vector<std::string>{"X", "A"}));

    // The stage button: in progress goes to the end of done, done back to to do.
    TaskLane* doing = kanban.lane(TaskColumn::inProgress);
    QTest::mouseClick(tile(doing, "X")->stageButton(), Qt::LeftButton);
    // X gets a tile in the done lane only once the lanes have taken in the move, and the next
    // click looks for it there.
    settle();
    EXPECT_EQ(stored(TaskColumn::done), (std::vector<std::string>{"X"}));
    QTest::mouseClick(tile(kanban.lane(TaskColumn::done), "X")->stageButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"B", "C", "X"}));

    // The one-card lane: neither up nor down.
    QMenu single;
    // X has left this lane, so A is alone in it, first and last at once.
    kanban.lane(TaskColumn::inProgress)->fillActions(single, storedTask("A"));
    EXPECT_FALSE(action(single, "board.action.up")->isEnabled());
    EXPECT_FALSE(action(single, "board.action.down")->isEnabled());
}

TEST_F(TaskLaneTest, PersianMenuNamesTheOtherLanes)
{
    make("fa");
    build({{}, {"X"}, {}});
    KanbanBoard& kanban = show(false);
    QMenu menu;
    kanban.lane(TaskColumn::inProgress)->fillActions(menu, storedTask("X"));
    // X is in progress, so the lanes to go to are the two others, each named in Persian within the
    // action's text.
    EXPECT_EQ(action(menu, "board.action.moveTo.todo")->text(), QStringLiteral("انتقال به برای انجام"));
    EXPECT_EQ(action(menu, "board.action.moveTo.done")->text(), QStringLiteral("انتقال به انجام\u200cشده"));
    // The count is written in Persian digits too, not as "1".
    EXPECT_EQ(kanban.lane(TaskColumn::inProgress)->countLabel()->text(), QStringLiteral("۱"));
}

TEST_F(TaskLaneTest, AStaleCardMovesNothingAndTheReloadShowsWhereTheTaskIs)
{
    make();
    build({{"A", "B"}, {}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    // A copy from before the outside change: it still says to do after the file has A in progress.
    const BoardTask seen = storedTask("A");
    // A widget advanced it meanwhile; the app has not reloaded yet.
    TaskStore(folder / "tasks.sqlite").advance(seen.id, TaskColumn::todo);

    QMenu menu;
    todo->fillActions(menu, seen);
    // A reorder within to do, asked for a task that is no longer there.
    action(menu, "board.action.down")->trigger();
    settle();
    // The stale request must not pull A back to to do, and it counts as no error either.
    EXPECT_EQ(stored(TaskColumn::inProgress), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(state->error().isEmpty());
    // The outside write went past state, so the lanes learn of it from the reload that follows the
    // app's own attempt. The size is asserted because A must be the one card here.
    ASSERT_EQ(kanban.lane(TaskColumn::inProgress)->tiles().size(), 1u);
    EXPECT_EQ(todo->tiles().size(), 1u);
}

TEST_F(TaskLaneTest, DeleteOffersUndoThatAFocusedFieldDoesNotTake)
{
    make();
    build({{"A", "B", "C"}, {}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    // Kept whole, so that the end of the test can compare every field and not just the title.
    const BoardTask b = storedTask("B");

    QMenu menu;
    todo->fillActions(menu, b);
    action(menu, "board.action.delete")->trigger();
    settle();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "C"}));
    BoardUndo* undo = BoardUndo::find(window.get());
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->action()->isEnabled());
    EXPECT_EQ(undo->action()->text(), QStringLiteral("Undo Delete task"));

    // Ctrl+Z in a text field is the field's own.
    kanban.setComposing(TaskColumn::done);
    settle();
    QLineEdit* field = kanban.lane(TaskColumn::done)->composer()->field();
    // Focus may arrive some turns after the composer opens. Without it the keys below would miss
    // the field and the check would prove nothing.
    ASSERT_TRUE(until([&] { return field->hasFocus(); }));
    // Gives the field something of its own to undo. That it ends up empty shows the field took
    // Ctrl+Z, while the store shows that the board did not.
    QTest::keyClicks(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(field->text().isEmpty());

    // Elsewhere in the window it undoes the delete, at the old place, once.
    kanban.setComposing(std::nullopt);
    settle();
    // With the composer closed and the focus on the window, no text field is left to claim the
    // keys first.
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B", "C"}));
    // The same task is back, with its id and its place, and not a new one that shares the title.
    EXPECT_EQ(storedTask("B"), b);
    // The undone delete leaves the stack altogether, so it can be neither undone again nor redone.
    EXPECT_FALSE(undo->stack()->canUndo());
    EXPECT_FALSE(undo->stack()->canRedo());
    EXPECT_FALSE(undo->action()->isEnabled());
}

TEST_F(TaskLaneTest, UndoNeverBringsBackWhatAnotherProgramDeleted)
{
    make();
    build({{"A", "B"}, {}, {}});
    KanbanBoard& kanban = show(true);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    // A second store on the same file plays the other program. What it writes is not announced to
    // state.
    const TaskStore other(folder / "tasks.sqlite");

    // Deleted elsewhere first: our delete removes nothing, offers no undo, shows no failure.
    const BoardTask a = storedTask("A");
    other.remove(a.id);
    QMenu menu;
    todo->fillActions(menu, a);
    action(menu, "board.action.delete")->trigger();
    settle();
    EXPECT_TRUE(state->error().isEmpty());
    EXPECT_TRUE(kanban.failure().isEmpty());
    BoardUndo* undo = BoardUndo::find(window.get());
    // There may be no BoardUndo for this window yet, or one with an empty stack. Either way
    // nothing is offered.
    EXPECT_TRUE(!undo || !undo->stack()->canUndo());
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"B"}));
    // A's card goes as well, although it was the other program that removed the task.
    EXPECT_EQ(todo->tiles().size(), 1u);

    // Our delete, then another program puts the task back itself: undo adds no copy.
    const BoardTask b = storedTask("B");
    QMenu second;
    todo->fillActions(second, b);
    action(second, "board.action.delete")->trigger();
    // Looked up again, since the earlier result may have been null and the delete just made needs
    // one to register its undo.
    undo = BoardUndo::find(window.get());
    ASSERT_TRUE(undo);
    other.restore(b);
    // The task is already back under its own id when this runs. The undo still reports success and
    // leaves what it finds as it is.
    EXPECT_TRUE(undo->undo());
    settle();
    // Compares the whole board and not one lane, so a copy would show up in whichever column it
    // landed.
    EXPECT_EQ(board->tasks(), std::vector<BoardTask>{b});
    EXPECT_TRUE(state->error().isEmpty());
}

TEST_F(TaskLaneTest, FailedDeleteRegistersNoUndoAndShowsInThePanel)
{
    make();
    build({{"A"}, {}, {}});
    KanbanBoard& kanban = show(true);
    // Read while the store still works: everything after breakBoard() has to do without it.
    const BoardTask a = storedTask("A");
    breakBoard();
    QMenu menu;
    kanban.lane(TaskColumn::todo)->fillActions(menu, a);
    action(menu, "board.action.delete")->trigger();
    settle();
    EXPECT_FALSE(state->error().isEmpty());
    // The panel shows the very text that state holds, not a message of its own.
    EXPECT_EQ(kanban.failure(), state->error());
    BoardUndo* undo = BoardUndo::find(window.get());
    EXPECT_TRUE(!undo || !undo->stack()->canUndo());
    // The list on show stays.
    EXPECT_EQ(kanban.lane(TaskColumn::todo)->tiles().size(), 1u);
}

// The board file's write lock held by another connection until released.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const std::filesystem::path& file)
    {
        sqlite3_open(file.c_str(), &db_);
        // IMMEDIATE takes the write lock now, where a plain BEGIN would wait for the first write.
        // Other connections can still read, which lets a test call stored() while the lock is
        // held.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Lets go of the lock even when a failed ASSERT leaves the test early.
    ~HeldWriteLock() { release(); }
    void release()
    {
        // A test may release by hand and the destructor then calls again. The null pointer set
        // below turns that second call into nothing.
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Reads the list's cards and not its tiles, so cards out of view count too. This is what the lane
// holds at the moment, which can run ahead of what stored() finds in the file.
std::vector<std::string> titlesShown(TaskLane* lane)
{
    std::vector<std::string> titles;
    for (const BoardTask& card : lane->list()->cards())
        titles.push_back(card.title);
    return titles;
}

TEST_F(TaskLaneTest, ACardWrittenInTheBackgroundMovesAtOnceAndStaysWhereTheStorePutsIt)
{
    make("en", true);
    build({{"A", "B", "C"}, {"X"}, {"D"}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    TaskLane* doing = kanban.lane(TaskColumn::inProgress);
    TaskLane* done = kanban.lane(TaskColumn::done);
    // With background work on, the lanes may fill some turns after show(), so the test waits for
    // the cards before it takes the lock.
    ASSERT_TRUE(until([&] { return titlesShown(todo).size() == 3; }));

    // Taken only now, because build() has to write to the same file first.
    HeldWriteLock lock(folder / "tasks.sqlite");
    // Advanced, then moved before D, while the store cannot write yet: the
    // cards are where they go at once, the file is as it was.
    QTest::mouseClick(tile(todo, "A")->stageButton(), Qt::LeftButton);
    // Checked with no settle(): the card has to change lanes within the click itself, not when the
    // write is done.
    EXPECT_EQ(titlesShown(todo), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(titlesShown(doing), (std::vector<std::string>{"X", "A"}));
    EXPECT_EQ(todo->countLabel()->text(), QStringLiteral("2"));
    QMenu menu;
    todo->fillActions(menu, storedTask("C"));
    action(menu, "board.action.moveTo.done")->trigger();
    EXPECT_EQ(titlesShown(done), (std::vector<std::string>{"D", "C"}));
    // Both moves are still waiting: the file has all three cards in to do while the lane shows B
    // alone.
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B", "C"}));

    lock.release();
    ASSERT_TRUE(until([&] { return stored(TaskColumn::done) == std::vector<std::string>{"D", "C"}; }));
    // The lanes already looked right before the write. Waiting for the work and its reload makes
    // the checks below tell whether the cards stay put once the store has answered.
    waitForBackgroundWork();
    settle();
    EXPECT_EQ(stored(TaskColumn::inProgress), (std::vector<std::string>{"X", "A"}));
    EXPECT_EQ(titlesShown(todo), (std::vector<std::string>{"B"}));
    EXPECT_EQ(titlesShown(doing), (std::vector<std::string>{"X", "A"}));
    EXPECT_EQ(titlesShown(done), (std::vector<std::string>{"D", "C"}));
    // Whole tasks are compared, so places and columns guessed ahead of the write must have given
    // way to the stored ones.
    EXPECT_EQ(state->tasks(), board->tasks());
    EXPECT_TRUE(state->error().isEmpty());

    // A delete and its undo the same way: the card goes at once and comes back in its place.
    QMenu again;
    todo->fillActions(again, storedTask("B"));
    action(again, "board.action.delete")->trigger();
    EXPECT_TRUE(titlesShown(todo).empty());
    ASSERT_TRUE(until([&] { return todo->deletedNotice()->isVisible(); }));
    ASSERT_TRUE(BoardUndo::of(window.get(), *state).undo());
    // On show as soon as undo() returns. The store may follow later, so it is polled below.
    EXPECT_EQ(titlesShown(todo), (std::vector<std::string>{"B"}));
    ASSERT_TRUE(until([&] { return stored(TaskColumn::todo) == std::vector<std::string>{"B"}; }));
}

TEST_F(TaskLaneTest, ABackgroundWriteThatFailsPutsTheCardBackAndSaysWhy)
{
    make("en", true);
    build({{"A", "B"}, {}, {}});
    KanbanBoard& kanban = show(true);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    ASSERT_TRUE(until([&] { return titlesShown(todo).size() == 2; }));
    breakBoard();
    QTest::mouseClick(tile(todo, "A")->stageButton(), Qt::LeftButton);
    // The lane can't know yet that the write will fail, so A leaves at once as in the good case.
    EXPECT_EQ(titlesShown(todo), (std::vector<std::string>{"B"}));
    ASSERT_TRUE(until([&] { return !kanban.failure().isEmpty(); }));
    EXPECT_EQ(kanban.failure(), state->error());
    // No settle() after the wait: by the time the message is up, A is back in its old place at the
    // top.
    EXPECT_EQ(titlesShown(todo), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(titlesShown(kanban.lane(TaskColumn::inProgress)).empty());
}

TEST_F(TaskLaneTest, ALongLaneMakesOnlyTheCardsInViewAndScrollsToTheRest)
{
    make();
    std::vector<std::string> titles;
    for (int i = 0; i < 300; ++i)
        titles.push_back("Card " + std::to_string(i));
    build({{}, {}, titles});
    KanbanBoard& kanban = show(false);
    TaskLane* done = kanban.lane(TaskColumn::done);
    EXPECT_EQ(done->countLabel()->text(), QStringLiteral("300"));
    // cards() counts every task of the lane, while tiles() below holds only those that have been
    // given a widget.
    EXPECT_EQ(done->cards().size(), 300u);
    const auto inView = done->tiles();
    ASSERT_FALSE(inView.empty());
    EXPECT_LT(inView.size(), 30u);
    EXPECT_EQ(inView.front()->task().title, "Card 0");

    // The list learns every height while idle, then scrolls to the last card.
    ASSERT_TRUE(until([&] { return done->list()->measuredCount() == 300; }));
    // The bar's range rests on the heights known so far, so its maximum is read only after all 300
    // are in.
    QScrollBar* bar = done->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    const auto atEnd = done->tiles();
    ASSERT_FALSE(atEnd.empty());
    EXPECT_EQ(atEnd.back()->task().title, "Card 299");
    EXPECT_LT(atEnd.size(), 30u);
    const QRect last = atEnd.back()->geometry();
    EXPECT_LE(last.bottom(), done->list()->viewport()->height()) << "the last card is wholly in view";

    // A drop between two cards in view lands between them.
    const std::string upper = atEnd[atEnd.size() - 3]->task().title;
    // Card 299 is the last in view, so upper is Card 297 and the point lies between it and Card
    // 298. Card 0 has no tile down here, so its id comes from the store.
    EXPECT_TRUE(drop(done, idOf("Card 0"), (midpoint(done, upper) + midpoint(done, atEnd[atEnd.size() - 2]->task().title)) / 2));
    const auto order = stored(TaskColumn::done);
    const auto at = std::find(order.begin(), order.end(), upper);
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*(at + 1), "Card 0");
}

TEST_F(TaskLaneTest, AMoveBeforeTheFirstPaintLandsAndTheLaneStillLearnsEveryCard)
{
    make();
    std::vector<std::string> titles;
    for (int i = 0; i < 200; ++i)
        titles.push_back("Card " + std::to_string(i));
    build({{"Moved"}, {}, titles});
    // On show, before any turn has run: the heights out of view are unknown.
    window = std::make_unique<HostWindow>();
    // Put together by hand and not with show(), so that no turn of the event loop runs before the
    // move. The window is the parent and owns the board.
    auto* kanban = new KanbanBoard(*state, false, window.get());
    window->layout()->addWidget(kanban);
    window->resize(960, 640);
    window->show();
    TaskLane* done = kanban->lane(TaskColumn::done);
    // Guards the test's own footing: with every height known already, the move would prove
    // nothing.
    EXPECT_LT(done->list()->measuredCount(), 200u);
    // The last argument is the card to land before, so the order becomes Card 0, Moved, Card 1 and
    // the new card has index 1.
    kanban->lane(TaskColumn::todo)->move(storedTask("Moved"), TaskColumn::done, storedTask("Card 1").id);
    EXPECT_EQ(stored(TaskColumn::done)[1], "Moved");

    // The 200 built cards and the one moved in: the insertion must not make the idle measuring
    // lose count.
    ASSERT_TRUE(until([&] { return done->list()->measuredCount() == 201; }));
    EXPECT_EQ(done->countLabel()->text(), QStringLiteral("201"));
    auto inView = done->tiles();
    ASSERT_GE(inView.size(), 3u);
    EXPECT_EQ(inView[1]->task().title, "Moved");
    EXPECT_EQ(inView[2]->task().title, "Card 1");
    // The last card is reachable.
    QScrollBar* bar = done->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    inView = done->tiles();
    ASSERT_FALSE(inView.empty());
    EXPECT_EQ(inView.back()->task().title, "Card 199");
    EXPECT_LE(inView.back()->geometry().bottom(), done->list()->viewport()->height());
}

TEST_F(TaskLaneTest, AWriteRemakesOnlyTheCardItChanged)
{
    make();
    build({{"A", "B", "C", "D"}, {"X"}, {}});
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    // A QPointer turns null when its tile is deleted, so a kept tile can be told from a new one
    // that shows the same title.
    std::map<std::string, QPointer<TaskTile>> before;
    for (TaskTile* card : todo->tiles())
        before[card->task().title] = card;
    ASSERT_EQ(before.size(), 4u);

    tile(todo, "B")->stageButton()->click();
    settle();
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(todo->countLabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(kanban.lane(TaskColumn::inProgress)->countLabel()->text(), QStringLiteral("2"));
    // C and D only moved up a place: every card but the advanced one stays.
    for (const char* kept : {"A", "C", "D"})
        EXPECT_EQ(tile(todo, kept), before[kept].data()) << kept;
    // B's old tile is gone. Its card in the next lane is another widget.
    EXPECT_FALSE(before["B"]);
    // A kept tile must still take in the changed task, or it would go on holding the place C had
    // before B left.
    EXPECT_EQ(tile(todo, "C")->task(), storedTask("C")) << "the card holds its new place";
}

TEST_F(TaskLaneTest, ADeleteSaysSoInItsLaneAndItsUndoPutsTheCardBack)
{
    for (const char* language : {"en", "fa"}) {
        SCOPED_TRACE(language);
        make(language);
        // Clears whatever the store holds, so that tasks from the English round can't stand beside
        // the A and B of the Persian one.
        for (const BoardTask& old : board->tasks())
            board->remove(old.id);
        build({{"A", "B"}, {}, {}});
        KanbanBoard& kanban = show(true);
        TaskLane* todo = kanban.lane(TaskColumn::todo);
        EXPECT_FALSE(todo->deletedNotice()->isVisible());

        QMenu menu;
        todo->fillActions(menu, storedTask("A"));
        action(menu, "board.action.delete")->trigger();
        settle();
        ASSERT_TRUE(todo->deletedNotice()->isVisible());
        const bool fa = std::string(language) == "fa";
        EXPECT_EQ(todo->deletedNotice()->accessibleDescription(),
                  fa ? QStringLiteral("واگرد حذف کار") : QStringLiteral("Undo Delete task"));
        // Found by object name, as its text changes with the language.
        auto* undo = todo->deletedNotice()->findChild<QAbstractButton*>(QStringLiteral("board.lane.undo"));
        ASSERT_TRUE(undo);
        EXPECT_EQ(undo->text(), fa ? QStringLiteral("واگرد") : QStringLiteral("Undo"));
        undo->click();
        settle();
        EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A", "B"}));
        EXPECT_FALSE(todo->deletedNotice()->isVisible()) << "nothing is left to undo";
        // Takes down this round's window before make() sets up the next.
        window.reset();
        settle();
    }
}

TEST_F(TaskLaneTest, DropTargetSkipsTheDraggedCardAndCardsWithoutMidpoints)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    const auto card = [](Uuid id, std::string title) {
        BoardTask task;
        task.id = id;
        task.title = std::move(title);
        return task;
    };
    const std::vector<BoardTask> cards{card(a, "A"), card(b, "B"), card(c, "C")};
    const std::vector<std::pair<Uuid, qreal>> mids{{a, 10}, {c, 50}};
    // No target means the end of the lane. The first card whose middle lies below y wins, leaving
    // out the dragged card and those without a middle. With A dragged to 20, A is skipped, B has
    // no middle and 20 is above 50, so the answer is C. At 60 both middles are passed, so it is
    // the end.
    const struct {
        qreal y;
        Uuid dragged;
        std::optional<Uuid> target;
    } cases[] = {
        {5, b, a},        // above A
        {10, b, c},       // exactly on A's middle: not above it
        {20, c, std::nullopt}, // B has no midpoint, C is dragged
        {20, a, c},
        {60, b, std::nullopt},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.y);
        EXPECT_EQ(dropTarget(cards, mids, t.y, t.dragged), t.target);
    }
}

} // namespace
} // namespace tirak::testing
