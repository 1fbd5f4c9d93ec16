#pragma once

// The host as the user meets it: one window per widget on the desktop, the
// gallery, the configuration forms, the reload service and the system events.

#include "TirakWidgets/host/WidgetBundleInterface.h"

class QApplication;

namespace tirak::widgets {

class HostServices;

int runDesktop(QApplication& app, WidgetBundleInterface& bundle, HostServices& services);

} // namespace tirak::widgets
