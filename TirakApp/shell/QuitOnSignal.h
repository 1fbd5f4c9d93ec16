#pragma once

// The application's start-up and end around the platform: termination
// signals end the event loop (quitOnTerminationSignals), the panel prefers
// XWayland, and the end writes the board before the network's bounded stop.

#include "TirakCore/platform/TerminationSignals.h"

namespace tirak {

class AppState;

// On a Wayland session with an X server at hand, use XWayland: only there
// can the status panel be placed under the tray icon. Before the
// QApplication exists; an explicit QT_QPA_PLATFORM is left alone.
void preferXWaylandForThePanel();

// Runs the event loop. Once it ends, by a quit or a termination signal, every
// board write still queued is written, and then the network executor gets
// its bounded shutdown, which may end the process (shutDownOrLeave): a board
// write is never cut by that bound. Returns the event loop's status.
int runUntilQuit(AppState& state);

} // namespace tirak
