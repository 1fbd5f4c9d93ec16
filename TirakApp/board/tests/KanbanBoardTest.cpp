/*
 * Drives a whole board, wide as in the window or compact as in the panel, and checks which lane
 * composes, which task is edited and what is listed as unreadable. Tests put rows into the store,
 * have the AppState reload them, show a board and then click or call it as a user would. Because
 * composers, editors and sheets may go by deferred deletion, the tests settle before they look at
 * what is left. The store, the state and the board share one temporary folder per test.
 */
#include "TirakApp/board/TaskComposer.h"
#include "TirakApp/board/tests/BoardFixture.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <sqlite3.h>

namespace tirak::testing {
namespace {

class KanbanBoardTest : public BoardFixture {};

TEST_F(KanbanBoardTest, AFocusRequestOpensTheToDoComposerOfTheWideBoardOnly)
{
    make();
    // The request is made before any board exists, so it has to wait in the state until a board
    // that answers it comes up.
    state->setFocusNew(2);
    // The panel's board leaves the request for the window.
    KanbanBoard& compact = show(true);
    EXPECT_FALSE(compact.composing());
    EXPECT_EQ(state->focusNew(), 2);

    // show() replaces the window, and the earlier board goes with it as its child, so `compact`
    // must not be touched from here on.
    KanbanBoard& wide = show(false);
    EXPECT_EQ(wide.composing(), TaskColumn::todo);
    EXPECT_EQ(state->focusNew(), 0);
    TaskComposer* composer = wide.lane(TaskColumn::todo)->composer();
    ASSERT_TRUE(composer);
    // Focus may arrive some event loop passes after the composer appears, so this polls instead of
    // checking once.
    EXPECT_TRUE(until([&] { return composer->field()->hasFocus(); }));

    // One composer at a time: a request while another lane composes moves it.
    wide.setComposing(TaskColumn::inProgress);
    settle();
    EXPECT_FALSE(wide.lane(TaskColumn::todo)->composer());
    EXPECT_TRUE(wide.lane(TaskColumn::inProgress)->composer());
    state->setFocusNew(1);
    settle();
    EXPECT_EQ(wide.composing(), TaskColumn::todo);
    EXPECT_FALSE(wide.lane(TaskColumn::inProgress)->composer());
    EXPECT_EQ(state->focusNew(), 0);
}

TEST_F(KanbanBoardTest, AddButtonsOpenTheirLanesComposer)
{
    make();
    board->add("A", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(false);
    TaskLane* todo = kanban.lane(TaskColumn::todo);
    TaskLane* doing = kanban.lane(TaskColumn::inProgress);
    // A lane with cards has the header button; an empty lane the empty-lane button.
    EXPECT_TRUE(todo->addButton()->isVisible());
    EXPECT_FALSE(todo->emptyAddButton());
    EXPECT_FALSE(doing->addButton()->isVisible());
    EXPECT_FALSE(doing->countLabel()->isVisible());
    ASSERT_TRUE(doing->emptyAddButton());
    EXPECT_EQ(doing->emptyAddButton()->accessibleName(), QStringLiteral("Add task to In Progress"));

    QTest::mouseClick(doing->emptyAddButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(kanban.composing(), TaskColumn::inProgress);
    EXPECT_FALSE(doing->emptyAddButton());
    // Nothing closes the In Progress composer first: the click itself has to move composing from
    // one lane to the other.
    QTest::mouseClick(todo->addButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(kanban.composing(), TaskColumn::todo);
    EXPECT_FALSE(todo->addButton()->isVisible());
    ASSERT_TRUE(kanban.newTaskButton());
    // Composing starts in another lane, so the expectation below cannot be met by what the
    // previous click left.
    kanban.setComposing(TaskColumn::done);
    QTest::mouseClick(kanban.newTaskButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(kanban.composing(), TaskColumn::todo);
}

TEST_F(KanbanBoardTest, PersianLanesRunRightToLeft)
{
    make("fa");
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        KanbanBoard& kanban = show(compact);
        const int todo = kanban.lane(TaskColumn::todo)->mapTo(window.get(), QPoint()).x();
        const int doing = kanban.lane(TaskColumn::inProgress)->mapTo(window.get(), QPoint()).x();
        const int done = kanban.lane(TaskColumn::done)->mapTo(window.get(), QPoint()).x();
        EXPECT_GT(todo, doing);
        EXPECT_GT(doing, done);
        // The last lane must keep a usable width even in the 520 wide compact window, not just the
        // right place.
        EXPECT_GT(kanban.lane(TaskColumn::done)->width(), 60);
    }
}

TEST_F(KanbanBoardTest, CancelEditingClosesTheSheetAndTheComposer)
{
    make();
    board->add("A", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(false);
    // Composer and sheet are open together, so one cancelEditing() has to close both.
    kanban.setComposing(TaskColumn::done);
    kanban.setEditing(state->tasks().front());
    settle();
    ASSERT_TRUE(kanban.sheet());
    kanban.cancelEditing();
    settle();
    EXPECT_FALSE(kanban.sheet());
    EXPECT_FALSE(kanban.editing());
    EXPECT_FALSE(kanban.composing());

    // Dismissing the sheet itself ends the editing too.
    kanban.setEditing(state->tasks().front());
    settle();
    ASSERT_TRUE(kanban.sheet());
    // Here the sheet closes from its own side; if the board were not told, it would go on holding
    // a task as edited with no sheet to show it.
    kanban.sheet()->reject();
    settle();
    EXPECT_FALSE(kanban.editing());
}

// Hiding the window and hiding the board both make the board invisible, but Qt marks a widget
// hidden in its own right just in the second case. The board has to tell them apart: the first
// keeps the draft, the second drops it along with the editor.
TEST_F(KanbanBoardTest, LeavingTheBoardDropsTheDraftAndTheEditor)
{
    make();
    board->add("A", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "panel tab" : "window page");
        KanbanBoard& kanban = show(compact);
        kanban.setComposing(TaskColumn::done);
        settle();
        ASSERT_TRUE(kanban.lane(TaskColumn::done)->composer());
        QTest::keyClicks(kanban.lane(TaskColumn::done)->composer()->field(), QStringLiteral("Draft"));

        // Hiding the whole window (the panel closing) keeps both.
        window->hide();
        window->show();
        settle();
        ASSERT_TRUE(kanban.lane(TaskColumn::done)->composer());
        EXPECT_EQ(kanban.lane(TaskColumn::done)->composer()->field()->text(), QStringLiteral("Draft"));

        kanban.setEditing(state->tasks().front());
        settle();
        ASSERT_TRUE(kanban.editor());
        // Another page or tab comes up in the board's place, then the board again.
        kanban.hide();
        settle();
        kanban.show();
        settle();
        EXPECT_FALSE(kanban.editing());
        EXPECT_FALSE(kanban.editor());
        EXPECT_FALSE(kanban.composing());
        // Opening the same lane again shows that the text is gone, not merely out of sight with
        // its composer.
        kanban.setComposing(TaskColumn::done);
        settle();
        ASSERT_TRUE(kanban.lane(TaskColumn::done)->composer());
        EXPECT_EQ(kanban.lane(TaskColumn::done)->composer()->field()->text(), QString());
    }
}

TEST_F(KanbanBoardTest, UnreadableRowsAreListedAndCanBeRemoved)
{
    make();
    board->add("A", TaskColumn::todo, std::nullopt);
    board->add("B", TaskColumn::todo, std::nullopt);
    {
        // Another version wrote a stage this one does not know.
        sqlite3* db = nullptr;
        // The stage is changed by plain SQL on a second connection, since the board's own calls
        // take a TaskColumn and cannot express an unknown one. The connection is closed before the
        // state reloads.
        ASSERT_EQ(sqlite3_open((folder / "tasks.sqlite").c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, "UPDATE tasks SET stage = 'someday' WHERE title = 'B'", nullptr, nullptr,
                                    &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    state->reloadTasks();
    ASSERT_EQ(state->unreadableTasks().size(), 1u);
    EXPECT_EQ(state->tasks().size(), 1u);

    for (const bool compact : {false, true}) {
        KanbanBoard& kanban = show(compact);
        EXPECT_TRUE(kanban.unreadableList()->isVisible());
        EXPECT_EQ(kanban.lane(TaskColumn::todo)->tiles().size(), 1u);
    }
    KanbanBoard& kanban = show(true);
    auto* remove = kanban.unreadableList()->findChild<QAbstractButton*>(QStringLiteral("board.unreadable.remove"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_TRUE(state->unreadableTasks().empty());
    // The row must be gone from the file as well as from the state, or the next reload would bring
    // it back.
    EXPECT_TRUE(board->board().unreadable.empty());
    EXPECT_EQ(stored(TaskColumn::todo), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(kanban.unreadableList()->isVisible());
}

} // namespace
} // namespace tirak::testing
