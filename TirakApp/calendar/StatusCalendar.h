#pragma once

// The calendar tab of the panel: a compact month header with the month jump,
// the day grid the keyboard moves through, and under a divider the agenda of
// the selected day (or the prompt to pick one). It shares the application's
// navigation with the calendar page.

#include "TirakApp/calendar/MonthControls.h"

#include <QWidget>

#include <memory>

namespace tirak {

class AgendaSlot;
class AppState;
class PanelDayGrid;
class StatusAgenda;

class StatusCalendar : public QWidget {
    Q_OBJECT
public:
    explicit StatusCalendar(AppState& state, QWidget* parent = nullptr);
    ~StatusCalendar() override;

    PanelDayGrid* grid() const { return grid_; }
    MonthTitleButton* titleButton() const { return controls_->title(); }
    MonthJumpPopup* monthJump() const { return controls_->monthJump(); }
    StatusAgenda* agenda() const;
    bool showsPrompt() const;

    void stepMonth(int months) { controls_->stepMonth(months); }
    void showToday() { controls_->showToday(); }
    void openMonthJump() { controls_->openMonthJump(); }

private:
    void refresh();

    AppState& state_;
    MonthControls* controls_;
    PanelDayGrid* grid_;
    std::unique_ptr<AgendaSlot> agenda_;
};

} // namespace tirak
