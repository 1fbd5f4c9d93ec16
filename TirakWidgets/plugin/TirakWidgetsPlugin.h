#pragma once

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QObject>

namespace tirak::widgets {

class TirakWidgetsPlugin : public QObject, public WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TirakWidgetBundleInterface_iid)
    Q_INTERFACES(tirak::widgets::WidgetBundleInterface)

public:
    std::vector<WidgetDescription> catalog() const override;
};

} // namespace tirak::widgets
