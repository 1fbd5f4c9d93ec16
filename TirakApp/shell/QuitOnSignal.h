#pragma once

// The application's start-up and end around the platform: termination
// signals end the event loop (quitOnTerminationSignals), the panel prefers
// XWayland, and the end writes the board before the bounded stop of the
// background work.

#include "TirakCore/platform/TerminationSignals.h"

namespace tirak {

class AppState;

// On a Wayland session with an X server at hand, use XWayland: only there
// can the status panel be placed under the tray icon. Before the
// QApplication exists; an explicit QT_QPA_PLATFORM is left alone.
void preferXWaylandForThePanel();

// Runs the event loop. Once it ends, by a quit or a termination signal, the
// personal calendars' read under way is asked to stop, every board write
// still queued is written, and then the network executor and the thread pool
// get their bounded shutdown, which may end the process (shutDownOrLeave): a
// board write is never cut by that bound, and a read that does not stop
// never holds the quit. Returns the event loop's status.
int runUntilQuit(AppState& state);

} // namespace tirak
