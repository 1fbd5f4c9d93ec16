#pragma once

#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QObject>

namespace tirak::widgets {

// The plug-in the widget host loads: the widget catalogue of this process.
class TirakWidgetsPlugin : public QObject, public WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TirakWidgetBundleInterface_iid)
    Q_INTERFACES(tirak::widgets::WidgetBundleInterface)

public:
    void initialize(WidgetHostServices& host) override { catalog_.initialize(host); }
    std::vector<const WidgetKind*> kinds() const override { return catalog_.kinds(); }
    void perform(const WidgetIntent& intent, IntentCallback done) override { catalog_.perform(intent, std::move(done)); }

private:
    TirakWidgetCatalog catalog_;
};

} // namespace tirak::widgets
