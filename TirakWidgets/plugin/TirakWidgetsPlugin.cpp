#include "TirakWidgets/plugin/TirakWidgetsPlugin.h"

namespace tirak::widgets {

std::vector<WidgetDescription> TirakWidgetsPlugin::catalog() const
{
    return {};
}

} // namespace tirak::widgets
