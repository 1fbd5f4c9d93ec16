#pragma once

// One task of a lane as a small rounded card: the stage button that moves it
// on, the title with its due day (opens the editor) and the actions menu. The
// card keeps nothing and writes nothing: the lane hands it its three actions.

#ifndef Q_MOC_RUN // moc cannot read the standard library headers behind it
#include "TirakCore/tasks/BoardTask.h"
#endif

#include <QWidget>

#include <functional>

class QAbstractButton;
class QMenu;
class QToolButton;

namespace tirak {

struct TaskTileActions {
    std::function<void()> edit;
    std::function<void()> advance;
    // Fills a menu with the task's actions (the menu button and the context menu).
    std::function<void(QMenu&)> actions;
};

// The stage button's text by column: "Start task", "Mark complete", "Reopen task".
QString taskStageAction(TaskColumn column, bool fa);
// The due label ("12 Farvardin"), its accessibility text ("Due 12 Farvardin 1405")
// and its tooltip (the same without "Due ").
QString taskDueLabel(const CivilDay& day, bool fa);
QString taskDueAccessibleText(const CivilDay& day, bool fa);
QString taskDueTooltip(const CivilDay& day, bool fa);

class TaskTile : public QWidget {
    Q_OBJECT
public:
    TaskTile(const BoardTask& task, bool compact, bool fa, TaskTileActions actions, QWidget* parent = nullptr);

    const BoardTask& task() const { return task_; }
    // Takes a newer copy of a task that shows the same (title, due day and
    // lane): only its place in the lane moved.
    void setTask(const BoardTask& task) { task_ = task; }
    bool compact() const { return compact_; }
    QAbstractButton* stageButton() const { return stage_; }
    QAbstractButton* titleButton() const { return title_; }
    QToolButton* menuButton() const { return menu_; }

    // The height of the card of `task` at `width`, as its layout gives it,
    // without making the card.
    static int heightFor(const BoardTask& task, bool compact, bool fa, int width);

    // The menu both the ellipsis button and a secondary click open.
    void fillMenu(QMenu& menu) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    BoardTask task_;
    bool compact_;
    bool fa_;
    TaskTileActions actions_;
    QAbstractButton* stage_ = nullptr;
    QAbstractButton* title_ = nullptr;
    QToolButton* menu_ = nullptr;
};

} // namespace tirak
