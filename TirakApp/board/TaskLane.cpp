/*
 * Turns one column of the store's tasks into a stack of cards and turns gestures on them into
 * writes. The store's tasksChanged signal runs rebuildCards, which compares the column's tasks
 * with those in the CardList and replaces them when they differ; the list gets its widgets from
 * makeTile. Buttons, menu entries and drops end in TaskWrites, and none of those paths edits the
 * list itself. The composer works by a round trip: a button tells the board through the hooks, and
 * composingChanged then builds or removes it. Drags start in eventFilter and end in the takeDrop
 * of whichever lane receives them.
 */
#include "TirakApp/board/TaskLane.h"

#include "TirakApp/board/BoardLabel.h"
#include "TirakApp/board/BoardSurface.h"
#include "TirakApp/board/BoardUndo.h"
#include "TirakApp/board/CardList.h"
#include "TirakApp/board/TaskComposer.h"
#include "TirakApp/board/TaskTile.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/GlassButton.h"
#include "TirakApp/style/Digits.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QKeySequence>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {

std::optional<Uuid> taskIdFromDrop(const QMimeData& data)
{
    // The first plain-text form the drop offers, whatever its charset.
    QString format;
    // Matches the bare type or one with parameters, such as "text/plain;charset=utf-8". The
    // semicolon in the prefix keeps out longer type names that merely begin the same way.
    for (const QString& offered : data.formats()) {
        if (offered == QLatin1String("text/plain") || offered.startsWith(QLatin1String("text/plain;"))) {
            format = offered;
            break;
        }
    }
    if (format.isEmpty())
        return std::nullopt;
    const QByteArray bytes = data.data(format);
    // The limit applies before trimming: a 36-byte id may carry up to 28 bytes of white space
    // around it. The bytes are never decoded, so an id in UTF-16 takes at least 72 bytes and is
    // refused here.
    if (bytes.isEmpty() || bytes.size() > maximumDropText)
        return std::nullopt;
    const QByteArray text = bytes.trimmed();
    // Only the hyphenated form has 36 characters. The same id without hyphens (32) or in braces
    // (38) is refused before any parsing.
    if (text.size() != 36)
        return std::nullopt;
    return Uuid::fromString(std::string_view(text.constData(), std::size_t(text.size())));
}

// With midpoints A 20, B 60 and C 100, dragging A to y 70 gives C, and y 120 gives none. Dragging
// B to y 50 passes over A and B itself and gives C, which leaves B where it was.
std::optional<Uuid> dropTarget(const std::vector<BoardTask>& cards,
                               const std::vector<std::pair<Uuid, qreal>>& midpoints, qreal y, const Uuid& dragged)
{
    for (const BoardTask& card : cards) {
        if (card.id == dragged)
            continue;
        // Looked up by id, so the midpoints may come in any order; the order of `cards` alone
        // decides which match is first.
        const auto mid = std::find_if(midpoints.begin(), midpoints.end(),
                                      [&](const auto& entry) { return entry.first == card.id; });
        // The comparison is strict: a drop exactly on a midpoint goes after that card.
        if (mid != midpoints.end() && mid->second > y)
            return card.id;
    }
    return std::nullopt;
}

QString laneAddLabel(TaskColumn column, bool fa)
{
    return (fa ? QStringLiteral("افزودن کار به ") : QStringLiteral("Add task to ")) + laneTitle(column, fa);
}

namespace {

qreal laneRadius(bool compact) { return compact ? 12 : 14; }

// The colour is taken from the look in force at the call, so a pixmap or icon kept by a widget
// does not follow a later change of theme.
QIcon laneSymbolIcon(TaskColumn column, int size)
{
    const bool dark = SurfaceLook::current().dark;
    const QColor color = column == TaskColumn::inProgress ? TirakColors::jade(dark) : TirakColors::muted(dark);
    return symbolIcon("symbol-" + laneSymbol(column).toStdString(), color, size);
}

// The parent may be null; the button for an empty lane is made that way and handed to the list
// afterwards.
QToolButton* plainButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    const QColor muted = TirakColors::muted(SurfaceLook::current().dark);
    // HexArgb writes the alpha into the style sheet; the default form of name() would drop it and
    // show a translucent colour as opaque.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                              .arg(muted.name(QColor::HexArgb)));
    return button;
}

} // namespace

TaskLane::TaskLane(AppState& state, TaskColumn column, bool compact, TaskLaneHooks hooks, QWidget* parent)
    : QWidget(parent), state_(state), column_(column), compact_(compact), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("board.lane.") + QString::fromUtf8(rawValue(column)));
    setAcceptDrops(true);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const bool fa = state.fa();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("board.lane.header"));
    header->setFixedHeight(compact ? 35 : 42);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(compact ? 8 : 12, 0, compact ? 8 : 12, 0);
    row->setSpacing(compact ? 5 : 6);
    auto* symbol = new QLabel(header);
    const int symbolSize = compact ? 13 : 15;
    symbol->setPixmap(laneSymbolIcon(column, symbolSize).pixmap(symbolSize, symbolSize));
    symbol->setAccessibleName({});
    row->addWidget(symbol);
    auto* title = new BoardLabel(laneTitle(column, fa), TirakFonts::font(compact ? 12 : 14, QFont::DemiBold, fa),
                                 BoardInk::ink, header);
    title->setObjectName(QStringLiteral("board.lane.title"));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(title);
    count_ = new BoardLabel({}, TirakFonts::font(TextStyle::caption, fa), BoardInk::muted, header);
    count_->setObjectName(QStringLiteral("board.lane.count"));
    row->addWidget(count_);
    row->addStretch(1);
    auto* add = plainButton(header);
    add->setObjectName(QStringLiteral("board.lane.add"));
    add->setFixedSize(22, 24);
    add->setIcon(symbolIcon("symbol-plus", TirakColors::muted(SurfaceLook::current().dark), 12));
    add->setAccessibleName(laneAddLabel(column, fa));
    add->setToolTip(laneAddLabel(column, fa));
    // The click builds nothing here. It names this column to the board, and the composer appears
    // when composingChanged runs and finds the column composing.
    connect(add, &QToolButton::clicked, this, [this] { hooks_.setComposing(column_); });
    add_ = add;
    row->addWidget(add_);
    stack->addWidget(header);

    // Where a deleted card was: the undo, by name and by its keys.
    deleted_ = new QWidget(this);
    deleted_->setObjectName(QStringLiteral("board.lane.deleted"));
    auto* notice = new QHBoxLayout(deleted_);
    notice->setContentsMargins(compact ? 8 : 12, 6, compact ? 4 : 8, 0);
    notice->setSpacing(6);
    auto* said = new BoardLabel(fa ? QStringLiteral("کار حذف شد.") : QStringLiteral("Task deleted."),
                                TirakFonts::font(TextStyle::caption, fa), BoardInk::muted, deleted_);
    notice->addWidget(said, 1);
    auto* undoButton = new QToolButton(deleted_);
    undoButton->setObjectName(QStringLiteral("board.lane.undo"));
    undoButton->setText(fa ? QStringLiteral("واگرد") : QStringLiteral("Undo"));
    undoButton->setFont(TirakFonts::font(TextStyle::caption, fa));
    undoButton->setCursor(Qt::PointingHandCursor);
    // Keys read left to right in a right-to-left tooltip too.
    undoButton->setToolTip(QStringLiteral("\u2066") + QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText) +
                           QStringLiteral("\u2069"));
    lomarinDesktopGlassButton(undoButton);
    // deletedUndo_ is a guarded pointer that turns null when the undo object is destroyed, and it
    // is null until the first deletion, so it is tested at each click.
    connect(undoButton, &QToolButton::clicked, this, [this] {
        if (deletedUndo_)
            deletedUndo_->undo();
    });
    notice->addWidget(undoButton);
    deleted_->hide();
    stack->addWidget(deleted_);

    auto* composerHolder = new QWidget(this);
    composerSlot_ = new QVBoxLayout(composerHolder);
    composerSlot_->setContentsMargins(compact ? 6 : 9, 8, compact ? 6 : 9, 0);
    composerSlot_->setSpacing(0);
    // The holder is hidden along with its composer, because its 8-pixel top margin would otherwise
    // leave a gap above the list.
    composerHolder->hide();
    stack->addWidget(composerHolder);

    list_ = new CardList(compact, fa, [this](const BoardTask& task, QWidget* parent) { return makeTile(task, parent); },
                         this);
    list_->setObjectName(QStringLiteral("board.lane.list"));
    // Qt gives a drag to the nearest widget under the pointer that accepts drops. With the list
    // and its viewport both switched off, the lane gets the events, with y in its own coordinates
    // as takeDrop expects.
    list_->setAcceptDrops(false);
    list_->viewport()->setAcceptDrops(false);
    stack->addWidget(list_, 1);

    auto* empty = plainButton(nullptr);
    empty->setObjectName(QStringLiteral("board.lane.emptyAdd"));
    empty->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    empty->setIcon(symbolIcon("symbol-plus", TirakColors::muted(SurfaceLook::current().dark), 10));
    empty->setIconSize(QSize(10, 10));
    empty->setText(fa ? QStringLiteral("افزودن کار") : QStringLiteral("Add task"));
    empty->setFont(TirakFonts::font(compact_ ? 11 : 12, QFont::Normal, fa));
    empty->setAccessibleName(laneAddLabel(column_, fa));
    empty->setMinimumHeight(compact_ ? 34 : 44);
    // Sized to its contents and centred: a stretched tool button puts the
    // "+" and the words at opposite ends in a right-to-left lane.
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(empty, &QToolButton::clicked, this, [this] { hooks_.setComposing(column_); });
    emptyAdd_ = empty;
    list_->setEmptyWidget(empty);

    connect(&state_, &AppState::tasksChanged, this, &TaskLane::rebuildCards);
    // Must come last: it ends in rebuildCards, which uses count_, add_ and list_. It also gives
    // the lane its first cards without waiting for tasksChanged.
    composingChanged();
}

// Keeps the store's order and returns copies, so a caller can go on using positions and ids from
// the result while the store changes.
std::vector<BoardTask> TaskLane::cards() const
{
    // Counted first: a lane of thousands grown a doubling at a time copies
    // itself over and over into fresh memory.
    const auto& all = state_.tasks();
    std::vector<BoardTask> cards;
    cards.reserve(std::size_t(std::count_if(all.begin(), all.end(),
                                            [&](const BoardTask& task) { return task.column == column_; })));
    for (const BoardTask& task : all)
        if (task.column == column_)
            cards.push_back(task);
    return cards;
}

std::vector<TaskTile*> TaskLane::tiles() const { return list_->tiles(); }

QAbstractButton* TaskLane::emptyAddButton() const
{
    return list_->cards().empty() && !isComposingHere() ? emptyAdd_ : nullptr;
}

std::vector<std::pair<Uuid, qreal>> TaskLane::cardMidpoints() const
{
    std::vector<std::pair<Uuid, qreal>> midpoints;
    for (TaskTile* tile : tiles()) {
        // isVisible tells whether a tile is shown, not whether it is scrolled into view. A tile
        // above the viewport still counts, and its midpoint may be negative.
        if (!tile->isVisible())
            continue;
        // Mapping through the scrolled list puts the point in the same space as the drop's y: a
        // tile 40 high whose top is at 100 in the lane gives 120.
        const QPointF middle = tile->mapTo(this, QPointF(0, tile->height() / 2.0));
        midpoints.emplace_back(tile->task().id, middle.y());
    }
    return midpoints;
}

QLabel* TaskLane::countLabel() const { return count_; }

bool TaskLane::isComposingHere() const
{
    // A missing hook counts as not composing, and so does an empty optional, which never equals a
    // column.
    return hooks_.composing && hooks_.composing() == column_;
}

// The actions are needed to construct the tile but must refer to it, so they share a holder that
// is filled once the tile exists. The holder is a guarded pointer: after the tile is deleted, each
// action does nothing.
TaskTile* TaskLane::makeTile(const BoardTask& task, QWidget* parent)
{
    // A card outlives moves of its neighbours: its actions take the task as
    // the card holds it at the time, not as it was made.
    auto card = std::make_shared<QPointer<TaskTile>>();
    TaskTileActions actions;
    actions.edit = [this, card] {
        if (*card && hooks_.edit)
            hooks_.edit((*card)->task());
    };
    actions.advance = [this, card] {
        if (*card)
            advance((*card)->task());
    };
    actions.actions = [this, card](QMenu& menu) {
        if (*card)
            fillActions(menu, (*card)->task());
    };
    auto* tile = new TaskTile(task, compact_, state_.fa(), std::move(actions), parent);
    *card = tile;
    // A press goes first to the child under the pointer, so the title button is filtered as well
    // as the tile; otherwise a drag could not begin on the title. The stage and menu buttons get
    // no filter.
    tile->installEventFilter(this);
    tile->titleButton()->installEventFilter(this);
    return tile;
}

void TaskLane::rebuildCards()
{
    const bool fa = state_.fa();
    // A write changes one or two lanes: the others are found unchanged
    // without copying their cards.
    const auto& shown = list_->cards();
    std::size_t count = 0;
    bool same = true;
    for (const BoardTask& task : state_.tasks()) {
        if (task.column != column_)
            continue;
        // Compares position by position, so a changed order counts as a change too. The bound is
        // tested first: with two cards shown and three in the store, the third finds count at 2
        // and ends the match without reading past the end. Counting goes on after a mismatch
        // because the label needs the total.
        same = same && count < shown.size() && shown[count] == task;
        ++count;
    }
    // Catches cards lost from the end: with A, B, C shown and A, B in the store, each comparison
    // holds, but 2 is not 3.
    same = same && count == shown.size();
    const bool composing = isComposingHere();
    count_->setText(count == 0 ? QString() : digits(std::int64_t(count), fa));
    count_->setVisible(count > 0);
    // An empty lane offers the list's own add button instead, and a lane that is composing needs
    // neither.
    add_->setVisible(count > 0 && !composing);
    // Only the cards that changed get new widgets.
    if (!same)
        list_->setCards(cards());
    // Set on every pass, since composing can start or stop while the cards stay the same.
    list_->setEmptyWidgetShown(!composing);
}

// May be called when nothing changed for this lane: both branches are then skipped and only the
// comparison in rebuildCards runs.
void TaskLane::composingChanged()
{
    const bool here = isComposingHere();
    if (here && !composer_) {
        // The closing callback only tells the board that nothing is being composed. The composer
        // goes when the board's new value brings control back to this method.
        composer_ = new TaskComposer(state_, column_, compact_, [this] {
            if (hooks_.setComposing)
                hooks_.setComposing(std::nullopt);
        });
        composerSlot_->addWidget(composer_);
        composerSlot_->parentWidget()->show();
    } else if (!here && composer_) {
        // Closing may come from the composer's own key handling.
        composer_->hide();
        composer_->deleteLater();
        // Cleared by hand because the guarded pointer stays set until the deferred deletion runs.
        // Composing again before then would find the old composer and build no new one.
        composer_ = nullptr;
        composerSlot_->parentWidget()->hide();
    }
    rebuildCards();
}

std::function<void(bool)> TaskLane::reportFailure()
{
    // The result may arrive after the lane has gone, hence the guarded pointer. The message is
    // read from the state when the failure is reported, not when the write was asked for.
    return [self = QPointer<TaskLane>(this)](bool ok) {
        if (!ok && self && self->hooks_.failed)
            self->hooks_.failed(self->state_.error());
    };
}

void TaskLane::advance(const BoardTask& task)
{
    // Passes the column the card held when the action ran, not one looked up afresh in the store.
    TaskWrites(state_).advance(task.id, task.column, reportFailure());
}

void TaskLane::move(const BoardTask& task, TaskColumn to, std::optional<Uuid> before)
{
    TaskWrites(state_).move(task.id, to, before, task.column, reportFailure());
}

void TaskLane::reorder(const BoardTask& task, int offset)
{
    // Positions come from the lane as it is now, not as it was when the menu opened; a task that
    // has left the lane in the meantime is not moved.
    const auto cards = this->cards();
    const auto found = std::find_if(cards.begin(), cards.end(), [&](const BoardTask& c) { return c.id == task.id; });
    if (found == cards.end())
        return;
    // Signed, so that i + offset can fall below zero and be caught by the range test.
    const auto count = std::ptrdiff_t(cards.size());
    const std::ptrdiff_t i = found - cards.begin();
    if (i + offset < 0 || i + offset >= count)
        return;
    // Moving down means landing before the card after the next one. In A, B, C, moving A down
    // gives j = 2, before C. Moving B up gives j = 0, before A; moving B down gives j = 3, past
    // the end, so `before` stays empty and B goes last.
    const std::ptrdiff_t j = offset < 0 ? i - 1 : i + 2;
    std::optional<Uuid> before;
    if (j >= 0 && j < count)
        before = cards[std::size_t(j)].id;
    move(task, column_, before);
}

void TaskLane::remove(const BoardTask& task)
{
    const QString name = state_.fa() ? QStringLiteral("حذف کار") : QStringLiteral("Delete task");
    // Fetched now, while the lane is there to find it by. The undo and the lane are guarded
    // separately: if only the lane has gone when the write finishes, the deletion can still be
    // undone, just without a notice.
    QPointer<BoardUndo> guard(&BoardUndo::of(this, state_));
    QPointer<TaskLane> self(this);
    TaskWrites(state_).remove(
        task.id,
        [self, guard, task, name](bool removed) {
            // A task another program deleted first is not ours to bring back.
            if (!removed || !guard)
                return;
            // Registered before the notice is shown, because showDeleted records the stack's index
            // and that has to include this entry. The captured copy of the task is what gets
            // restored.
            guard->registerRestore(task, name);
            if (self)
                self->showDeleted(*guard);
        },
        reportFailure());
}

void TaskLane::showDeleted(BoardUndo& undo)
{
    // Connects once per undo object. Connecting at each deletion would pile up handlers on the
    // same stack.
    if (deletedUndo_ != &undo) {
        if (deletedUndo_)
            deletedUndo_->stack()->disconnect(this);
        deletedUndo_ = &undo;
        // Any step away from the recorded index hides the notice: recorded at 3, a new entry makes
        // it 4 and an undo makes it 2. Returning to 3 does not show it again.
        connect(undo.stack(), &QUndoStack::indexChanged, this, [this](int index) {
            if (index != deletedIndex_)
                deleted_->hide();
        });
    }
    // On a second deletion the new entry has already moved the index and hidden the old notice, so
    // the new index is stored before the notice is shown again.
    deletedIndex_ = undo.stack()->index();
    deleted_->setAccessibleDescription(undo.action()->text());
    deleted_->show();
}

// Each entry captures its own copy of the task, so triggering it does not depend on the tile that
// opened the menu.
void TaskLane::fillActions(QMenu& menu, const BoardTask& task)
{
    const bool fa = state_.fa();
    QAction* edit = menu.addAction(fa ? QStringLiteral("ویرایش کار و تاریخ\u2026")
                                      : QStringLiteral("Edit task and due date\u2026"));
    edit->setObjectName(QStringLiteral("board.action.edit"));
    connect(edit, &QAction::triggered, this, [this, task] {
        if (hooks_.edit)
            hooks_.edit(task);
    });
    menu.addSeparator();
    for (const TaskColumn other : allTaskColumns) {
        if (other == column_)
            continue;
        QAction* to = menu.addAction(laneSymbolIcon(other, 14),
                                     (fa ? QStringLiteral("انتقال به ") : QStringLiteral("Move to ")) +
                                         laneTitle(other, fa));
        to->setObjectName(QStringLiteral("board.action.moveTo.") + QString::fromUtf8(rawValue(other)));
        // No card to go before is given, so the task goes to the end of the other lane.
        connect(to, &QAction::triggered, this, [this, task, other] { move(task, other, std::nullopt); });
    }
    menu.addSeparator();
    const auto cards = this->cards();
    QAction* up = menu.addAction(fa ? QStringLiteral("انتقال به بالا") : QStringLiteral("Move up"));
    up->setObjectName(QStringLiteral("board.action.up"));
    // The first card cannot go up and the last cannot go down, so a lone card has both entries
    // disabled. reorder checks again, as the lane may change while the menu is open.
    up->setEnabled(!cards.empty() && cards.front().id != task.id);
    connect(up, &QAction::triggered, this, [this, task] { reorder(task, -1); });
    QAction* down = menu.addAction(fa ? QStringLiteral("انتقال به پایین") : QStringLiteral("Move down"));
    down->setObjectName(QStringLiteral("board.action.down"));
    down->setEnabled(!cards.empty() && cards.back().id != task.id);
    connect(down, &QAction::triggered, this, [this, task] { reorder(task, +1); });
    menu.addSeparator();
    QAction* remove = menu.addAction(fa ? QStringLiteral("حذف کار") : QStringLiteral("Delete task"));
    remove->setObjectName(QStringLiteral("board.action.delete"));
    connect(remove, &QAction::triggered, this, [this, task] { this->remove(task); });
}

bool TaskLane::takeDrop(const QMimeData& data, qreal y)
{
    const auto id = taskIdFromDrop(data);
    if (!id)
        return false;
    const auto& all = state_.tasks();
    // Searches the tasks of all columns, since the card may come from another lane. An id that is
    // well formed but unknown to the store refuses the drop.
    const auto found = std::find_if(all.begin(), all.end(), [&](const BoardTask& t) { return t.id == *id; });
    if (found == all.end())
        return false;
    // A copy, so that nothing handed to the write points into the store's own list.
    const BoardTask task = *found;
    // The task's own id is left aside when choosing the target, which matters for a drop within
    // the same lane. Returning true means the write was asked for; a failure arrives later through
    // reportFailure.
    move(task, column_, dropTarget(cards(), cardMidpoints(), y, task.id));
    return true;
}

void TaskLane::setTargeted(bool targeted)
{
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    update();
}

void TaskLane::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of text is tested here, so any dragged text lights up the lane. Whether it
    // names a task is decided at the drop.
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    setTargeted(true);
    event->acceptProposedAction();
}

void TaskLane::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TaskLane::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    event->accept();
}

void TaskLane::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight is cleared here whether or not the
    // drop is taken.
    setTargeted(false);
    if (takeDrop(*event->mimeData(), event->position().y())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskLane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceLook look = SurfaceLook::current();
    // Nothing blurs the scenery behind the lane here: a denser fill keeps the
    // minarets and the sun from crossing its text.
    const BoardSurfaceStyle style{TirakColors::panel(look.dark), 0.72, laneRadius(compact_)};
    const QRectF box(rect());
    paintBoardSurfaceFill(painter, box, style, look.reduceTransparency);
    paintBoardSurfaceOutline(painter, box, style, look.dark, look.increasedContrast);
    if (targeted_) {
        painter.setPen(QPen(TirakColors::jade(look.dark), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on a box inset by 1, so the ring lies wholly inside the lane.
        // Its radius shrinks by the same 1, to 13 or, when compact, 11, to follow the corner.
        const qreal r = laneRadius(compact_) - 1;
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    }
}

bool TaskLane::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    TaskTile* tile = nullptr;
    // Climbs from the filtered widget to its card: a title button leads to the tile around it, and
    // a tile is found at once. The climb stops at the lane.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget())
        if ((tile = qobject_cast<TaskTile*>(w)))
            break;
    if (!tile)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Kept in global coordinates, so the distance does not depend on which widget reports
            // the move. The press itself is passed on, and a plain click still works.
            pressPoint_ = mouse->globalPosition().toPoint();
            pressed_ = tile;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 5
        // down makes 11 and starts the drag.
        if (pressed_ == tile && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->globalPosition().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            pressed_ = nullptr;
            // The button will not see the usual release once the drag takes the mouse, so it is
            // lifted here; otherwise it would stay pressed.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setDown(false);
            startDrag(tile);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void TaskLane::startDrag(TaskTile* tile)
{
    auto* data = new QMimeData;
    // Sets the plain-text form that taskIdFromDrop looks for. The id is all that travels; the
    // receiving lane finds the task in the store.
    data->setText(QString::fromStdString(tile->task().id.toString()));
    auto* drag = new QDrag(tile);
    drag->setMimeData(data);
    const QPixmap image = tile->grab();
    drag->setPixmap(image);
    drag->setHotSpot(tile->mapFromGlobal(QCursor::pos()));
    // Blocks until the drag ends. The result is not used, because the lane that takes the drop
    // does the write.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

} // namespace tirak
