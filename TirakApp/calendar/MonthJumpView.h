#pragma once

// The month jump: a month picker, a year field and Go, shown in a popup under
// a calendar's title. Every opening starts from the month on show; Go hands
// the new navigation to the host (the selection is never changed) and closes.

#include "TirakApp/calendar/MonthJumpForm.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tirak {

class MonthJumpView : public QFrame {
    Q_OBJECT
public:
    explicit MonthJumpView(QWidget* parent = nullptr);

    // Fills the form from the navigation's visible month, in the language.
    void start(const CalendarNavigation& navigation, bool persian);
    const MonthJumpForm& form() const { return form_; }

    // Return in the year field or on the month picker presses Go.
    void go();

    QComboBox* monthPicker() const { return month_; }
    QLineEdit* yearField() const { return year_; }
    QPushButton* goButton() const { return go_; }

Q_SIGNALS:
    void jumped(const tirak::CalendarNavigation& navigation);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    MonthJumpForm form_;
    CalendarNavigation navigation_;
    bool persian_ = false;
    QLabel* heading_;
    QLabel* monthLabel_;
    QLabel* yearLabel_;
    QComboBox* month_;
    QLineEdit* year_;
    QPushButton* go_;
};

// The popup that holds a month jump, placed under an anchor widget. Any
// dismissal but Go leaves the calendar where it was.
class MonthJumpPopup : public QFrame {
    Q_OBJECT
public:
    explicit MonthJumpPopup(QWidget* parent = nullptr);
    MonthJumpView* view() const { return view_; }
    void popUp(QWidget* anchor, const CalendarNavigation& navigation, bool persian);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MonthJumpView* view_;
};

} // namespace tirak
