#include "TirakWidgets/host/TrayWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace tirak::widgets {

TrayWatch::TrayWatch(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus))
{
    if (bus_.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(statusNotifierWatcher), bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayWatch::recheck);
    }
    // The X11 tray's owner changes come from the platform's native interface,
    // whose class is private to Qt; it is a QObject, so connect by name.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface()))
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(recheck()));
    }
    available_ = look();
}

bool TrayWatch::look() const
{
    // Qt remembers its first answer about the StatusNotifier watcher, so ask the bus.
    if (bus_.isConnected() && bus_.interface()
        && bus_.interface()->isServiceRegistered(QString::fromLatin1(statusNotifierWatcher)).value())
        return true;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayWatch::recheck()
{
    const bool now = look();
    if (now == available_) return;
    available_ = now;
    Q_EMIT availabilityChanged(now);
}

} // namespace tirak::widgets
