#pragma once

// The widgets the user placed on the desktop, kept as one JSON file in the
// host's config folder and replaced atomically on every change. An entry that
// cannot be read is skipped and kept as it is; a file that cannot be read as a
// whole is moved aside (never overwritten) and reported.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QJsonArray>
#include <QPoint>
#include <QStringList>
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
    // Entries that could not be read, as they were in the file (written back
    // by the next save), and why each was skipped, in the host's language.
    QJsonArray unreadable;
    QStringList unreadableWhy;
    // Set when the file was damaged: where its bytes were moved, and why.
    std::optional<std::filesystem::path> setAside;
    QString problem;
};

// What decoding a file gives: the instances and the entries it skipped.
struct DecodedInstances {
    std::vector<WidgetInstance> instances;
    QJsonArray unreadable;
    QStringList unreadableWhy;
};

class WidgetInstanceStore {
public:
    explicit WidgetInstanceStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tirak-widget-host/instances.json
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    // A missing file is an empty list. One that cannot be read (but for an
    // I/O error, which may pass) or decoded is renamed to
    // "instances.json.unreadable-<time>" (moveAsideUnreadable) and reported.
    InstanceLoad load() const;
    // Writes the instances and, after them, the unreadable entries of the
    // load unchanged. Returns the error text, or none on success.
    std::optional<QString> save(const std::vector<WidgetInstance>& instances, const QJsonArray& unreadable = {}) const;

    static QByteArray encode(const std::vector<WidgetInstance>& instances, const QJsonArray& unreadable = {});
    // None when the bytes are not an instance file; `problem` says why.
    static std::optional<DecodedInstances> decode(const QByteArray& bytes, QString* problem = nullptr);

private:
    std::filesystem::path file_;
};

} // namespace tirak::widgets
