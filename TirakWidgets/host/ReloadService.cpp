/*
 * Exports this object on a D-Bus connection and turns remote calls into the two reload callbacks
 * or the galleryRequested() signal. publish() must succeed before other processes can reach the
 * object by name. A start that finds the name taken can use openGalleryOfRunningHost(), which
 * calls OpenGallery on the process that owns it.
 */
#include "TirakWidgets/host/ReloadService.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace tirak::widgets {

ReloadService::ReloadService(KindReload kind, AllReload all, QObject* parent)
    : QObject(parent), kind_(std::move(kind)), all_(std::move(all))
{
}

ReloadService::~ReloadService()
{
    // Set only once the object has been registered, so a service that was never published has
    // nothing to withdraw.
    if (connection_) {
        connection_->unregisterObject(QString::fromLatin1(objectPath));
        connection_->unregisterService(QString::fromLatin1(serviceName));
    }
}

QString ReloadService::publish(QDBusConnection connection)
{
    if (!connection.isConnected()) return QStringLiteral("no session bus: %1").arg(connection.lastError().message());
    if (!connection.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return QStringLiteral("cannot register %1 on the session bus").arg(QString::fromLatin1(objectPath));
    // The object is registered before the name is claimed, so a caller that sees the name finds
    // the object already there.
    connection_ = connection;
    auto* bus = connection.interface();
    // Without queueing, a second host learns at once that it lost instead of inheriting the name
    // later; without replacement, no later host can take it over.
    const auto reply = bus->registerService(QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return QStringLiteral("the name %1 is taken: another widget host runs").arg(QString::fromLatin1(serviceName));
    return {};
}

QString ReloadService::openGalleryOfRunningHost(QDBusConnection connection)
{
    if (!connection.isConnected()) return QStringLiteral("no session bus: %1").arg(connection.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(serviceName), QStringLiteral("OpenGallery"));
    // Only a host that already runs should answer; D-Bus must not launch one for this call.
    call.setAutoStartService(false);
    // Blocks the calling thread for up to 10 seconds.
    const QDBusMessage reply = connection.call(call, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    return QStringLiteral("the running widget host did not answer: %1").arg(reply.errorMessage());
}

void ReloadService::OpenGallery()
{
    Q_EMIT galleryRequested();
}

void ReloadService::ReloadTimelines(const QString& kind)
{
    if (kind_) kind_(kind);
}

void ReloadService::ReloadAllTimelines()
{
    if (all_) all_();
}

} // namespace tirak::widgets
