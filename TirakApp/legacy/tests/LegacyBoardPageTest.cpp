/*
 * Drives the board page through its own fields and buttons and compares three results: the tasks
 * in AppState, the rows on show and the recorded widget reloads. A test usually puts tasks
 * straight into the fixture's board, opens the page in one language, then clicks. Tasks added
 * before page() are there when it opens; a change made to the board behind an open page stays
 * unseen until the state reloads. Layout tests also process events first, because positions are
 * settled by then.
 */
#include "TirakApp/legacy/LegacyBoardPage.h"
#include "TirakApp/legacy/LegacyDatePicker.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakApp/style/ControlStyle.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Dereferences the validated day without a check, so pass dates that exist in the Persian
// calendar, such as 1405, 9, 25 for 25 Azar.
CivilDay civil(int year, int month, int day) { return *CivilDay::validated(year, month, day); }

class LegacyBoardPageTest : public ::testing::Test, public testing::LegacyFixture {
protected:
    // Opens the window first, since navigation shows a page only once a language has built the
    // picker. The returned page belongs to the window and is gone after the next navigation or
    // window reset.
    LegacyBoardPage& page(const char* language = "en")
    {
        open(language);
        state->navigate(Destination::board, false);
        auto* shown = window->findChild<LegacyBoardPage*>();
        EXPECT_TRUE(shown);
        return *shown;
    }
    // Looks the button up by object name inside the task's own row, since every row repeats the
    // same names. Null when the task has no row or the row no such button.
    QPushButton* button(LegacyBoardPage& shown, const BoardTask& task, const char* name)
    {
        QWidget* row = shown.row(task.id);
        return row ? row->findChild<QPushButton*>(name) : nullptr;
    }
    // The reloads expected from one change, in this order. Tests compare the whole list of calls
    // with it, so a second round or a swapped order fails as well.
    const std::vector<std::string> taskReloads{std::string(TirakWidgetKind::board), std::string(TirakWidgetKind::calendar)};
};

TEST_F(LegacyBoardPageTest, AddTrimsClearsAndReloadsBoardThenCalendar)
{
    LegacyBoardPage& shown = page();
    EXPECT_FALSE(shown.addButton()->isEnabled());
    QTest::keyClicks(shown.titleField(), "   ");
    EXPECT_FALSE(shown.addButton()->isEnabled()) << "blank titles cannot be added";
    // Return must obey the same rule as the disabled button, or blank titles could get in by
    // keyboard.
    QTest::keyClick(shown.titleField(), Qt::Key_Return);
    EXPECT_TRUE(state->tasks().empty());

    // This goes around AppState, so the list has to be reloaded by hand. It leaves no widget
    // reload behind: the final check allows for the one round made by the Add button.
    board->add("first", TaskColumn::todo, std::nullopt);
    state->reloadTasks();
    // Blanks on both sides and a line break at the end: the stored title has to come out as \"Buy
    // bread\".
    shown.titleField()->setText("  Buy bread \n");
    QTest::mouseClick(shown.addButton(), Qt::LeftButton);
    ASSERT_EQ(state->tasks().size(), 2u);
    EXPECT_EQ(state->tasks()[1].title, "Buy bread");
    EXPECT_EQ(shown.taskTitles(TaskColumn::todo), (QStringList{"first", "Buy bread"}));
    EXPECT_TRUE(shown.titleField()->text().isEmpty());
    EXPECT_TRUE(workspace().taskTitle.isEmpty());
    EXPECT_EQ(widgets->calls, taskReloads);
}

TEST_F(LegacyBoardPageTest, TypedTitleOutlivesAPageSwitch)
{
    LegacyBoardPage& shown = page();
    QTest::keyClicks(shown.titleField(), "draft");
    // Leaving the board destroys its page, so `shown` must not be used from here on. The draft
    // comes back because the workspace's taskTitle holds it, and the page found below is a new
    // one.
    state->navigate(Destination::prices, false);
    state->navigate(Destination::board, false);
    auto* again = window->findChild<LegacyBoardPage*>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->titleField()->text(), "draft");
    EXPECT_TRUE(again->addButton()->isEnabled());
}

// The button is titled with the column a task would move to, not the one it is in.
struct StageCase {
    TaskColumn column;
    const char* english;
    const char* persian;
    TaskColumn after;
};

TEST_F(LegacyBoardPageTest, NextStageButtonsNameAndMoveToTheNextColumn)
{
    // The stages form a ring: after Done comes To Do again. The Persian title of Done holds a
    // zero-width non-joiner, which the comparison needs as well.
    const StageCase cases[] = {
        {TaskColumn::todo, "In Progress", "در حال انجام", TaskColumn::inProgress},
        {TaskColumn::inProgress, "Done", "انجام\u200cشده", TaskColumn::done},
        {TaskColumn::done, "To Do", "برای انجام", TaskColumn::todo},
    };
    for (const StageCase& c : cases) {
        EXPECT_EQ(legacyNextStageTitle(c.column, false), c.english);
        EXPECT_EQ(legacyNextStageTitle(c.column, true), c.persian);
    }

    // Already in To Do before the move, so that the finished task's place at the end can be told
    // from a place at the front.
    board->add("waiting", TaskColumn::todo, std::nullopt);
    const BoardTask done = board->add("finished", TaskColumn::done, std::nullopt);
    LegacyBoardPage& shown = page("fa");
    EXPECT_EQ(shown.sectionTitles(), (QStringList{QStringLiteral("برای انجام"), QStringLiteral("در حال انجام"),
                                                  QStringLiteral("انجام\u200cشده")}));
    QPushButton* advance = button(shown, done, "advance");
    ASSERT_TRUE(advance);
    EXPECT_EQ(advance->text(), QStringLiteral("برای انجام"));
    QTest::mouseClick(advance, Qt::LeftButton);
    EXPECT_EQ(shown.taskTitles(TaskColumn::todo), (QStringList{"waiting", "finished"}))
        << "a done task goes back to the end of To Do";
    EXPECT_TRUE(shown.taskTitles(TaskColumn::done).isEmpty());
    EXPECT_EQ(widgets->calls, taskReloads);
}

TEST_F(LegacyBoardPageTest, RowButtonsLineUpFromRowToRow)
{
    // The next-stage button reads differently in each section; it keeps one
    // width, so Edit, it and Delete stand in the same columns on every row.
    // Under the application's style buttons are as wide as their titles.
    const struct WithControlStyle {
        // The member `previous` is initialized before this body runs, so it holds the name of the
        // style in use before the change. The destructor puts that style back even when a failed
        // ASSERT leaves the test early.
        WithControlStyle() { applyControlStyle(); }
        ~WithControlStyle() { QApplication::setStyle(previous); }
        const QString previous = QApplication::style()->name();
    } style;
    for (const char* language : {"en", "fa"}) {
        SCOPED_TRACE(language);
        window.reset();
        // One task for each column, so each of the three next-stage titles is on show. The due
        // date on \"b\" makes one row differ in content from the others.
        const std::vector<BoardTask> tasks{board->add("a", TaskColumn::todo, std::nullopt),
                                           board->add("b", TaskColumn::inProgress, civil(1405, 9, 25)),
                                           board->add("c", TaskColumn::done, std::nullopt)};
        LegacyBoardPage& shown = page(language);
        QCoreApplication::processEvents();
        // Positions are mapped to the page, as those inside a row could not be compared between
        // rows. A missing button gives an empty rectangle, which the ASSERT below catches for the
        // first row and the width comparison for the rest.
        auto box = [&](const BoardTask& task, const char* name) {
            QPushButton* found = button(shown, task, name);
            return found ? QRect(found->mapTo(&shown, QPoint(0, 0)), found->size()) : QRect();
        };
        for (const char* name : {"edit", "advance", "delete"}) {
            const QRect first = box(tasks[0], name);
            ASSERT_FALSE(first.isEmpty()) << name;
            for (const BoardTask& task : tasks) {
                EXPECT_EQ(box(task, name).left(), first.left()) << name << " of " << task.title;
                EXPECT_EQ(box(task, name).width(), first.width()) << name << " of " << task.title;
            }
        }
        // The board outlives the window, so it is emptied here; otherwise the second language
        // would start with six tasks.
        for (const BoardTask& task : tasks) ASSERT_TRUE(board->remove(task.id));
    }
}

struct TitleSideCase {
    const char* language;
    const char* title;
};

TEST_F(LegacyBoardPageTest, TitlesStartAtTheRowsLeadingEdgeWhateverTheirScript)
{
    // A label left to itself aligns by its text's direction: an English
    // title in Persian would sit at the left, beside the buttons.
    const TitleSideCase cases[] = {
        {"fa", "Buy bread"}, {"fa", "خرید نان"}, {"en", "Buy bread"}, {"en", "خرید نان"}};
    for (const TitleSideCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.title);
        window.reset();
        // The due date is needed for the \"due\" label, which is measured along with the title.
        const BoardTask task = board->add(c.title, TaskColumn::todo, civil(1405, 9, 25));
        LegacyBoardPage& shown = page(c.language);
        QCoreApplication::processEvents();
        QWidget* row = shown.row(task.id);
        ASSERT_TRUE(row);
        const bool rtl = std::string(c.language) == "fa";
        for (const char* name : {"title", "due"}) {
            SCOPED_TRACE(name);
            auto* label = row->findChild<QLabel*>(name);
            ASSERT_TRUE(label);
            // Measures from the side where reading starts to the first thing drawn, so the
            // position of the text counts and not that of the label. A negative result means
            // nothing was drawn.
            const int gap = viewtesting::leadingGap(*label, rtl ? Qt::RightToLeft : Qt::LeftToRight);
            ASSERT_GE(gap, 0) << "it draws nothing";
            EXPECT_LE(gap, 4) << "in a label " << label->width() << " wide";
        }
        ASSERT_TRUE(board->remove(task.id));
    }
}

TEST_F(LegacyBoardPageTest, DeleteIsImmediateAndDueDaysShowUnderTitles)
{
    // 25 Azar 1405 is 16 December, and the label is expected to carry both dates.
    const BoardTask task = board->add("old", TaskColumn::inProgress, civil(1405, 9, 25));
    LegacyBoardPage& shown = page();
    ASSERT_TRUE(shown.row(task.id));
    auto* due = shown.row(task.id)->findChild<QLabel*>("due");
    ASSERT_TRUE(due);
    EXPECT_EQ(due->text(), "Wednesday, 25 Azar (December 16)");

    // One click must be enough: no dialog is answered here, and the checks that follow expect the
    // task to be gone already.
    QTest::mouseClick(button(shown, task, "delete"), Qt::LeftButton);
    EXPECT_TRUE(state->tasks().empty());
    EXPECT_EQ(shown.row(task.id), nullptr);
    EXPECT_EQ(widgets->calls, taskReloads);
}

TEST_F(LegacyBoardPageTest, EditorSetsADueDateAndReloadsTheTaskWidgets)
{
    const BoardTask task = board->add("plan", TaskColumn::inProgress, std::nullopt);
    // A second task in the same column gives the position check meaning: after saving, \"plan\"
    // has to be still at 0, ahead of this one.
    board->add("other", TaskColumn::inProgress, std::nullopt);
    LegacyBoardPage& shown = page();
    QTest::mouseClick(button(shown, task, "edit"), Qt::LeftButton);
    LegacyTaskEditor* editor = shown.editor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->dueDateToggle()->isChecked());
    // isVisibleTo(editor) asks whether the picker would show if the editor did, so the answer does
    // not depend on the window being on screen.
    EXPECT_FALSE(editor->datePicker()->isVisibleTo(editor)) << "no picker without a due date";

    editor->dueDateToggle()->setChecked(true);
    EXPECT_TRUE(editor->datePicker()->isVisibleTo(editor));
    // 23 Azar 1405 is the fixture's today, and the task had no date of its own to start from.
    EXPECT_EQ(editor->datePicker()->day(), civil(1405, 9, 23)) << "the picker starts on the day the sheet opened";
    editor->titleField()->setText("   ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->titleField()->setText("plan trip");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(shown.editor(), nullptr);
    ASSERT_EQ(state->tasks().size(), 2u);
    const BoardTask saved = state->tasks()[0];
    EXPECT_EQ(saved.id, task.id);
    EXPECT_EQ(saved.title, "plan trip");
    EXPECT_EQ(saved.dueDate, civil(1405, 9, 23));
    EXPECT_EQ(saved.column, TaskColumn::inProgress);
    EXPECT_EQ(saved.position, 0) << "an edit keeps the task in its place";
    EXPECT_EQ(widgets->calls, taskReloads) << "an edit changes what the task widgets show";
}

TEST_F(LegacyBoardPageTest, EditorRemovesADueDateInThePersianCalendar)
{
    const BoardTask task = board->add("due", TaskColumn::todo, civil(1405, 10, 3));
    LegacyBoardPage& shown = page("fa");
    QTest::mouseClick(button(shown, task, "edit"), Qt::LeftButton);
    LegacyTaskEditor* editor = shown.editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->datePicker()->calendar(), LegacyDatePicker::Calendar::persian);
    EXPECT_EQ(editor->datePicker()->day(), civil(1405, 10, 3));
    // Clearing the toggle has to win over the day still held by the picker: the saved task ends
    // with no due date, not with 3 Dey.
    editor->dueDateToggle()->setChecked(false);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(state->tasks().at(0).dueDate, std::nullopt);
}

TEST_F(LegacyBoardPageTest, EditorKeepsItsFailureInTheSheetAndCancelWritesNothing)
{
    const BoardTask task = board->add("vanishing", TaskColumn::todo, std::nullopt);
    LegacyBoardPage& shown = page();
    QTest::mouseClick(button(shown, task, "edit"), Qt::LeftButton);
    LegacyTaskEditor* editor = shown.editor();
    ASSERT_TRUE(editor);
    // Removed behind the state's back while the sheet is open, so saving meets a task that the
    // board no longer has.
    board->remove(task.id);
    editor->titleField()->setText("renamed");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(shown.editor(), editor) << "the sheet stays open";
    EXPECT_TRUE(editor->errorLabel()->isVisibleTo(editor));
    EXPECT_EQ(editor->errorLabel()->text(), "This task was removed.");
    EXPECT_TRUE(state->error().isEmpty()) << "the window's alert stays out of it";
    // A save that failed changed nothing, so no widget may be reloaded.
    EXPECT_TRUE(widgets->calls.empty());

    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.editor(), nullptr);
    // The state was not told of the removal above and would go on listing the task; cancelling is
    // what brings it up to date.
    EXPECT_TRUE(state->tasks().empty()) << "cancel reloads the list";
}

} // namespace
} // namespace tirak
