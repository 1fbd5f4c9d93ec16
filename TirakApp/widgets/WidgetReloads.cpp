#include "TirakApp/widgets/WidgetReloads.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cstdlib>
#include <optional>

namespace tirak {

namespace {

// The session bus of the current address, looked up per call so that a bus
// that comes up later (or a test's private bus) is used; none without one.
std::optional<QDBusConnection> sessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return std::nullopt;
    const QString text = QString::fromUtf8(address);
    const QString name = QStringLiteral("lomarin-widget-reloads ") + text;
    QDBusConnection connection = QDBusConnection::connectToBus(text, name);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return connection;
}

void call(const QString& method, const QVariantList& arguments)
{
    auto bus = sessionBus();
    if (!bus) return;
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(WidgetHostReloads::service),
                                       QString::fromLatin1(WidgetHostReloads::path),
                                       QString::fromLatin1(WidgetHostReloads::interface), method);
    message.setArguments(arguments);
    // The host is started by the desktop session, not by a reload request.
    message.setAutoStartService(false);
    // No answer is awaited (a missing host's error reply included): reloads are best effort.
    bus->send(message);
}

} // namespace

void WidgetHostReloads::reloadTimelines(std::string_view kind)
{
    call(QStringLiteral("ReloadTimelines"),
         {QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()))});
}

void WidgetHostReloads::reloadAllTimelines() { call(QStringLiteral("ReloadAllTimelines"), {}); }

std::shared_ptr<WidgetHostReloads> WidgetHostReloads::shared()
{
    static const auto reloads = std::make_shared<WidgetHostReloads>();
    return reloads;
}

} // namespace tirak
