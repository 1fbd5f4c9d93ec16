#pragma once

// The calendar page of the main window: the title row with the month jump and
// the month arrows, the month card (grid, colour legend, and a note for years
// without occasion data), the campaign banner slot and the agenda card of the
// selected day. Stacked below 630 points of width, side by side from there.

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tirak {

class AgendaContent;
class AppState;
class DaySelectionPrompt;
class MonthArrowButton;
class MonthGridView;
class MonthJumpPopup;
class MonthTitleButton;
class ScenicGlass;

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    // Makes the page's banner slot; none: the campaign banner of the calendar placement.
    using BannerFactory = std::function<QWidget*(bool persian, QWidget* parent)>;

    explicit CalendarPage(AppState& state, BannerFactory banner = {}, QWidget* parent = nullptr);

    MonthGridView* grid() const { return grid_; }
    MonthTitleButton* titleButton() const { return title_; }
    MonthJumpPopup* monthJump() const { return jump_; }
    AgendaContent* agenda() const { return agenda_; }
    bool wide() const { return wide_; }
    bool showsYearsNote() const;
    bool showsPrompt() const { return prompt_ != nullptr; }

    void stepMonth(int months);
    void showToday();
    void toggleMonthJump();

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildBody(bool wide);
    void refresh();
    void refreshAgenda();
    void updateWeekHeight();

    AppState& state_;
    BannerFactory bannerFactory_;
    MonthTitleButton* title_;
    MonthArrowButton* previous_;
    MonthArrowButton* next_;
    QPushButton* today_;
    QVBoxLayout* page_;
    QWidget* body_ = nullptr;
    ScenicGlass* monthCard_ = nullptr;
    MonthGridView* grid_ = nullptr;
    QLabel* yearsNote_ = nullptr;
    QWidget* legend_ = nullptr;
    QWidget* banner_ = nullptr;
    ScenicGlass* agendaCard_ = nullptr;
    QVBoxLayout* agendaHolder_ = nullptr;
    AgendaContent* agenda_ = nullptr;
    DaySelectionPrompt* prompt_ = nullptr;
    MonthJumpPopup* jump_ = nullptr;
    QWidget* sideColumn_ = nullptr;
    bool wide_ = false;
    bool built_ = false;
};

} // namespace tirak
