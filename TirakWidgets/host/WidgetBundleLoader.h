#pragma once

// Loads the widget plug-in and checks that it speaks this host's interface.
// The bundle lives as long as the loader: keep the loader inside the
// application's lifetime.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QPluginLoader>
#include <QString>

#include <memory>

namespace tirak::widgets {

class WidgetBundleLoader {
public:
    explicit WidgetBundleLoader(const QString& path);
    ~WidgetBundleLoader();
    WidgetBundleLoader(const WidgetBundleLoader&) = delete;
    WidgetBundleLoader& operator=(const WidgetBundleLoader&) = delete;

    // The bundle, or null with `error()` saying why it was refused.
    WidgetBundleInterface* load();
    const QString& error() const { return error_; }

    // The interface version an IID names, or -1 when it is not one of ours.
    static int versionOfIid(const QString& iid);

    // The plug-in beside the program, unless TIRAK_WIDGETS_PLUGIN names another.
    static QString defaultPath();

private:
    QPluginLoader loader_;
    WidgetBundleInterface* bundle_ = nullptr;
    QString error_;
};

} // namespace tirak::widgets
