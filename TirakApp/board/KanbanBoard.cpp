/*
 * Builds the board in its wide or compact form and holds two optional states: the column whose
 * composer is open and the task in the editor. Lanes ask for changes through hooks; setComposing
 * stores the column and then tells the lanes, which read it back through a hook. setEditing stores
 * the task and hands over to showEditor, which takes down the editor on show before it builds
 * another. Both states are cleared together by cancelEditing, which also runs when the board is
 * left while its window stays visible.
 */
#include "TirakApp/board/KanbanBoard.h"

#include "TirakApp/board/BoardLabel.h"
#include "TirakApp/board/TaskEditor.h"
#include "TirakApp/board/TaskLane.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/GlassButton.h"
#include "TirakApp/style/Headings.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/views/common/WindowSheet.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {

// Heading, button and lane set-up take the language and the dark look as they are now; nothing
// here renews those texts later. The unreadable rows and the editor's sheet ask for the language
// each time they are built.
KanbanBoard::KanbanBoard(AppState& state, bool compact, QWidget* parent)
    : QWidget(parent), state_(state), compact_(compact)
{
    setObjectName(compact ? QStringLiteral("board.compact") : QStringLiteral("board.wide"));
    const bool fa = state.fa();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    auto* board = new QWidget(pages_);
    auto* stack = new QVBoxLayout(board);
    stack->setContentsMargins(compact ? 12 : 24, compact ? 4 : 20, compact ? 12 : 24, compact ? 12 : 24);
    stack->setSpacing(compact ? 0 : 20);

    if (!compact) {
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(new PageHeading(fa ? QStringLiteral("کارها") : QStringLiteral("Task board")),
                          0, Qt::AlignVCenter);
        header->addStretch(1);
        auto* button = new QPushButton(fa ? QStringLiteral("کار جدید") : QStringLiteral("New task"), board);
        button->setObjectName(QStringLiteral("board.newTask"));
        button->setIcon(symbolIcon("symbol-plus", TirakColors::ink(SurfaceLook::current().dark), 14));
        button->setAutoDefault(false);
        button->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::callout), QFont::Medium, fa));
        lomarinDesktopGlassButton(button);
        connect(button, &QPushButton::clicked, this, [this] { setComposing(TaskColumn::todo); });
        newTask_ = button;
        header->addWidget(button, 0, Qt::AlignVCenter);
        stack->addLayout(header);
    } else {
        // Made in the compact board only, so failure_ stays null in the wide one and the other
        // methods test it before use.
        failure_ = new BoardLabel({}, TirakFonts::font(TextStyle::caption, fa), BoardInk::holiday, board);
        failure_->setObjectName(QStringLiteral("board.failure"));
        failure_->setWordWrap(true);
        failure_->hide();
        stack->addWidget(failure_);
    }

    unreadable_ = new QWidget(board);
    unreadable_->setObjectName(QStringLiteral("board.unreadable"));
    unreadableRows_ = new QVBoxLayout(unreadable_);
    unreadableRows_->setContentsMargins(0, 0, 0, compact ? 6 : 0);
    unreadableRows_->setSpacing(4);
    stack->addWidget(unreadable_);

    auto* row = new QHBoxLayout;
    row->setSpacing(compact ? 7 : 12);
    // lanes_ has exactly three slots, so allTaskColumns must not grow past three without it.
    for (std::size_t i = 0; i < allTaskColumns.size(); ++i) {
        TaskLaneHooks hooks;
        // Read on demand rather than copied, so a lane told of a change sees the column just
        // stored.
        hooks.composing = [this] { return composing_; };
        hooks.setComposing = [this](std::optional<TaskColumn> column) { setComposing(column); };
        hooks.edit = [this](const BoardTask& task) { setEditing(task); };
        hooks.failed = [this](const QString& message) { laneFailed(message); };
        lanes_[i] = new TaskLane(state, allTaskColumns[i], compact, std::move(hooks), board);
        row->addWidget(lanes_[i], 1);
    }
    stack->addLayout(row, 1);
    pages_->addWidget(board);

    if (compact) {
        // Second page, index 1; the lanes were added first and are index 0. showEditor relies on
        // this order.
        editorPage_ = new QWidget(pages_);
        editorPage_->setObjectName(QStringLiteral("board.editorPage"));
        auto* centre = new QVBoxLayout(editorPage_);
        centre->setContentsMargins(0, 0, 0, 0);
        pages_->addWidget(editorPage_);
    }

    // New task data makes an earlier failure message out of date, so it goes along with the old
    // list of unreadable rows.
    connect(&state_, &AppState::tasksChanged, this, [this] {
        rebuildUnreadable();
        if (failure_)
            failure_->hide();
    });
    // A hidden board leaves the request standing; showEvent takes it up once the board is shown.
    connect(&state_, &AppState::focusNewChanged, this, [this] {
        if (isVisible())
            takeFocusRequest();
    });
    // The signal reports later changes only, so the rows already there are listed now.
    rebuildUnreadable();
}

// The sheet's parent is the window, not the board, so it would stay behind if not removed here. It
// is disconnected first so that its finished signal can't reach a board that is going away.
KanbanBoard::~KanbanBoard()
{
    if (sheet_) {
        sheet_->disconnect(this);
        sheet_->hide();
        sheet_->deleteLater();
    }
}

TaskLane* KanbanBoard::lane(TaskColumn column) const
{
    for (TaskLane* lane : lanes_)
        if (lane->column() == column)
            return lane;
    return nullptr;
}

QString KanbanBoard::failure() const
{
    // isHidden looks at the label's own flag, so a message still counts while the whole board is
    // out of sight.
    return failure_ && !failure_->isHidden() ? failure_->text() : QString();
}

void KanbanBoard::setComposing(std::optional<TaskColumn> column)
{
    // Asking for the column already open changes nothing: the lanes aren't told again and a
    // failure message stays.
    if (composing_ == column)
        return;
    // Stored before the lanes are told, since they read it back through their composing hook.
    composing_ = column;
    if (failure_)
        failure_->hide();
    for (TaskLane* lane : lanes_)
        lane->composingChanged();
}

// Unlike setComposing, this doesn't compare with the old value: setting the same task again
// replaces the editor with a fresh one, dropping unsaved input.
void KanbanBoard::setEditing(std::optional<BoardTask> task)
{
    editing_ = std::move(task);
    showEditor();
}

void KanbanBoard::showEditor()
{
    // The editor on show goes once the current event is over: closing may
    // come from its own buttons or keys.
    if (editor_) {
        // Hidden at once, not just marked for deletion: the editor's save callback checks
        // isHidden, and so doesn't close whatever editor comes next.
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (sheet_) {
        WindowSheet* sheet = sheet_;
        // Cleared before the sheet is touched, so its finished handler would find no match and not
        // come back into setEditing.
        sheet_ = nullptr;
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
    if (!editing_) {
        if (compact_)
            pages_->setCurrentIndex(0);
        return;
    }
    // The sheet belongs to the window and can outlast the board for a moment, so the callback
    // checks that the board is still there.
    QPointer<KanbanBoard> self(this);
    auto close = [self] {
        if (self)
            self->setEditing(std::nullopt);
    };
    if (compact_) {
        editor_ = new TaskEditor(state_, *editing_, true, close, editorPage_);
        editorPage_->layout()->addWidget(editor_);
        editorPage_->layout()->setAlignment(editor_, Qt::AlignCenter);
        // Only the page inside the board changes. The board itself gets no hide event, so an open
        // composer is kept behind the editor.
        pages_->setCurrentIndex(1);
        return;
    }
    auto* sheet = new WindowSheet(window());
    sheet->setObjectName(QStringLiteral("board.editorSheet"));
    const bool fa = state_.fa();
    // A window takes neither layout direction nor locale from its parent, so both are set on the
    // sheet itself.
    sheet->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    sheet->setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the sheet to its content's size, so it grows and shrinks as the editor shows or hides
    // its date fields.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    editor_ = new TaskEditor(state_, *editing_, false, close, sheet);
    layout->addWidget(editor_);
    // Dismissed by any means (Escape, the window's close): nothing is being edited.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A finish from a sheet that has since been replaced must not close the current one.
        if (sheet_ == sheet)
            setEditing(std::nullopt);
    });
    // Stored before it is presented, so the comparison above holds however early the sheet is
    // finished.
    sheet_ = sheet;
    sheet->present();
}

void KanbanBoard::cancelEditing()
{
    setEditing(std::nullopt);
    setComposing(std::nullopt);
}

void KanbanBoard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising; those
    // don't count as opening the board.
    if (!event->spontaneous())
        takeFocusRequest();
}

void KanbanBoard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A window still visible means only the page or tab was left. When the whole window hides,
    // draft and editor stay.
    if (!event->spontaneous() && window()->isVisible())
        cancelEditing();
}

void KanbanBoard::takeFocusRequest()
{
    // The panel's board never takes a request: it waits for the window's board.
    if (compact_ || state_.focusNew() <= 0)
        return;
    setComposing(TaskColumn::todo);
    // Back to zero, so one request opens the composer once: a further call stops at the check
    // above.
    state_.setFocusNew(0);
}

void KanbanBoard::laneFailed(const QString& message)
{
    if (!failure_)
        return; // the main window's alert shows it
    failure_->setText(message);
    // An empty message hides the label instead of leaving a blank line.
    failure_->setVisible(!message.isEmpty());
}

void KanbanBoard::rebuildUnreadable()
{
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes later because the rebuild may be running inside a click on that row's own
    // button.
    while (QLayoutItem* item = unreadableRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& rows = state_.unreadableTasks();
    unreadable_->setVisible(!rows.empty());
    const bool fa = state_.fa();
    for (const UnreadableTask& row : rows) {
        auto* line = new QWidget(unreadable_);
        line->setObjectName(QStringLiteral("board.unreadable.row"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(compact_ ? 4 : 8, 0, compact_ ? 4 : 8, 0);
        layout->setSpacing(8);
        auto* text = new BoardLabel(fa ? QStringLiteral("یک کار ذخیره\u200cشده خوانده نمی\u200cشود.")
                                       : QStringLiteral("A stored task can't be read."),
                                    TirakFonts::font(TextStyle::caption, fa), BoardInk::holiday, line);
        text->setToolTip(QString::fromStdString(row.id) + QStringLiteral("\n") + QString::fromStdString(row.reason));
        layout->addWidget(text, 1);
        auto* remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("board.unreadable.remove"));
        remove->setText(fa ? QStringLiteral("حذف") : QStringLiteral("Remove"));
        remove->setFont(TirakFonts::font(TextStyle::caption, fa));
        remove->setAccessibleName(fa ? QStringLiteral("حذف کار خوانده\u200cنشده")
                                     : QStringLiteral("Remove the unreadable task"));
        remove->setCursor(Qt::PointingHandCursor);
        lomarinDesktopGlassButton(remove);
        // Copied out, because row refers into the state's list, which may have changed by the time
        // of the click.
        const std::int64_t id = row.row;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // The answer may come after the board is gone, hence the guarded pointer. In the wide
            // board laneFailed ignores the message.
            TaskWrites(state_).removeUnreadable(id, [self = QPointer<KanbanBoard>(this)](bool ok) {
                if (!ok && self)
                    self->laneFailed(self->state_.error());
            });
        });
        layout->addWidget(remove);
        unreadableRows_->addWidget(line);
    }
}

} // namespace tirak
