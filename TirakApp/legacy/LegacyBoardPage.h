#pragma once

// The workspace's task board: a title field that adds to "To Do", then one
// section per column with a row per task (title, due day, Edit, the button
// to the next column, Delete), and the editor sheet for a task's title and
// due date. Writes go through the application's task-write protocol, so
// every success reloads the list and the board and calendar widgets, and an
// add, advance or delete failure lands in the window's alert. The editor
// keeps its own failures in the sheet.

#include "TirakCore/tasks/BoardTask.h"

#include "TirakCore/views/common/WindowSheet.h"
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tirak {

class AppState;
class LegacyDatePicker;
class LegacyWorkspace;

// The section title of a column, and the label of its next-stage button.
std::string_view legacyColumnTitle(TaskColumn column, bool fa);
std::string_view legacyNextStageTitle(TaskColumn column, bool fa);

class LegacyTaskEditor : public WindowSheet {
    Q_OBJECT
public:
    // `close` ends the sheet and reloads the board's list; `defaultDay` is
    // where the date picker starts for a task without a due date.
    LegacyTaskEditor(AppState& state, BoardTask original, std::function<void()> close, CivilDay defaultDay,
                     QWidget* parent = nullptr);

    QLineEdit* titleField() const { return title_; }
    QCheckBox* dueDateToggle() const { return hasDueDate_; }
    LegacyDatePicker* datePicker() const { return picker_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Nothing while the save asked before is still being written.
    void save();

private:
    void refresh();

    AppState& state_;
    BoardTask original_;
    std::function<void()> close_;
    QLineEdit* title_;
    QCheckBox* hasDueDate_;
    QWidget* dateRow_;
    LegacyDatePicker* picker_;
    QLabel* error_;
    QPushButton* save_;
    QPushButton* cancel_;
    bool saving_ = false;
};

class LegacyBoardPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyBoardPage(LegacyWorkspace& workspace, QWidget* parent = nullptr);
    ~LegacyBoardPage() override;

    QLineEdit* titleField() const { return field_; }
    QPushButton* addButton() const { return add_; }
    // The row of a task, with its buttons named "edit", "advance" and "delete".
    QWidget* row(const Uuid& id) const;
    // Section headers and the titles under each, as shown.
    QStringList sectionTitles() const;
    QStringList taskTitles(TaskColumn column) const;
    // The open editor sheet, if any.
    LegacyTaskEditor* editor() const { return editor_; }

    // Nothing while the add asked before is still being written.
    void addTask();
    void openEditor(const BoardTask& task);

private:
    void rebuildList();
    void closeEditor(bool reload);

    LegacyWorkspace& workspace_;
    AppState& state_;
    QLineEdit* field_;
    QPushButton* add_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QPointer<LegacyTaskEditor> editor_;
    bool adding_ = false;
};

} // namespace tirak
