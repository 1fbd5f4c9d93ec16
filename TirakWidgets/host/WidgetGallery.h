#pragma once

// The gallery: every kind in the plug-in's order with its name, description
// and a preview per family; choosing a preview adds that widget.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QDialog>

namespace tirak::widgets {

class WidgetHostController;

class WidgetGallery : public QDialog {
    Q_OBJECT

public:
    WidgetGallery(WidgetHostController& controller, WidgetEnvironment environment, QWidget* parent = nullptr);

    // The preview of a kind in a family: its snapshot for the gallery, or
    // its placeholder when the snapshot does not come in time.
    static QImage preview(const WidgetKind& kind, WidgetFamily family, WidgetEnvironment environment, double scale);

Q_SIGNALS:
    void widgetChosen(const QString& kind, WidgetFamily family);
};

} // namespace tirak::widgets
