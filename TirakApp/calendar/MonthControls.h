#pragma once

// The row over both calendars' grids: the month title that opens the month
// jump, the previous and next arrows around Today. Every press, and every day
// picked or stepped to in the grid it follows, moves the application's shared
// navigation; refresh() shows the navigation's month in the row and the grid.

#include "TirakApp/calendar/CalendarButtons.h"

#include <QObject>

class QHBoxLayout;
class QPushButton;

namespace tirak {

class AppState;
class DayGridWidget;
class MonthJumpPopup;

class MonthControls : public QObject {
    Q_OBJECT
public:
    struct Look {
        MonthTitleButton::Look title;
        QSize arrowFrame;
        qreal arrowSymbol;
        bool scenic;
        qreal todaySize;     // pixels, medium weight
        int navigationSpacing;
        bool togglesJump;    // a second click on the title closes the month jump
        bool checksDay;      // Today works the date out afresh rather than waiting for the day timer
        bool describesTitle; // the title's tooltip is also its accessible description
    };
    // The object names of the title, the arrows and Today.
    struct Names {
        const char* title;
        const char* previous;
        const char* next;
        const char* today;
    };

    MonthControls(AppState& state, const Look& look, const Names& names, QWidget* owner);

    // The title, a stretch and the arrows around Today, in one row.
    QHBoxLayout* makeRow(const QMargins& margins, int spacing) const;
    // Moves the grid, from now on the one given, with the navigation.
    void follow(DayGridWidget* grid);
    // Shows the navigation's month and today in the row and the grid.
    void refresh();

    MonthTitleButton* title() const { return title_; }
    MonthJumpPopup* monthJump() const { return jump_; }

    void stepMonth(int months);
    void showToday();
    void openMonthJump();

private:
    AppState& state_;
    Look look_;
    QWidget* owner_;
    MonthTitleButton* title_;
    MonthArrowButton* previous_;
    MonthArrowButton* next_;
    QPushButton* today_;
    DayGridWidget* grid_ = nullptr;
    MonthJumpPopup* jump_ = nullptr;
};

} // namespace tirak
