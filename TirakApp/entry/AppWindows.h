#pragma once

// The window each form of the application shows: the main window in the full
// application, and in the compatibility mode the window of that mode. The
// compatibility window is made in one place only, so the workspace of that
// mode plugs in here.

#include <QMainWindow>

#include <functional>

namespace tirak {

class AppState;

struct AppWindow {
    QMainWindow* window = nullptr;
    // The page on show, asked for the Edit menu's price search; may give none.
    std::function<QWidget*()> currentPage;
};

AppWindow makeMainWindow(AppState& state);
// Until its own workspace exists, the compatibility mode shows the main window.
AppWindow makeCompatibilityWindow(AppState& state);

} // namespace tirak
