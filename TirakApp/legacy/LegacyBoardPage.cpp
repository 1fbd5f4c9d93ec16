/*
 * Draws the tasks held by AppState as rows grouped by column and hands adds, edits, moves and
 * deletions to TaskWrites. The rows are never patched in place: when AppState emits tasksChanged,
 * rebuildList discards them and builds new ones. The page keeps at most one editor sheet, which
 * works on its own copy of a task and ends through closeEditor. The callbacks of an add or a save
 * may arrive after their widget is gone, so they hold a QPointer and test it before touching
 * anything.
 */
#include "TirakApp/legacy/LegacyBoardPage.h"

#include "TirakApp/legacy/LegacyDatePicker.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace tirak {

namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

// Takes the length from the view, which need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

struct ColumnTexts {
    TaskColumn column;
    const char* english;
    const char* persian;
};

// Searched by column, so the order of the entries does not matter here; the order of the sections
// comes from `columns`.
constexpr std::array<ColumnTexts, 3> columnTexts{{
    {TaskColumn::todo, "To Do", "برای انجام"},
    {TaskColumn::inProgress, "In Progress", "در حال انجام"},
    {TaskColumn::done, "Done", "انجام\u200cشده"},
}};

// The sections from top to bottom. A column left out here would get no section, and its tasks no
// row.
constexpr std::array<TaskColumn, 3> columns{TaskColumn::todo, TaskColumn::inProgress, TaskColumn::done};

// The stages form a ring, so every row has a next stage: a done task goes back to To Do. Only the
// button's label comes from here; the move itself is made by TaskWrites::advance, and the two have
// to agree on the order.
TaskColumn nextColumn(TaskColumn column)
{
    switch (column) {
    case TaskColumn::todo: return TaskColumn::inProgress;
    case TaskColumn::inProgress: return TaskColumn::done;
    case TaskColumn::done: return TaskColumn::todo;
    }
    return TaskColumn::todo;
}

// QLabel guesses the format unless told, so a task titled "<b>x</b>" would lose its tags and turn
// bold. Plain text shows it as typed.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The view points at string literals and so stays valid; a value outside the table gives an empty
// one.
std::string_view legacyColumnTitle(TaskColumn column, bool fa)
{
    for (const ColumnTexts& texts : columnTexts)
        if (texts.column == column) return fa ? texts.persian : texts.english;
    return {};
}

std::string_view legacyNextStageTitle(TaskColumn column, bool fa) { return legacyColumnTitle(nextColumn(column), fa); }

// The task is held by value, so the board may rebuild its rows while the sheet is open. The picker
// is made in the body because its calendar depends on the language.
LegacyTaskEditor::LegacyTaskEditor(AppState& state, BoardTask original, std::function<void()> close,
                                   CivilDay defaultDay, QWidget* parent)
    : WindowSheet(parent)
    , state_(state)
    , original_(std::move(original))
    , close_(std::move(close))
    , title_(new QLineEdit(this))
    , hasDueDate_(new QCheckBox(this))
    , dateRow_(new QWidget(this))
    , picker_(nullptr)
    , error_(new QLabel(this))
    , save_(new QPushButton(this))
    , cancel_(new QPushButton(this))
{
    const bool fa = state_.fa();
    setObjectName(QStringLiteral("legacy.taskEditor"));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    setWindowTitle(pick(fa, "ویرایش کار", "Edit task"));
    setMinimumWidth(350);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* heading = plainLabel(pick(fa, "ویرایش کار", "Edit task"), this);
    tirakFont(heading, TextStyle::title2, fa);
    column->addWidget(heading);

    title_->setObjectName(QStringLiteral("legacy.taskEditor.title"));
    title_->setPlaceholderText(pick(fa, "عنوان", "Title"));
    title_->setText(QString::fromStdString(original_.title));
    column->addWidget(title_);

    hasDueDate_->setObjectName(QStringLiteral("legacy.taskEditor.hasDueDate"));
    hasDueDate_->setText(pick(fa, "تاریخ سررسید", "Due date"));
    hasDueDate_->setChecked(original_.dueDate.has_value());
    column->addWidget(hasDueDate_);

    // The Persian calendar in a Persian window, the Gregorian one otherwise.
    picker_ = new LegacyDatePicker(fa ? LegacyDatePicker::Calendar::persian : LegacyDatePicker::Calendar::gregorian,
                                   dateRow_);
    picker_->setObjectName(QStringLiteral("legacy.taskEditor.date"));
    // The picker holds a day even while the box is off and its row hidden, so switching the box
    // off and on again keeps the chosen day. save() reads it only when the box is on.
    picker_->setDay(original_.dueDate.value_or(defaultDay));
    auto* dateRow = new QHBoxLayout(dateRow_);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(plainLabel(pick(fa, "تاریخ", "Date"), dateRow_));
    dateRow->addWidget(picker_, 1);
    column->addWidget(dateRow_);

    error_->setObjectName(QStringLiteral("legacy.taskEditor.error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    // QLabel draws its text in the WindowText role; the other roles stay as they were.
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x1F, 0x1F));
    error_->setPalette(red);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_->setObjectName(QStringLiteral("legacy.taskEditor.cancel"));
    cancel_->setText(pick(fa, "انصراف", "Cancel"));
    // A push button in a QDialog is auto-default and takes over Enter while it has the focus. With
    // that off, Save remains the default button even when Cancel is focused.
    cancel_->setAutoDefault(false);
    save_->setObjectName(QStringLiteral("legacy.taskEditor.save"));
    save_->setText(pick(fa, "ذخیره", "Save"));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // Connected only after the fields are filled, so filling them does not run refresh; the call
    // at the end sets the first state.
    connect(title_, &QLineEdit::textChanged, this, &LegacyTaskEditor::refresh);
    connect(hasDueDate_, &QCheckBox::toggled, this, &LegacyTaskEditor::refresh);
    // Cancel runs the same close_ as a finished save, so the page reloads its list here too,
    // unlike Escape, which arrives as QDialog::rejected.
    connect(cancel_, &QPushButton::clicked, this, [this] { close_(); });
    connect(save_, &QPushButton::clicked, this, &LegacyTaskEditor::save);
    refresh();
}

// Works everything out from what the widgets hold now, so it may run after any change and any
// number of times. The size is adjusted last because the date row and the error line come and go.
void LegacyTaskEditor::refresh()
{
    dateRow_->setVisible(hasDueDate_->isChecked());
    error_->setVisible(!error_->text().isEmpty());
    save_->setEnabled(!title_->text().trimmed().isEmpty());
    adjustSize();
}

void LegacyTaskEditor::save()
{
    // The method is public, so it repeats the test behind the disabled button. Trimming serves
    // only this test: the task gets the title as typed.
    if (title_->text().trimmed().isEmpty() || saving_) return;
    // Set before the write is asked for, so that a callback that runs at once clears it afterwards
    // and not too early.
    saving_ = true;
    // Starting from the original keeps the id, the column and whatever else the sheet does not
    // edit. With the box off, the due date is removed.
    BoardTask task = original_;
    task.title = title_->text().toStdString();
    task.dueDate = hasDueDate_->isChecked() ? std::optional(picker_->day()) : std::nullopt;
    // An edit changes what the board and calendar widgets show, like any other
    // write; its failure stays in the sheet.
    QPointer<LegacyTaskEditor> self(this);
    TaskWrites(state_).updateShowingFailure(
        task,
        [self] {
            if (!self) return;
            self->saving_ = false;
            // Not once dismissed: the page may show another sheet by now.
            if (self->isHidden()) return;
            // Run from a local copy, so the function stays alive through the whole call, whatever
            // it does to the sheet that owns close_.
            const auto close = self->close_;
            close();
        },
        [self](const QString& failure) {
            if (!self) return;
            self->saving_ = false;
            // The sheet stays open with the user's input, and with saving_ lifted Save can be
            // tried again. refresh shows the label now that it has a text.
            self->error_->setText(failure);
            self->refresh();
        });
}

LegacyBoardPage::LegacyBoardPage(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , state_(workspace.state())
    , field_(new QLineEdit(this))
    , add_(new QPushButton(this))
    , list_(new QWidget)
    , listLayout_(new QVBoxLayout(list_))
{
    setObjectName(QStringLiteral("legacy.board"));
    const bool fa = state_.fa();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    auto* entry = new QHBoxLayout;
    field_->setObjectName(QStringLiteral("legacy.board.newTitle"));
    field_->setPlaceholderText(pick(fa, "کار جدید", "New task"));
    // The draft lives in the workspace, so a page built later starts with what was typed. Set
    // before the connection below, it is not written back.
    field_->setText(workspace_.taskTitle);
    add_->setObjectName(QStringLiteral("legacy.board.add"));
    add_->setText(pick(fa, "افزودن", "Add"));
    entry->addWidget(field_, 1);
    entry->addWidget(add_);
    page->addLayout(entry);

    // Captures only `this` and is copied into the slot below, since the local itself ends with the
    // constructor.
    const auto syncAdd = [this] { add_->setEnabled(!field_->text().trimmed().isEmpty()); };
    connect(field_, &QLineEdit::textChanged, this, [this, syncAdd](const QString& text) {
        workspace_.taskTitle = text;
        syncAdd();
    });
    connect(field_, &QLineEdit::returnPressed, this, &LegacyBoardPage::addTask);
    connect(add_, &QPushButton::clicked, this, &LegacyBoardPage::addTask);
    syncAdd();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // list_ was made without a parent; from here the scroll area owns it.
    scroll->setWidget(list_);
    listLayout_->setContentsMargins(8, 8, 8, 8);
    page->addWidget(scroll, 1);

    connect(&state_, &AppState::tasksChanged, this, &LegacyBoardPage::rebuildList);
    rebuildList();
}

LegacyBoardPage::~LegacyBoardPage()
{
    // The sheet was given window() as its parent, so deleting the page alone would leave it
    // behind, with a close_ that still refers to the page. editor_ is null if the sheet is already
    // gone.
    if (editor_) editor_->deleteLater();
}

// Looks for the object name given in rebuildList and returns null when the task has no row.
// Discarded rows are detached from list_ at once, so they are not found even before they are
// deleted.
QWidget* LegacyBoardPage::row(const Uuid& id) const
{
    return list_->findChild<QWidget*>(QStringLiteral("legacy.board.task.") + QString::fromStdString(id.toString()));
}

QStringList LegacyBoardPage::sectionTitles() const
{
    QStringList titles;
    for (const QLabel* label : list_->findChildren<QLabel*>(QStringLiteral("legacy.board.section")))
        titles << label->text();
    return titles;
}

// Order and column come from the state, the text from the label on screen; a task without a row is
// left out.
QStringList LegacyBoardPage::taskTitles(TaskColumn column) const
{
    QStringList titles;
    for (const BoardTask& task : state_.tasks()) {
        if (task.column != column) continue;
        if (QWidget* shown = row(task.id))
            if (auto* title = shown->findChild<QLabel*>(QStringLiteral("title"))) titles << title->text();
    }
    return titles;
}

// Return in the field gets here even while the Add button is disabled, so a blank title is turned
// away again.
void LegacyBoardPage::addTask()
{
    const QString title = field_->text().trimmed();
    if (title.isEmpty()) return;
    // The field keeps its text while the write is under way, so a second Return would otherwise
    // add the same task twice.
    if (adding_) return;
    adding_ = true;
    QPointer<LegacyBoardPage> self(this);
    // Only the callback that receives the new task empties the field, so without one the text is
    // still there for another try. The other callback merely lifts adding_.
    TaskWrites(state_).add(
        title.toStdString(), TaskColumn::todo, std::nullopt,
        [self](const BoardTask&) {
            if (!self) return;
            self->field_->clear();
            self->workspace_.taskTitle.clear();
        },
        [self](bool) {
            if (self) self->adding_ = false;
        });
}

void LegacyBoardPage::openEditor(const BoardTask& task)
{
    // A second Edit click does nothing while a sheet is open.
    if (editor_) return;
    editor_ = new LegacyTaskEditor(state_, task, [this] { closeEditor(true); },
                                   CivilDay::from(workspace_.clock().now(), workspace_.clock().zone()), window());
    // Escape or the window manager: the sheet goes, the list stays as it is.
    connect(editor_, &QDialog::rejected, this, [this] { closeEditor(false); });
    editor_->present();
}

void LegacyBoardPage::closeEditor(bool reload)
{
    // editor_ is cleared first, so a call that came back here during hide() would find no sheet to
    // close again. hide() takes effect at once, and the save callback relies on it when it tests
    // isHidden(). Deletion waits for the event loop because this often runs inside one of the
    // sheet's own signals.
    if (LegacyTaskEditor* editor = editor_) {
        editor_ = nullptr;
        editor->hide();
        editor->deleteLater();
    }
    if (reload) state_.reloadTasks();
}

// Each column gets its header even when it has no tasks. Going through the whole list once per
// column keeps the tasks of a section in the order of state_.tasks().
void LegacyBoardPage::rebuildList()
{
    const bool fa = state_.fa();
    // The write that made the list change may come from a button of the old
    // rows: they leave at once and die after the click has returned.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // takeAt hands over the layout item but does not delete its widget, so each is disposed of
        // separately. The closing stretch is an item without a widget.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Every next-stage button as wide as the widest title, so the buttons
    // stand in the same columns from row to row and section to section.
    int advanceWidth = 0;
    for (const TaskColumn column : columns) {
        // A throwaway button under list_ picks up the style and font that the real ones get;
        // polishing first makes its size hint count them. With hints of 90, 60 and 70 the shared
        // width becomes 90.
        QPushButton probe(qt(legacyNextStageTitle(column, fa)), list_);
        probe.ensurePolished();
        advanceWidth = std::max(advanceWidth, probe.sizeHint().width());
    }
    // A label aligns by its text's own direction unless told the side: an
    // English title in Persian would sit by the buttons instead of the row's start.
    const Qt::Alignment leading = (fa ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (const TaskColumn column : columns) {
        auto* header = plainLabel(qt(legacyColumnTitle(column, fa)), list_);
        header->setObjectName(QStringLiteral("legacy.board.section"));
        tirakFont(header, TextStyle::headline, fa);
        listLayout_->addWidget(header);
        for (const BoardTask& task : state_.tasks()) {
            if (task.column != column) continue;
            auto* row = new QWidget(list_);
            // The id makes this name unique for row(). The names inside a row repeat from row to
            // row, so they have to be looked up within one row.
            row->setObjectName(QStringLiteral("legacy.board.task.") + QString::fromStdString(task.id.toString()));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(12, 2, 0, 2);
            auto* texts = new QVBoxLayout;
            auto* title = plainLabel(QString::fromStdString(task.title), row);
            title->setObjectName(QStringLiteral("title"));
            title->setWordWrap(true);
            // AlignAbsolute in `leading` keeps Qt from swapping left and right in a right-to-left
            // layout, so AlignRight really means the right side in Persian.
            title->setAlignment(leading);
            texts->addWidget(title);
            if (task.dueDate) {
                auto* due = plainLabel(QString::fromStdString(task.dueDate->agendaDateLabel(fa)), row);
                due->setObjectName(QStringLiteral("due"));
                tirakFont(due, TextStyle::caption, fa);
                due->setAlignment(leading);
                texts->addWidget(due);
            }
            line->addLayout(texts, 1);
            auto* edit = new QPushButton(pick(fa, "ویرایش", "Edit"), row);
            edit->setObjectName(QStringLiteral("edit"));
            auto* advance = new QPushButton(qt(legacyNextStageTitle(column, fa)), row);
            advance->setObjectName(QStringLiteral("advance"));
            advance->setFixedWidth(advanceWidth);
            auto* remove = new QPushButton(pick(fa, "حذف", "Delete"), row);
            remove->setObjectName(QStringLiteral("delete"));
            line->addWidget(edit);
            line->addWidget(advance);
            line->addWidget(remove);
            // The lambdas copy the task: the loop variable refers into state_.tasks(), which may
            // change while the button still exists.
            connect(edit, &QPushButton::clicked, this, [this, task] { openEditor(task); });
            connect(advance, &QPushButton::clicked, this,
                    [this, task] { TaskWrites(state_).advance(task.id, task.column); });
            connect(remove, &QPushButton::clicked, this, [this, task] { TaskWrites(state_).remove(task.id); });
            listLayout_->addWidget(row);
        }
    }
    // Takes up the spare height, so a short list stays at the top.
    listLayout_->addStretch(1);
}

} // namespace tirak
