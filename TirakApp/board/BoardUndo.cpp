/*
 * Offers the deletion of a task for undo through a stack and a shortcut action that belong to the
 * window. registerRestore pushes an entry; the action or a direct call to undo() then runs it, and
 * the entry writes the task back through TaskWrites. The stack's signals and a change of language
 * all lead to retitle, which keeps the action's text and enabled state in step with the latest
 * entry.
 */
#include "TirakApp/board/BoardUndo.h"

#include "TirakApp/state/AppState.h"
#include "TirakApp/tasks/TaskWrites.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>
#include <QWidget>

namespace tirak {
namespace {

// find() recognises the window's object by this name, so the constructor must set it.
constexpr const char* undoName = "board.undo";

// Puts a deleted task back. Pushing it does nothing: the delete has happened.
class RestoreTask final : public QUndoCommand {
public:
    RestoreTask(AppState& state, BoardTask task, const QString& name) : state_(state), task_(std::move(task))
    {
        setText(name);
    }
    void redo() override {}
    void undo() override
    {
        TaskWrites(state_).restore(task_);
        // Nothing is offered for redo.
        setObsolete(true);
    }

private:
    AppState& state_;
    // The entry's own copy, since the task is already deleted when undo needs it.
    BoardTask task_;
};

// False for null, which focusWidget returns when nothing has the focus. Read-only fields do not
// count, but a spin box does in either state.
bool isTextEntry(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

} // namespace

BoardUndo& BoardUndo::of(QWidget* widget, AppState& state)
{
    QWidget* window = widget->window();
    // An existing object keeps the state it was made with; `state` matters only on the first call
    // for a window.
    if (BoardUndo* found = find(window))
        return *found;
    return *new BoardUndo(window, state);
}

BoardUndo* BoardUndo::find(QWidget* widget)
{
    return widget->window()->findChild<BoardUndo*>(QLatin1String(undoName), Qt::FindDirectChildrenOnly);
}

BoardUndo::BoardUndo(QWidget* window, AppState& state)
    : QObject(window), state_(state), stack_(new QUndoStack(this)), action_(new QAction(window))
{
    setObjectName(QLatin1String(undoName));
    action_->setObjectName(QStringLiteral("board.undoAction"));
    action_->setShortcut(QKeySequence::Undo);
    action_->setShortcutContext(Qt::WindowShortcut);
    action_->setEnabled(false);
    window->addAction(action_);
    connect(action_, &QAction::triggered, this, [this] {
        // A focused field that wants Ctrl+Z claims it before the shortcut; this
        // covers a field that does not.
        if (isTextEntry(QApplication::focusWidget()))
            return;
        undo();
    });
    connect(stack_, &QUndoStack::canUndoChanged, this, &BoardUndo::retitle);
    connect(stack_, &QUndoStack::undoTextChanged, this, &BoardUndo::retitle);
    connect(&state_, &AppState::languageChanged, this, &BoardUndo::retitle);
    retitle();
}

void BoardUndo::registerRestore(const BoardTask& task, const QString& name)
{
    // The stack takes ownership and calls redo() at once, which is why that does nothing.
    stack_->push(new RestoreTask(state_, task, name));
}

bool BoardUndo::undo()
{
    // QUndoStack::undo reports nothing, so the answer has to come from asking first.
    if (!stack_->canUndo())
        return false;
    stack_->undo();
    return true;
}

void BoardUndo::retitle()
{
    action_->setEnabled(stack_->canUndo());
    const QString prefix = state_.fa() ? QStringLiteral("واگرد") : QStringLiteral("Undo");
    const QString name = stack_->undoText();
    // An entry called "Delete task" gives "Undo Delete task"; an empty stack gives the prefix
    // without a trailing space. After a change of language only the prefix follows, as the entry
    // keeps the name it was registered with.
    action_->setText(name.isEmpty() ? prefix : prefix + QLatin1Char(' ') + name);
}

} // namespace tirak
