/*
 * Edits stored tasks through the board's editor, which the wide board puts in a sheet and the
 * compact one shows in place of its lanes. Tests open it on a task read from the store, change the
 * title, the date switch and the three date fields, then save or cancel and compare the store, the
 * board and the widget reloads. Save is open to a title that is not blank with the date switched
 * off or naming a real day.
 */
#include "TirakApp/board/BoardLabel.h"
#include "TirakApp/board/TaskEditor.h"
#include "TirakApp/board/tests/BoardFixture.h"
#include "TirakApp/fields/DateFields.h"
#include "TirakCore/views/common/WindowSheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace tirak::testing {
namespace {

class TaskEditorTest : public BoardFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool compact() const { return GetParam(); }

    // Opens the editor on the task as stored, not on the state's copy, and gives it time to take
    // the focus. The outcome of that wait is not checked here, so a test that depends on focus has
    // to expect it itself. Returns null if no editor came up.
    TaskEditor* edit(KanbanBoard& kanban, const std::string& title)
    {
        kanban.setEditing(storedTask(title));
        settle();
        TaskEditor* editor = kanban.editor();
        if (editor)
            until([&] { return editor->titleField()->hasFocus(); });
        return editor;
    }

    // Replaces all three parts as a user would, by keys, so the fields and the editor react as to
    // real typing. An empty text just leaves its field empty. The three parts are typed in turn,
    // so the date may be invalid in between; look at the editor after the call.
    void setDate(TaskEditor* editor, const QString& year, const QString& month, const QString& day)
    {
        DateFields* fields = editor->dateFields();
        for (auto [field, text] : {std::pair{fields->yearField(), year}, {fields->monthField(), month},
                                   {fields->dayField(), day}}) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            // Typed one key at a time, in whatever script.
            for (const QChar c : text) {
                // The event carries the character as its text, which is what a line edit inserts.
                // QTest::keyClicks would pass it through Latin-1 and lose Persian and Arabic
                // digits.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
        }
    }
};

TEST_P(TaskEditorTest, OpensOnTheTaskAndSavesTitleAndDueDay)
{
    make();
    board->add("Pay rent", TaskColumn::inProgress, std::nullopt);
    board->add("Other", TaskColumn::inProgress, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(compact());
    TaskEditor* editor = edit(kanban, "Pay rent");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->titleField()->hasFocus());
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Pay rent"));
    EXPECT_FALSE(editor->dateSwitch()->isChecked());
    EXPECT_EQ(kanban.sheet() != nullptr, !compact());
    // The panel shows the editor in place of the lanes.
    EXPECT_EQ(kanban.lane(TaskColumn::todo)->isVisible(), !compact());

    // Turning the switch on (a click on its label) offers the calendar's selected day.
    const QWidget* sw = editor->dateSwitch();
    // The default click would land in the middle of the switch; this one lands 4 pixels from its
    // right end, well away from the box at the left.
    QTest::mouseClick(editor->dateSwitch(), Qt::LeftButton, Qt::NoModifier, QPoint(sw->width() - 4, sw->height() / 2));
    EXPECT_TRUE(editor->dateSwitch()->isChecked());
    EXPECT_FALSE(editor->dateFields()->isHidden());
    // The fixture's clock stands on 6 Khordad 1405, and Khordad is the third month: 1405, 3, 6.
    EXPECT_EQ(editor->dateFields()->year(), QStringLiteral("1405"));
    EXPECT_EQ(editor->dateFields()->month(), QStringLiteral("3"));
    EXPECT_EQ(editor->dateFields()->day(), QStringLiteral("6"));
    // Year in Persian digits, month in Arabic ones, day in ASCII: all three have to be read as
    // numbers, giving 1405/4/2.
    setDate(editor, QStringLiteral("۱۴۰۵"), QStringLiteral("٤"), QStringLiteral("2"));
    // The spaces and the line break around the title must not reach the store; the lookup below
    // uses the trimmed title and fails the test if there is none.
    editor->titleField()->setText(QStringLiteral("  Pay the rent \n"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    widgets->calls.clear();
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    settle();
    const BoardTask saved = storedTask("Pay the rent");
    EXPECT_EQ(saved.dueDate, CivilDay::validated(1405, 4, 2));
    EXPECT_EQ(saved.column, TaskColumn::inProgress);
    // Saving must not move the card: it was added before "Other" and stays first in its lane.
    EXPECT_EQ(saved.position, 0);
    EXPECT_FALSE(kanban.editing());
    EXPECT_FALSE(kanban.editor());
    EXPECT_FALSE(kanban.sheet());
    EXPECT_TRUE(kanban.lane(TaskColumn::todo)->isVisible());
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"app.tirak.widget.tasks", "app.tirak.widget.calendar"}));
}

TEST_P(TaskEditorTest, SaveOnlyForATitleAndARealDay)
{
    make();
    board->add("Call", TaskColumn::todo, CivilDay::validated(1405, 2, 10));
    state->reloadTasks();
    KanbanBoard& kanban = show(compact());
    TaskEditor* editor = edit(kanban, "Call");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->dateSwitch()->isChecked());
    EXPECT_TRUE(editor->dateHint()->isHidden());

    // In order: no month 13, no day 0, no day 32, Mehr has 30 days, Esfand of 1404 has 29, a
    // five-digit year, an empty month, a month with a stray dot. The year and dot cases also need
    // the fields to keep what was typed: cut to 1405 or stripped to 1, they would name a real day.
    const struct {
        const char16_t* year;
        const char16_t* month;
        const char16_t* day;
    } refused[] = {
        {u"1405", u"13", u"1"}, {u"1405", u"1", u"0"},  {u"1405", u"1", u"32"},
        {u"1405", u"7", u"31"}, {u"1404", u"12", u"30"}, {u"14050", u"1", u"1"},
        {u"1405", u"", u"1"},   {u"1405", u"1.", u"1"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(QString::fromUtf16(c.year).toStdString() + "/" + QString::fromUtf16(c.month).toStdString() +
                     "/" + QString::fromUtf16(c.day).toStdString());
        setDate(editor, QString::fromUtf16(c.year), QString::fromUtf16(c.month), QString::fromUtf16(c.day));
        EXPECT_FALSE(editor->dateHint()->isHidden());
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        // Return does not save while Save is disabled.
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        // A save would have closed the editor or replaced it, so the same pointer shows that
        // Return did nothing.
        EXPECT_EQ(kanban.editor(), editor);
    }
    // 30 Esfand of a leap year is a day.
    setDate(editor, QStringLiteral("1403"), QStringLiteral("12"), QStringLiteral("30"));
    // Shows too that the editor recovers: the last refused date does not keep Save disabled.
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // A blank title never saves.
    editor->titleField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->titleField()->setText(QStringLiteral("Call"));

    // Turning the switch off hides the fields but keeps them; saving removes the due day.
    setDate(editor, QStringLiteral("1405"), QStringLiteral("13"), QStringLiteral("1"));
    // The fields now hold month 13, which would block saving; with the switch off the date no
    // longer counts, so Save opens again.
    editor->dateSwitch()->setChecked(false);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(editor->dateFields()->isHidden() || !editor->dateFields()->isVisible());
    editor->dateSwitch()->setChecked(true);
    // The wrong month comes back as typed, neither corrected nor replaced by the offered day.
    EXPECT_EQ(editor->dateFields()->month(), QStringLiteral("13"));
    // Off again before the click, because with the switch on the date 1405/13/1 disables Save.
    editor->dateSwitch()->setChecked(false);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    // The task began with 1405/2/10, so an empty due day proves that the save removed it.
    EXPECT_FALSE(storedTask("Call").dueDate);
    EXPECT_FALSE(kanban.editor());
}

TEST_P(TaskEditorTest, EscapeCancelsWithoutWritingAndGoesNoFurther)
{
    make();
    board->add("Call", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(compact());
    TaskEditor* editor = edit(kanban, "Call");
    ASSERT_TRUE(editor);
    // Something has to be typed first, or a cancel that saved by mistake would leave the same
    // title and go unnoticed.
    QTest::keyClicks(editor->titleField(), QStringLiteral(" now"));
    widgets->calls.clear();
    QTest::keyClick(editor->titleField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(kanban.editing());
    EXPECT_FALSE(kanban.editor());
    EXPECT_EQ(storedTask("Call").title, "Call");
    EXPECT_TRUE(widgets->calls.empty());
    EXPECT_FALSE(window->keys.contains(Qt::Key_Escape));
}

TEST_P(TaskEditorTest, SavingATaskDeletedMeanwhileKeepsTheEditorOpen)
{
    make();
    board->add("Call", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(compact());
    TaskEditor* editor = edit(kanban, "Call");
    ASSERT_TRUE(editor);
    // A second store on the same file removes the task without telling the state, so the editor
    // still holds the id of a row that is gone when it saves.
    TaskStore(folder / "tasks.sqlite").remove(storedTask("Call").id);
    editor->titleField()->setText(QStringLiteral("Call back"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state->error(), QStringLiteral("This task was removed."));
    // The editor stays, with the new title in it, so what was typed is not lost with the task.
    EXPECT_EQ(kanban.editor(), editor);
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Call back"));
    // As with the composer, the panel repeats the error inside the editor, while in the window the
    // editor's own text stays empty.
    EXPECT_EQ(editor->failure(), compact() ? state->error() : QString());
}

// The names replace the bare index, so a failing test ends in "window" or "panel".
INSTANTIATE_TEST_SUITE_P(WindowAndPanel, TaskEditorTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "panel" : "window"; });

// Runs straight on the fixture, without the window and panel parameter, and covers the compact
// board.
TEST_F(BoardFixture, PersianEditorShowsPersianDigitsAndTexts)
{
    make("fa");
    board->add("تماس", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    KanbanBoard& kanban = show(true);
    kanban.setEditing(storedTask("تماس"));
    settle();
    TaskEditor* editor = kanban.editor();
    ASSERT_TRUE(editor);
    editor->dateSwitch()->setChecked(true);
    // Switching the date on offers the same 1405/3/6 as in English, here written in Persian
    // digits; Save being enabled shows that the editor reads its own digits back as a real day.
    EXPECT_EQ(editor->dateFields()->year(), QStringLiteral("۱۴۰۵"));
    EXPECT_EQ(editor->dateFields()->day(), QStringLiteral("۶"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("ذخیره"));
    EXPECT_EQ(editor->titleField()->placeholderText(), QStringLiteral("عنوان کار"));
    // Read right to left: the year first.
    EXPECT_EQ(editor->dateFields()->layoutDirection(), Qt::RightToLeft);
    // A larger x is further right, which is where reading starts.
    EXPECT_GT(editor->dateFields()->yearField()->x(), editor->dateFields()->dayField()->x());
}

} // namespace
} // namespace tirak::testing
