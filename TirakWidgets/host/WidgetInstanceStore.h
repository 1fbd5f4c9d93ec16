#pragma once

// The widgets the user placed on the desktop, kept as one JSON file in the
// host's config folder and replaced atomically on every change. A file that
// cannot be read is moved aside (never overwritten) and reported.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QPoint>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace tirak::widgets {

struct WidgetInstance {
    QString id; // a UUID, stable for the life of the widget
    QString kind;
    WidgetFamily family = WidgetFamily::systemSmall;
    WidgetConfiguration configuration;
    QPoint position;

    bool operator==(const WidgetInstance&) const = default;
};

struct InstanceLoad {
    std::vector<WidgetInstance> instances;
    // Set when the file was damaged: where its bytes were moved, and why.
    std::optional<std::filesystem::path> setAside;
    QString problem;
};

class WidgetInstanceStore {
public:
    explicit WidgetInstanceStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tirak-widget-host/instances.json
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    // A missing file is an empty list. A damaged one is renamed to
    // "instances.json.damaged" (numbered when that exists) and reported.
    InstanceLoad load() const;
    // Returns the error text, or none on success.
    std::optional<QString> save(const std::vector<WidgetInstance>& instances) const;

    static QByteArray encode(const std::vector<WidgetInstance>& instances);
    // None when the bytes are not an instance file; `problem` says why.
    static std::optional<std::vector<WidgetInstance>> decode(const QByteArray& bytes, QString* problem = nullptr);

private:
    std::filesystem::path file_;
};

} // namespace tirak::widgets
