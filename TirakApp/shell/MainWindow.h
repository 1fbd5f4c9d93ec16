#pragma once

// The application's main window. Until a language is chosen it shows the
// language choice over the Damavand scenery; afterwards a sidebar of the five
// pages beside the page on show, over that page's scenery. A language switch
// builds the page area anew (an open editor is cancelled first). The window
// also holds the one error alert and gives AppState the action that brings it
// forward.

#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakApp/state/Destination.h"

#include <QMainWindow>
#include <QPointer>

#include <map>

class QListWidget;
class QListWidgetItem;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace tirak {

class AppState;
class ErrorAlert;
class LayeredView;
class SceneryView;

class WindowRoot : public QWidget, public PreparedAhead {
    Q_OBJECT
public:
    explicit WindowRoot(AppState& state, QWidget* parent = nullptr);

    // None while the language choice shows. Under the launch animation the
    // page area is built once the window's first frame is painted
    // (FirstPaint), and none of it is there until then.
    QListWidget* sidebar() const { return sidebar_; }
    QToolButton* todayButton() const { return today_; }
    QSplitter* splitView() const { return split_; }
    // The page on show; created the first time it is shown.
    QWidget* currentPage() const;
    // Pages created so far in this page area.
    int createdPages() const { return int(pages_.size()); }
    // Builds the pages the keyboard reaches first (the task board, the
    // prices) and the pictures of their scenery in idle time, one page per
    // turn of the event loop, so their first visit only shows them.
    void preparePages();

private:
    void rebuild();
    void showScreen();
    QWidget* page(Destination destination);
    bool prepareAhead() override;
    void syncSelection();
    void sidebarSelectionChanged();
    void refreshIcons();
    void openToday();

    AppState& state_;
    QPointer<QWidget> content_;
    QSplitter* split_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QToolButton* today_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    SceneryView* scenery_ = nullptr;
    std::map<Destination, QWidget*> pages_;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The size it opens at, in points.
    static constexpr QSize openingSize{1140, 740};

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowRoot* root() const { return root_; }
    ErrorAlert* errorAlert() const { return alert_; }

    // Shows the window, raised and active.
    void bringForward();

private:
    void retitle();

    AppState& state_;
    WindowRoot* root_ = nullptr;
    ErrorAlert* alert_ = nullptr;
};

} // namespace tirak
