#pragma once

// The task board: three lanes side by side, one per stage, the one composer
// that may be open and the task open in the editor. The wide board (the main
// window's board page) has a heading with a New task button and shows the
// editor in a sheet; the compact board (the panel's board tab) is the lanes
// alone and shows the editor in their place. Stored rows that could not be
// read as tasks are listed above the lanes, each with its removal.

#include "TirakApp/board/TaskEditor.h"
#include "TirakApp/shell/Pages.h"
#include "TirakCore/views/common/WindowSheet.h"

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/BoardTask.h"
#endif

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace tirak {

class AppState;
class BoardLabel;
class TaskLane;

class KanbanBoard : public QWidget, public CancelsEditing {
    Q_OBJECT
public:
    KanbanBoard(AppState& state, bool compact, QWidget* parent = nullptr);
    ~KanbanBoard() override;

    bool compact() const { return compact_; }
    std::optional<TaskColumn> composing() const { return composing_; }
    void setComposing(std::optional<TaskColumn> column);
    const std::optional<BoardTask>& editing() const { return editing_; }
    void setEditing(std::optional<BoardTask> task);

    TaskLane* lane(TaskColumn column) const;
    // None while no task is being edited.
    TaskEditor* editor() const { return editor_; }
    // The wide board's sheet around the editor; none in the compact board.
    WindowSheet* sheet() const { return sheet_; }
    // The wide board's New task button; none in the compact board.
    QAbstractButton* newTaskButton() const { return newTask_; }
    // The unreadable rows' list; hidden when there are none.
    QWidget* unreadableList() const { return unreadable_; }
    // The last failed lane write's message in the compact board; empty when none.
    QString failure() const;

    void cancelEditing() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Leaving the page or the tab (not hiding the whole window) drops the
    // composer with its draft and closes the editor.
    void hideEvent(QHideEvent* event) override;

private:
    void takeFocusRequest();
    void rebuildUnreadable();
    void showEditor();
    void laneFailed(const QString& message);

    AppState& state_;
    bool compact_;
    std::optional<TaskColumn> composing_;
    std::optional<BoardTask> editing_;
    std::array<TaskLane*, 3> lanes_{};
    QStackedWidget* pages_ = nullptr; // compact: lanes, or the editor in their place
    QWidget* editorPage_ = nullptr;
    QPointer<TaskEditor> editor_;
    QPointer<WindowSheet> sheet_;
    QAbstractButton* newTask_ = nullptr;
    QWidget* unreadable_ = nullptr;
    QVBoxLayout* unreadableRows_ = nullptr;
    BoardLabel* failure_ = nullptr;
};

} // namespace tirak
