#pragma once

// The board's undo in a window: one undo stack per window and one window
// action (Ctrl+Z) that undoes its latest entry. A text field with the focus
// keeps Ctrl+Z for its own typing. Entries only undo: there is no redo.

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/BoardTask.h"
#endif

#include <QObject>

class QAction;
class QUndoStack;
class QWidget;

namespace tirak {

class AppState;

class BoardUndo : public QObject {
    Q_OBJECT
public:
    // The undo of `widget`'s window, made on first use and owned by the window.
    static BoardUndo& of(QWidget* widget, AppState& state);
    // None when the window has none yet.
    static BoardUndo* find(QWidget* widget);

    QUndoStack* stack() const { return stack_; }
    QAction* action() const { return action_; }

    // Registers the undo of a delete that removed `task`: putting it back
    // where it was, through the task write protocol. `name` is the entry's
    // name in the language of the moment ("Delete task").
    void registerRestore(const BoardTask& task, const QString& name);
    // Undoes the latest entry; false when there is none.
    bool undo();

private:
    BoardUndo(QWidget* window, AppState& state);
    void retitle();

    AppState& state_;
    QUndoStack* stack_;
    QAction* action_;
};

} // namespace tirak
