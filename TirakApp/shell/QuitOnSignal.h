#pragma once

// SIGTERM, SIGINT and SIGHUP end the event loop, so the program leaves through
// its ordinary shutdown instead of being cut off.

namespace tirak {

// Once, after the QCoreApplication exists.
void quitOnTerminationSignals();

// On a Wayland session with an X server at hand, use XWayland: only there
// can the status panel be placed under the tray icon. Before the
// QApplication exists; an explicit QT_QPA_PLATFORM is left alone.
void preferXWaylandForThePanel();

} // namespace tirak
