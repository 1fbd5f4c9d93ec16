/*
 * Builds one of two windows on the heap, paired with a callback that uses it raw, so the callback
 * must not outlive the window.
 */
#include "TirakApp/entry/AppWindows.h"

#include "TirakApp/legacy/LegacyWindow.h"
#include "TirakApp/shell/MainWindow.h"

namespace tirak {

AppWindow makeMainWindow(AppState& state)
{
    auto* window = new MainWindow(state);
    return {window, [window] { return window->root()->currentPage(); }};
}

AppWindow makeCompatibilityWindow(AppState& state)
{
    auto* window = new LegacyWindow(state);
    return {window, [window] { return window->workspace()->currentPage(); }};
}

} // namespace tirak
