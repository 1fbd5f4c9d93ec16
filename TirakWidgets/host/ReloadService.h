#pragma once

// The application's way to ask for reloads: a D-Bus object under the
// well-known name "app.tirak.WidgetHost" on the session bus.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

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

public Q_SLOTS:
    Q_SCRIPTABLE void ReloadTimelines(const QString& kind);
    Q_SCRIPTABLE void ReloadAllTimelines();

private:
    KindReload kind_;
    AllReload all_;
    std::optional<QDBusConnection> connection_;
};

} // namespace tirak::widgets
