#pragma once

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QObject>

namespace tirak::widgets {

class TirakWidgetsPlugin : public QObject, public WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TirakWidgetBundleInterface_iid)
    Q_INTERFACES(tirak::widgets::WidgetBundleInterface)

public:
    void initialize(WidgetHostServices& host) override;
    std::vector<const WidgetKind*> kinds() const override;
    void perform(const WidgetIntent& intent, IntentCallback done) override;

private:
    WidgetHostServices* host_ = nullptr;
};

} // namespace tirak::widgets
