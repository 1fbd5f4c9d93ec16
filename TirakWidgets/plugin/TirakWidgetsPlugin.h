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
    // The plug-in carries its own network executor, which the host's quit
    // cannot reach: shutDown stops it, so every transfer of the plug-in ends
    // as cancelled and the providers waiting on them return within the
    // host's bound. By the time the host unloads the plug-in its work has
    // ended, or the host has left without unloading it.
    ~TirakWidgetsPlugin() override { NetworkExecutor::shutDownOrLeave(0); }

    void initialize(WidgetHostServices& host) override { catalog_.initialize(host); }
    std::vector<const WidgetKind*> kinds() const override { return catalog_.kinds(); }
    void perform(const WidgetIntent& intent, IntentCallback done) override { catalog_.perform(intent, std::move(done)); }
    bool shutDown(std::chrono::milliseconds bound) override { return NetworkExecutor::process().shutdown(bound); }

private:
    TirakWidgetCatalog catalog_;
};

} // namespace tirak::widgets
