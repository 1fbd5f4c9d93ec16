// The widget host: loads the widget plug-in and shows or renders its widgets.

#include "BuildInfo.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPluginLoader>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

QString pluginPath()
{
    if (const char* path = std::getenv("TIRAK_WIDGETS_PLUGIN"); path && *path) return QString::fromUtf8(path);
    return QCoreApplication::applicationDirPath() + "/plugins/TirakWidgets.so";
}

} // namespace

int main(int argc, char** argv)
{
    tirak::setProcessRole(tirak::ProcessRole::widgetHost);
    tirak::Preferences::setProgramName("tirak-widget-host");
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "tirak-widget-host " << tirak::build::version << " (" << tirak::build::buildNumber
                      << ")\n";
            return 0;
        }
        if (std::strcmp(argv[i], "list") == 0) list = true;
    }

    QGuiApplication app(argc, argv);
    QPluginLoader loader(pluginPath());
    auto* bundle = qobject_cast<tirak::widgets::WidgetBundleInterface*>(loader.instance());
    if (!bundle) {
        std::cerr << "tirak-widget-host: cannot load " << loader.fileName().toStdString() << ": "
                  << loader.errorString().toStdString() << '\n';
        return 1;
    }
    const auto catalog = bundle->catalog();
    if (list) {
        std::cout << catalog.size() << " widget kinds\n";
        for (const auto& widget : catalog)
            std::cout << widget.kind.toStdString() << '\t' << widget.displayName.toStdString() << '\n';
        return 0;
    }
    return app.exec();
}
