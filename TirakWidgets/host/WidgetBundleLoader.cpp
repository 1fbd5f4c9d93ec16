#include "TirakWidgets/host/WidgetBundleLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdlib>

namespace tirak::widgets {

namespace {

constexpr QLatin1StringView iidPrefix{"app.tirak.WidgetBundleInterface/"};

}

WidgetBundleLoader::WidgetBundleLoader(const QString& path) : loader_(path) {}

WidgetBundleLoader::~WidgetBundleLoader()
{
    // The bundle's work ends here, while the application and its thread pool
    // still exist; left to the library's own clean-up it would end in static
    // destruction, after both are gone. The library stays mapped until exit.
    if (bundle_) delete loader_.instance();
}

int WidgetBundleLoader::versionOfIid(const QString& iid)
{
    if (!iid.startsWith(iidPrefix)) return -1;
    bool ok = false;
    const int version = iid.mid(iidPrefix.size()).toInt(&ok);
    return ok && version >= 0 ? version : -1;
}

QString WidgetBundleLoader::defaultPath()
{
    if (const char* path = std::getenv("TIRAK_WIDGETS_PLUGIN"); path && *path) return QString::fromUtf8(path);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/TirakWidgets.so");
}

WidgetBundleInterface* WidgetBundleLoader::load()
{
    if (bundle_) return bundle_;
    const QString name = loader_.fileName().isEmpty() ? QStringLiteral("the widget plug-in") : loader_.fileName();
    if (!QFileInfo::exists(loader_.fileName())) {
        error_ = QStringLiteral("the widget plug-in %1 does not exist").arg(name);
        return nullptr;
    }
    // The metadata is read without running the plug-in's code, so a plug-in
    // of another interface version is refused before it can misbehave.
    const QJsonObject metaData = loader_.metaData();
    if (metaData.isEmpty()) {
        error_ = QStringLiteral("%1 is not a widget plug-in: %2").arg(name, loader_.errorString());
        return nullptr;
    }
    const QString iid = metaData.value(QStringLiteral("IID")).toString();
    const int version = versionOfIid(iid);
    if (version < 0) {
        error_ = QStringLiteral("%1 is not a widget plug-in (it implements \"%2\")").arg(name, iid);
        return nullptr;
    }
    if (version != widgetInterfaceVersion) {
        error_ = QStringLiteral("%1 implements widget interface version %2, but this host needs version %3; "
                                "install a plug-in and host of the same build")
                     .arg(name)
                     .arg(version)
                     .arg(widgetInterfaceVersion);
        return nullptr;
    }
    QObject* instance = loader_.instance();
    if (!instance) {
        error_ = QStringLiteral("cannot load %1: %2").arg(name, loader_.errorString());
        return nullptr;
    }
    auto* bundle = qobject_cast<WidgetBundleInterface*>(instance);
    if (!bundle) {
        error_ = QStringLiteral("%1 does not provide the widget bundle interface").arg(name);
        return nullptr;
    }
    if (bundle->interfaceVersion() != widgetInterfaceVersion) {
        error_ = QStringLiteral("%1 reports widget interface version %2, but this host needs version %3")
                     .arg(name)
                     .arg(bundle->interfaceVersion())
                     .arg(widgetInterfaceVersion);
        return nullptr;
    }
    bundle_ = bundle;
    return bundle_;
}

} // namespace tirak::widgets
