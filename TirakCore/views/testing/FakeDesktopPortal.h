/*
 * Lets a test play the desktop: it fills the table, registers the object and hands the resulting
 * address to the code under test. Reads are then answered from the table, and change() updates it
 * and announces the new value on the bus.
 */
#pragma once

// A desktop portal's Settings interface on the session bus, answering from a
// table, for tests of what follows the desktop's appearance.

#include "TirakCore/views/kit/AppearanceSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <map>
#include <unistd.h>

namespace tirak::viewtesting {

class FakePortal : public QDBusVirtualObject {
public:
    // Keyed by group and key, in the order of Read's two arguments.
    std::map<std::pair<QString, QString>, QVariant> values;
    // Complete only after registerOnBus(), which fills in the service name.
    AppearanceSettings::Portal portal;

    // Registers under a name of its own; false without a session bus.
    bool registerOnBus()
    {
        // The process id keeps parallel test runs apart, the serial several fakes within one
        // process.
        static int serial = 0;
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        portal.service = QStringLiteral("app.tirak.test.Portal%1x%2").arg(::getpid()).arg(++serial);
        registered_ = bus.registerService(portal.service) && bus.registerVirtualObject(portal.path, this);
        return registered_;
    }
    // The session connection outlives this object, so path and name must be given up here.
    ~FakePortal() override
    {
        if (!registered_) return;
        QDBusConnection::sessionBus().unregisterObject(portal.path);
        QDBusConnection::sessionBus().unregisterService(portal.service);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False leaves the message to Qt, which answers it with an error.
        if (message.member() != QLatin1String("Read") || message.arguments().size() != 2)
            return false;
        const auto it = values.find({message.arguments()[0].toString(), message.arguments()[1].toString()});
        if (it == values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
            // True although the lookup failed: the error reply has already been sent.
            return true;
        }
        // Read wraps the value in a second variant.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(it->second))))));
        return true;
    }

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        // Stored before the signal goes out, so a client that reads again on hearing it gets the
        // new value.
        values[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(portal.path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The signal carries the value in one variant, not in two like the reply to Read.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

private:
    bool registered_ = false;
};

} // namespace tirak::viewtesting
