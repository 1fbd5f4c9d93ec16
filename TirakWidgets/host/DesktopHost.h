#pragma once

// The host as the user meets it: one window per widget on the desktop, the
// gallery, the configuration forms, the reload service and the system events.

#include "TirakWidgets/host/WidgetBundleInterface.h"

class QApplication;

namespace tirak::widgets {

class HostServices;

// The legacy set when asked for, and otherwise while the desktop has no tray.
// A second start hands over to the running host, which opens its gallery.
int runDesktop(QApplication& app, WidgetBundleInterface& bundle, HostServices& services, bool legacyAsked);

} // namespace tirak::widgets
