/*
 * Follows a new task from the lane's composer to the board file. The board opens the composer in
 * one lane, keys and clicks go to its field and button, and the result is read back from the
 * store, the board and the recorded widget reloads. The first suite looks at the caret of an empty
 * field in both languages; the second runs its tests on the wide and on the compact board, which
 * differ in where a failed write is shown.
 */
#include "TirakApp/board/TaskComposer.h"
#include "TirakApp/board/tests/BoardFixture.h"

#include <QLineEdit>
#include <QToolButton>

namespace tirak::testing {
namespace {

class EmptyFieldCaretTest : public BoardFixture {};

TEST_F(EmptyFieldCaretTest, AnEmptyFieldPutsItsCaretOnTheLeadingSide)
{
    for (const char* language : {"fa", "en"}) {
        SCOPED_TRACE(language);
        make(language);
        KanbanBoard& kanban = show(false);
        kanban.setComposing(TaskColumn::todo);
        settle();
        QLineEdit* field = kanban.lane(TaskColumn::todo)->composer()->field();
        ASSERT_TRUE(field->text().isEmpty());
        const bool fa = std::string(language) == "fa";
        field->repaint(); // the field places its text as it paints
        const int caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // Both sides are booleans: in a field 300 wide a caret at 290 gives true, which is right
        // for Persian and wrong for English.
        EXPECT_EQ(caret > field->width() / 2, fa) << caret << " of " << field->width();
        // Typed in, the text's own direction places it as before.
        QTest::keyClicks(field, QStringLiteral("Call"));
        field->repaint();
        // Expected in both languages: Latin letters run left to right, so the caret leaves the
        // right side of the Persian field too.
        EXPECT_LT(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), field->width() / 2);
        // The board was built on the current AppState, and make() replaces that state in the next
        // pass, so the window has to go first.
        window.reset();
        settle();
    }
}

// The parameter is the board's compact flag: false for the wide board of the window, true for the
// panel's.
class TaskComposerTest : public BoardFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool compact() const { return GetParam(); }

    // Returns null when the lane shows no composer. The pointer holds as long as that composer
    // stays open; after a close, open() must be called again for the new one.
    TaskComposer* open(KanbanBoard& kanban, TaskColumn column)
    {
        kanban.setComposing(column);
        settle();
        return kanban.lane(column)->composer();
    }
};

TEST_P(TaskComposerTest, ReturnAddsTheTrimmedTitleAtTheEndOfItsLaneAndCloses)
{
    make();
    board->add("First", TaskColumn::inProgress, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(compact());
    TaskComposer* composer = open(kanban, TaskColumn::inProgress);
    ASSERT_TRUE(composer);
    // The field takes the focus as soon as the composer shows.
    EXPECT_TRUE(until([&] { return composer->field()->hasFocus(); }));
    EXPECT_EQ(composer->field()->accessibleName(), QStringLiteral("New task in In Progress"));

    // Forgets reloads recorded during the set-up, so the list checked below belongs to this one
    // add.
    widgets->calls.clear();
    QTest::keyClicks(composer->field(), QStringLiteral("  Call the bank  "));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(TaskColumn::inProgress), (std::vector<std::string>{"First", "Call the bank"}));
    EXPECT_FALSE(storedTask("Call the bank").dueDate);
    EXPECT_FALSE(kanban.composing());
    EXPECT_FALSE(kanban.lane(TaskColumn::inProgress)->composer());
    EXPECT_EQ(kanban.lane(TaskColumn::inProgress)->countLabel()->text(), QStringLiteral("2"));
    // The whole list is compared, so a second round of reloads, or the other order, fails as well.
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"app.tirak.widget.tasks", "app.tirak.widget.calendar"}));

    // Reopened, it starts empty.
    composer = open(kanban, TaskColumn::inProgress);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->field()->text().isEmpty());
}

TEST_P(TaskComposerTest, BlankTextAddsNothingAndEscapeClosesWithoutAdding)
{
    make();
    KanbanBoard& kanban = show(compact());
    TaskComposer* composer = open(kanban, TaskColumn::todo);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(until([&] { return composer->field()->hasFocus(); }));

    // Empty: the button cancels; Return does nothing.
    EXPECT_EQ(composer->submitButton()->accessibleName(), QStringLiteral("Cancel"));
    // Return and the button part ways on an empty field: the button closes the composer, Return
    // leaves it open.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(kanban.composing(), TaskColumn::todo);

    // Spaces only count as text for the button, but are never added.
    QTest::keyClicks(composer->field(), QStringLiteral("   "));
    EXPECT_EQ(composer->submitButton()->accessibleName(), QStringLiteral("Add task"));
    // Two rules meet here: the button's name goes by the raw text, adding goes by the trimmed
    // text. Three spaces therefore offer "Add task", yet neither the click nor Return stores a
    // card or closes the composer.
    QTest::mouseClick(composer->submitButton(), Qt::LeftButton);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(board->tasks().empty());
    EXPECT_EQ(kanban.composing(), TaskColumn::todo);

    // Escape closes the composer only: the window does not see it.
    QTest::keyClicks(composer->field(), QStringLiteral("Draft"));
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(kanban.composing());
    EXPECT_TRUE(board->tasks().empty());
    // The host window notes keys that nothing inside accepted, so an Escape found here would have
    // gone past the composer.
    EXPECT_FALSE(window->keys.contains(Qt::Key_Escape));

    // With nothing typed the button closes it.
    composer = open(kanban, TaskColumn::done);
    ASSERT_TRUE(composer);
    QTest::mouseClick(composer->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(kanban.composing());
}

TEST_P(TaskComposerTest, FailedAddKeepsTheTextAndShowsTheFailure)
{
    make();
    KanbanBoard& kanban = show(compact());
    TaskComposer* composer = open(kanban, TaskColumn::todo);
    ASSERT_TRUE(composer);
    // The store is broken after the board has loaded and the composer is open, so the add is the
    // first thing to fail.
    breakBoard();
    widgets->calls.clear();
    QTest::keyClicks(composer->field(), QStringLiteral("Pay rent"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(kanban.composing(), TaskColumn::todo);
    // The very same composer must survive, not a new one with the text copied over.
    ASSERT_EQ(kanban.lane(TaskColumn::todo)->composer(), composer);
    EXPECT_EQ(composer->field()->text(), QStringLiteral("Pay rent"));
    EXPECT_FALSE(state->error().isEmpty());
    // Nothing was stored, so the widgets have nothing new to read and must not be told to reload.
    EXPECT_TRUE(widgets->calls.empty());
    // The panel has no alert: the failure shows under the field.
    EXPECT_EQ(composer->failure(), compact() ? state->error() : QString());
}

INSTANTIATE_TEST_SUITE_P(WindowAndPanel, TaskComposerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "panel" : "window"; });

} // namespace
} // namespace tirak::testing
