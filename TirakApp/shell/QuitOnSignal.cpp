/*
 * Settles two things around the event loop: which Qt platform plugin the environment asks for
 * beforehand, and in which order reads, board writes and background work end afterwards.
 */
#include "TirakApp/shell/QuitOnSignal.h"

#include "TirakApp/state/AppState.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace tirak {

void preferXWaylandForThePanel()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An empty value counts as unset and does not stop the choice below.
    if (platform && *platform)
        return;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    const bool onWayland = (session && std::strcmp(session, "wayland") == 0) || (wayland && *wayland);
    // Without a DISPLAY there is no X server to name, so the variable stays as it was.
    if (onWayland && display && *display)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

int runUntilQuit(AppState& state)
{
    const int status = QCoreApplication::exec();
    // Asked first, so that the read ends while the board is written.
    state.calendars().stopReading();
    state.finishTaskWrites();
    NetworkExecutor::shutDownOrLeave(status);
    return status;
}

} // namespace tirak
