#pragma once

#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include <QObject>

namespace tirak::widgets {

// The plug-in the widget host loads: the widget catalogue of this process.
class TirakWidgetsPlugin : public QObject, public WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TirakWidgetBundleInterface_iid)
    Q_INTERFACES(tirak::widgets::WidgetBundleInterface)

public:
    // The plug-in carries its own network executor: stopping it ends every
    // transfer of the plug-in at once, so the providers waiting on them
    // return before the catalogue goes. A job that will not end runs the
    // plug-in's code: the host then leaves without unloading it.
    ~TirakWidgetsPlugin() override { NetworkExecutor::shutDownOrLeave(0); }

    void initialize(WidgetHostServices& host) override { catalog_.initialize(host); }
    std::vector<const WidgetKind*> kinds() const override { return catalog_.kinds(); }
    void perform(const WidgetIntent& intent, IntentCallback done) override { catalog_.perform(intent, std::move(done)); }

private:
    TirakWidgetCatalog catalog_;
};

} // namespace tirak::widgets
