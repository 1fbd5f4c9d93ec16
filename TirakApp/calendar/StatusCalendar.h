#pragma once

// The calendar tab of the panel: a compact month header with the month jump,
// the day grid the keyboard moves through, and under a divider the agenda of
// the selected day (or the prompt to pick one). It shares the application's
// navigation with the calendar page.

#include <QWidget>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tirak {

class AppState;
class MonthArrowButton;
class MonthJumpPopup;
class MonthTitleButton;
class PanelDayGrid;
class StatusAgenda;
class DaySelectionPrompt;

class StatusCalendar : public QWidget {
    Q_OBJECT
public:
    explicit StatusCalendar(AppState& state, QWidget* parent = nullptr);

    PanelDayGrid* grid() const { return grid_; }
    MonthTitleButton* titleButton() const { return title_; }
    MonthJumpPopup* monthJump() const { return jump_; }
    StatusAgenda* agenda() const { return agenda_; }
    bool showsPrompt() const;

    void stepMonth(int months);
    void showToday();
    void openMonthJump();

private:
    void refresh();
    void clearAgendaArea();

    AppState& state_;
    MonthTitleButton* title_;
    MonthArrowButton* previous_;
    MonthArrowButton* next_;
    QPushButton* today_;
    PanelDayGrid* grid_;
    QVBoxLayout* agendaArea_;
    StatusAgenda* agenda_ = nullptr;
    DaySelectionPrompt* prompt_ = nullptr;
    MonthJumpPopup* jump_ = nullptr;
    bool promptPersian_ = false;
};

} // namespace tirak
