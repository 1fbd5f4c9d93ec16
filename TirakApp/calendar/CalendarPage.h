#pragma once

// The calendar page of the main window: the title row with the month jump and
// the month arrows, the month card (grid, colour legend, and a note for years
// without occasion data), the campaign banner slot and the agenda card of the
// selected day. Stacked below 630 points of width, side by side from there.

#include "TirakApp/calendar/MonthControls.h"

#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tirak {

class AgendaContent;
class AgendaSlot;
class AppState;
class MonthGridView;
class ScenicGlass;

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    // Makes the page's banner slot; none: the campaign banner of the calendar placement.
    using BannerFactory = std::function<QWidget*(bool persian, QWidget* parent)>;

    explicit CalendarPage(AppState& state, BannerFactory banner = {}, QWidget* parent = nullptr);
    ~CalendarPage() override;

    MonthGridView* grid() const { return grid_; }
    MonthTitleButton* titleButton() const { return controls_->title(); }
    MonthJumpPopup* monthJump() const { return controls_->monthJump(); }
    AgendaContent* agenda() const;
    bool wide() const { return wide_; }
    bool showsYearsNote() const;
    bool showsPrompt() const;

    void stepMonth(int months) { controls_->stepMonth(months); }
    void showToday() { controls_->showToday(); }
    void toggleMonthJump() { controls_->openMonthJump(); }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildBody(bool wide);
    void refresh();
    void updateWeekHeight();

    AppState& state_;
    BannerFactory bannerFactory_;
    MonthControls* controls_;
    QVBoxLayout* page_;
    QWidget* body_ = nullptr;
    ScenicGlass* monthCard_ = nullptr;
    MonthGridView* grid_ = nullptr;
    QLabel* yearsNote_ = nullptr;
    QWidget* legend_ = nullptr;
    QWidget* banner_ = nullptr;
    ScenicGlass* agendaCard_ = nullptr;
    std::unique_ptr<AgendaSlot> agenda_;
    QWidget* sideColumn_ = nullptr;
    bool wide_ = false;
    bool built_ = false;
};

} // namespace tirak
