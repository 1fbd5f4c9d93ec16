#pragma once

// One column of the task board: a header with the lane's name, its card count
// and an add button, the composer while the board composes here, and the
// scrolling list of the lane's cards. The lane carries out every card write
// (advance, move, reorder, delete with undo) through the task write protocol,
// and takes dropped cards at the drop point. A drop is outside input when it
// comes from another program: only a short text that is a task id is read.

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/BoardTask.h"
#endif

#include "TirakApp/board/TaskComposer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QMimeData;
class QVBoxLayout;

namespace tirak {

class AppState;
class BoardLabel;
class BoardUndo;
class CardList;
class TaskTile;

// What a lane needs of its board.
struct TaskLaneHooks {
    std::function<std::optional<TaskColumn>()> composing;
    std::function<void(std::optional<TaskColumn>)> setComposing;
    std::function<void(const BoardTask&)> edit;
    // A write of the lane failed with this message (the panel shows it inline).
    std::function<void(const QString&)> failed;
};

// The longest drop text that is read at all; a task id is 36 characters.
inline constexpr qsizetype maximumDropText = 64;

// The task id a drop carries: a plain text of at most maximumDropText bytes
// that, trimmed, is a UUID. None for anything else.
std::optional<Uuid> taskIdFromDrop(const QMimeData& data);

// The card a dropped task goes before: the first card in lane order, the
// dragged one aside, whose midpoint is below `y`; a card without a midpoint
// is passed over. None puts the task at the end.
std::optional<Uuid> dropTarget(const std::vector<BoardTask>& cards,
                               const std::vector<std::pair<Uuid, qreal>>& midpoints, qreal y, const Uuid& dragged);

// "Add task to To Do".
QString laneAddLabel(TaskColumn column, bool fa);

class TaskLane : public QWidget {
    Q_OBJECT
public:
    TaskLane(AppState& state, TaskColumn column, bool compact, TaskLaneHooks hooks, QWidget* parent = nullptr);

    TaskColumn column() const { return column_; }
    bool compact() const { return compact_; }
    // The lane's tasks in board order.
    std::vector<BoardTask> cards() const;
    std::vector<TaskTile*> tiles() const;
    // The vertical midpoint of every card built (those in view and their two
    // neighbours), in the lane's coordinates.
    std::vector<std::pair<Uuid, qreal>> cardMidpoints() const;
    TaskComposer* composer() const { return composer_; }
    QAbstractButton* addButton() const { return add_; }
    // Shown only while the lane has no card and composes nothing; none then otherwise.
    QAbstractButton* emptyAddButton() const;
    CardList* list() const { return list_; }
    // The line that says a card was deleted here and offers its undo; hidden
    // once that undo is no longer the window's latest.
    QWidget* deletedNotice() const { return deleted_; }
    QLabel* countLabel() const;
    bool targeted() const { return targeted_; }

    void advance(const BoardTask& task);
    void move(const BoardTask& task, TaskColumn to, std::optional<Uuid> before);
    // One place up (-1) or down (+1) within the lane.
    void reorder(const BoardTask& task, int offset);
    // Deletes the task; undo puts it back, registered only when a row went.
    void remove(const BoardTask& task);
    void fillActions(QMenu& menu, const BoardTask& task);

    // A drop at `y` (lane coordinates); false when refused.
    bool takeDrop(const QMimeData& data, qreal y);

    // The board's composing value changed: shows or removes the composer.
    void composingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCards();
    TaskTile* makeTile(const BoardTask& task, QWidget* parent);
    void setTargeted(bool targeted);
    bool isComposingHere() const;
    void startDrag(TaskTile* tile);
    // Tells the board when a card write of this lane failed.
    std::function<void(bool ok)> reportFailure();
    void showDeleted(BoardUndo& undo);

    AppState& state_;
    TaskColumn column_;
    bool compact_;
    TaskLaneHooks hooks_;
    bool targeted_ = false;

    BoardLabel* count_ = nullptr;
    QAbstractButton* add_ = nullptr;
    QVBoxLayout* composerSlot_ = nullptr;
    QPointer<TaskComposer> composer_;
    CardList* list_ = nullptr;
    QWidget* deleted_ = nullptr;
    QPointer<BoardUndo> deletedUndo_;
    int deletedIndex_ = -1;
    QAbstractButton* emptyAdd_ = nullptr;
    QPoint pressPoint_;
    QPointer<TaskTile> pressed_;
};

} // namespace tirak
