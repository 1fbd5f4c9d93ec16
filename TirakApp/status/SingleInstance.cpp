/*
 * Decides whether this process is the session's primary one and carries links and activation
 * requests to it over D-Bus. A primary process exports this object through claim(); another
 * process reaches its Open and Activate slots through the static handOver() and activate().
 * Incoming requests are held until setReady() and then leave as signals, so receivers should be
 * connected before that call.
 */
#include "TirakApp/status/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace tirak {

SingleInstance::SingleInstance(QString service, QObject* parent)
    : QObject(parent)
    , service_(std::move(service))
{
}

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        primary_ = true;
        return true;
    }
    // The object is exported before the name is requested, so a caller that finds the name owned
    // also finds the object; losing the name undoes the export below.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Never queued: a second start must learn at once that it is second.
    const auto reply = bus.interface()->registerService(service_, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    primary_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!primary_)
        bus.unregisterObject(QString::fromLatin1(objectPath));
    return primary_;
}

void SingleInstance::setReady()
{
    // Set before the signals go out, so a link received from within a slot is emitted directly
    // instead of joining a queue already emptied.
    ready_ = true;
    if (std::exchange(activationWaiting_, false))
        Q_EMIT activationRequested();
    const QStringList links = std::exchange(waiting_, {});
    for (const QString& link : links)
        Q_EMIT linkReceived(link);
}

bool SingleInstance::isOurLink(const QString& text)
{
    if (text.isEmpty() || text.size() > longestLink)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("lomarin") || scheme == QLatin1String("tirak");
}

std::optional<QString> SingleInstance::linkArgument(const QStringList& arguments)
{
    // Options are skipped, but any other argument counts: "app -x tirak:a" yields "tirak:a", while
    // "app tirak:a notes" leaves two entries and yields nothing.
    const QStringList rest = arguments.mid(1);
    QStringList links;
    for (const QString& argument : rest) {
        if (argument.startsWith(u'-'))
            continue;
        links.append(argument);
    }
    if (links.size() != 1 || !isOurLink(links.front()))
        return std::nullopt;
    return links.front();
}

int SingleInstance::handOver(const QString& link, const QString& service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !isOurLink(link))
        return 1;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName), QStringLiteral("Open"));
    call << link;
    // With no owner of the name, the call fails and the result is 1; the bus does not launch a
    // service to answer it.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10'000);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

int SingleInstance::activate(const QString& service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 1;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName), QStringLiteral("Activate"));
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10'000);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

void SingleInstance::Activate()
{
    // A flag, not a count: several early activations become one signal in setReady(), sent ahead
    // of the waiting links.
    if (!ready_) {
        activationWaiting_ = true;
        return;
    }
    Q_EMIT activationRequested();
}

void SingleInstance::receive(const QString& link)
{
    if (!ready_) {
        // A flood before start-up ends must not grow without bound.
        if (waiting_.size() < 16)
            waiting_.append(link);
        return;
    }
    Q_EMIT linkReceived(link);
}

void SingleInstance::Open(const QString& url)
{
    // Checked again here since any bus client can call this slot. The error reply makes handOver()
    // return 1; a direct local call has no message to answer.
    if (!isOurLink(url)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a lomarin: or tirak: link"));
        return;
    }
    receive(url);
}

} // namespace tirak
