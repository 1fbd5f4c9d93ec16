#pragma once

// The window each form of the application shows: the main window in the full
// application, the legacy workspace's window in the compatibility mode.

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
AppWindow makeCompatibilityWindow(AppState& state);

} // namespace tirak
