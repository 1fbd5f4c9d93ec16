#pragma once

// The running host's D-Bus object under the well-known name
// "app.tirak.WidgetHost" on the session bus: the application asks it for
// reloads, and a second start of the host asks it to open its gallery.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tirak::widgets {

class ReloadService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tirak.WidgetHost")

public:
    static constexpr const char* serviceName = "app.tirak.WidgetHost";
    static constexpr const char* objectPath = "/app/tirak/WidgetHost";

    using KindReload = std::function<void(const QString& kind)>;
    using AllReload = std::function<void()>;

    ReloadService(KindReload kind, AllReload all, QObject* parent = nullptr);
    ~ReloadService() override;

    // Registers the object and claims the name; returns the error text, or
    // an empty string on success. A second host finds the name taken.
    QString publish(QDBusConnection connection);

    // A second start: asks the host that holds the name to open its gallery.
    // Returns the error text, or an empty string when the host answered.
    static QString openGalleryOfRunningHost(QDBusConnection connection);

public Q_SLOTS:
    Q_SCRIPTABLE void ReloadTimelines(const QString& kind);
    Q_SCRIPTABLE void ReloadAllTimelines();
    Q_SCRIPTABLE void OpenGallery();

Q_SIGNALS:
    void galleryRequested();

private:
    KindReload kind_;
    AllReload all_;
    std::optional<QDBusConnection> connection_;
};

} // namespace tirak::widgets
