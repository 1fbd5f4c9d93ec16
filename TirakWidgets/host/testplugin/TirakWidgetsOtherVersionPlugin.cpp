// A plug-in built against an older widget interface, which the host must refuse.

#include <QObject>
#include <QtPlugin>

class TirakWidgetsOtherVersionPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "app.tirak.WidgetBundleInterface/1")
};

#include "TirakWidgetsOtherVersionPlugin.moc"
