/*
 * Hands the registration of the bundled fonts on to TirakFonts.
 */
#include "TirakWidgets/host/HostFonts.h"

#include "TirakCore/views/kit/TirakFonts.h"

namespace tirak::widgets {

void registerBundledFonts()
{
    TirakFonts::registerFonts();
}

} // namespace tirak::widgets
