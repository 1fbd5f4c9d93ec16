#pragma once

// The inline field of a lane in which a new task is typed. Return adds the
// trimmed title at the end of the lane and closes; Escape closes without
// adding. A failed add keeps the field open with its text; in the panel,
// which has no alert, the failure shows under the field.

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/TaskColumn.h"
#endif

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace tirak {

class AppState;
class BoardLabel;

// An empty field has no text to take a direction from, and would put its
// caret on the left: while empty it follows the field's own direction, and
// once typed in, its text's.
void keepEmptyCaretLeading(QLineEdit& field);

class TaskComposer : public QWidget {
    Q_OBJECT
public:
    // `close` must not delete the composer at once (it runs from its own key handling).
    TaskComposer(AppState& state, TaskColumn column, bool compact, std::function<void()> close,
                 QWidget* parent = nullptr);

    TaskColumn column() const { return column_; }
    QLineEdit* field() const { return field_; }
    QToolButton* submitButton() const { return submit_; }
    // The failure shown under the field (panel only); empty when none.
    QString failure() const;

    // Adds the trimmed text as a task; nothing when it is empty, or while
    // the add asked before is still being written.
    void add();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draftChanged();

    AppState& state_;
    TaskColumn column_;
    bool compact_;
    std::function<void()> close_;
    QWidget* row_ = nullptr;
    QLineEdit* field_ = nullptr;
    QToolButton* submit_ = nullptr;
    BoardLabel* failure_ = nullptr;
    bool adding_ = false;
};

} // namespace tirak
