/*
 * Borrows Qt's own xcb connection, looking it up and testing it for errors at each call, so
 * nothing is cached here.
 */
#include "TirakApp/shell/X11Connection.h"

#include <QGuiApplication>

namespace tirak {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

} // namespace tirak
