#pragma once

// Changes one task's title and its optional Solar Hijri due day. Save writes
// through the task store's update and the task write protocol, then closes;
// Cancel closes and writes nothing. Return saves only while Save is enabled,
// Escape cancels. A failed save keeps everything typed; in the panel, which
// has no alert, the failure shows in the editor.

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/BoardTask.h"
#endif

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tirak {

class AppState;
class BoardLabel;
class DateFields;

class TaskEditor : public QWidget {
    Q_OBJECT
public:
    // `close` must not delete the editor at once (it runs from its own key handling).
    TaskEditor(AppState& state, const BoardTask& card, bool compact, std::function<void()> close,
               QWidget* parent = nullptr);

    const BoardTask& card() const { return card_; }
    QLineEdit* titleField() const { return title_; }
    QCheckBox* dateSwitch() const { return hasDate_; }
    DateFields* dateFields() const { return fields_; }
    BoardLabel* dateHint() const { return hint_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    // The failure shown in the editor (panel only); empty when none.
    QString failure() const;

    // The typed due day when it is a real Solar Hijri day.
    std::optional<CivilDay> date() const;
    bool canSave() const;
    // Nothing while the save asked before is still being written.
    void save();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppState& state_;
    BoardTask card_;
    bool compact_;
    std::function<void()> close_;
    QLineEdit* title_ = nullptr;
    QCheckBox* hasDate_ = nullptr;
    QWidget* dateBox_ = nullptr;
    DateFields* fields_ = nullptr;
    BoardLabel* hint_ = nullptr;
    BoardLabel* failure_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    bool focused_ = false;
    bool saving_ = false;
};

} // namespace tirak
