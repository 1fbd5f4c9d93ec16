#pragma once

// Work that can wait until the first window is on the screen. Start-up shows
// the window first and then starts what its first frame does not draw (the
// tray item, price passes, the network watch, the window icon), so the window
// appears sooner and the rest follows a moment later.

#include <QObject>

#include <functional>

class QWidget;

namespace tirak {

class FirstPaint {
public:
    // Work asked for from now on waits for the window `await` names, or for
    // a second, should that window never be painted.
    static void hold();
    // The work waits until `window` (shown) has been painted once; it is
    // dropped when the window goes first. Holds first when nothing is held yet.
    static void await(QWidget* window);
    // Runs `work` once the awaited window has been painted, in the order
    // asked; at once when nothing is held. Dropped when `context` is gone.
    static void then(QObject* context, std::function<void()> work);
    // Runs the waiting work now, as when the window has been painted: what
    // covered its first frame went early.
    static void release();
    // Whether work waits for a paint.
    static bool waiting();
};

} // namespace tirak
