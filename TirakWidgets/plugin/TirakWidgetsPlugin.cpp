#include "TirakWidgets/plugin/TirakWidgetsPlugin.h"

namespace tirak::widgets {

void TirakWidgetsPlugin::initialize(WidgetHostServices& host)
{
    host_ = &host;
}

std::vector<const WidgetKind*> TirakWidgetsPlugin::kinds() const
{
    return {};
}

void TirakWidgetsPlugin::perform(const WidgetIntent& intent, IntentCallback done)
{
    done({false, QStringLiteral("unknown intent %1").arg(intent.name)});
}

} // namespace tirak::widgets
