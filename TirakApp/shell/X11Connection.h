#pragma once

#include <xcb/xcb.h>

namespace tirak {

// The application's connection to the X server; none on another platform
// (the offscreen one answers for X11 too, without a connection) or once the
// connection has failed.
xcb_connection_t* x11Connection();

} // namespace tirak
