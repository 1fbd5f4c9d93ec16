#pragma once

// What the widget host asks of the widget plug-in.

#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <vector>

namespace tirak::widgets {

// One widget the plug-in offers: its kind string, its names and its sizes.
struct WidgetDescription {
    QString kind;
    QString displayName;
    QString description;
    QStringList families;
};

class WidgetBundleInterface {
public:
    virtual ~WidgetBundleInterface() = default;
    virtual std::vector<WidgetDescription> catalog() const = 0;
};

} // namespace tirak::widgets

#define TirakWidgetBundleInterface_iid "app.tirak.WidgetBundleInterface/1.0"
Q_DECLARE_INTERFACE(tirak::widgets::WidgetBundleInterface, TirakWidgetBundleInterface_iid)
