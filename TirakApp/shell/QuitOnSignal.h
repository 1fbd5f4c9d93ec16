#pragma once

// The application's start-up around the platform: termination signals end
// the event loop (quitOnTerminationSignals), and the panel prefers XWayland.

#include "TirakCore/platform/TerminationSignals.h"

namespace tirak {

// On a Wayland session with an X server at hand, use XWayland: only there
// can the status panel be placed under the tray icon. Before the
// QApplication exists; an explicit QT_QPA_PLATFORM is left alone.
void preferXWaylandForThePanel();

} // namespace tirak
