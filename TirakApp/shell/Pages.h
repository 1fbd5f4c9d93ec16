#pragma once

// The pages the two shells hold, one factory per main-window page and per
// panel tab. A page not built yet shows its heading only; each page's own
// work replaces its factory's body in Pages.cpp and nothing else.

#include "TirakApp/state/Destination.h"

#include <QWidget>

namespace tirak {
class QuickCalculator;
}

namespace tirak {

class AppState;

// A page that can hold an open editor implements this: before the page area
// is rebuilt (a language switch) the editor is closed by cancelling it.
class CancelsEditing {
public:
    virtual ~CancelsEditing() = default;
    virtual void cancelEditing() = 0;
};

// The page of the main window's detail column for a destination.
QWidget* makeWindowPage(Destination destination, AppState& state);

// The panel's pieces; the shell lays them out in its tabs.
QWidget* makePanelCalendar(AppState& state);
// The favourite prices as compact cards, or the button leading to the prices page.
QWidget* makePopoverMarkets(AppState& state, bool showsDivider);
// The portfolio card of the prices page; none without the real portfolio (tests).
QWidget* makePortfolioCard(AppState& state);
QWidget* makeCompactBoard(AppState& state);
// `calculator` is the shell's engine, kept while the panel lives, so closing
// and reopening the panel keeps the calculation.
QWidget* makeQuickCalculator(AppState& state, QuickCalculator& calculator);
QWidget* makeQuickNote(AppState& state);

// The heading-only stand-in of a page not built yet.
class HeadingPage : public QWidget {
    Q_OBJECT
public:
    HeadingPage(const QString& title, bool compact, QWidget* parent = nullptr);
};

} // namespace tirak
