#pragma once

// The main window's menu bar: the application menu (About, Settings, Quit),
// Edit with Find Price while the prices page offers it, and the Tasks,
// Calendar and Prices menus that open pages. Texts follow the language and
// are rebuilt when it changes. Shortcuts use Ctrl and belong to the window:
// only Quit is offered in the panel as well, and keys a focused text field
// takes for itself stay with the field.

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace tirak {

class AppState;

class TirakCommands : public QObject {
    Q_OBJECT
public:
    enum class Command { about, settings, quit, findPrice, openTasks, newTask, today, openPrices };

    // The prices page's own action that moves the focus into its search; it
    // is enabled exactly while the page offers the search.
    static constexpr const char* pageFindActionName = "markets.findPrice";

    // `currentPage` gives the window's page on show, asked for its price search.
    // Must go before the window does.
    TirakCommands(AppState& state, QMainWindow& window, std::function<QWidget*()> currentPage);

    QAction* action(Command command) const;
    QMenu* menu(const QString& objectName) const;
    static QKeySequence shortcut(Command command);

    // Quit's shortcut in another window (the panel) too, running the same quit.
    void offerQuit(QWidget& window);

    // Gives the standard menu headings (File, Edit, View, Window, Help) the
    // language's words; other headings stay as they are.
    static void localizeMenuHeadings(QMenuBar& bar, bool fa);

    // The About item's action; also for tests and screenshots.
    std::function<void()> showAbout;
    // The Quit item's action; quits the application by default.
    std::function<void()> quit;

    // Shows or hides Find Price after the page or its detail changed.
    void refreshFindPrice();

private:
    void rebuild();
    QAction* pageFindAction() const;
    void runToday();

    AppState& state_;
    QPointer<QMainWindow> window_;
    std::function<QWidget*()> currentPage_;
    QMenu* editMenu_ = nullptr;
    QPointer<QAction> shownFind_;
};

} // namespace tirak
