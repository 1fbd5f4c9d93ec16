/*
 * Asks for one widget reload per build and stores the build once the reload is acknowledged. run()
 * decides whether a reload is due and receives the way to do it as a function, which
 * overSessionBus() supplies as an asynchronous D-Bus call.
 */
#include "TirakApp/status/WidgetResetAfterUpdate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace tirak {

void WidgetResetAfterUpdate::run(const std::string& build, std::shared_ptr<Preferences> preferences,
                                 ReloadAll reload)
{
    if (build.empty() || !preferences || !reload)
        return;
    if (preferences->string(key) == build)
        return;
    // The answer may come after run() has returned, so the lambda holds its own copy of the build
    // and shares ownership of the preferences. A failed reload stores nothing, and the next run
    // tries again.
    reload([build, preferences](bool acknowledged) {
        if (acknowledged)
            preferences->set(key, build);
    });
}

WidgetResetAfterUpdate::ReloadAll WidgetResetAfterUpdate::overSessionBus(QObject* receiver)
{
    QPointer<QObject> guard(receiver);
    return [guard](std::function<void(bool)> done) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !guard) {
            done(false);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("app.tirak.WidgetHost"),
                                                           QStringLiteral("/app/tirak/WidgetHost"),
                                                           QStringLiteral("app.tirak.WidgetHost"),
                                                           QStringLiteral("ReloadAllTimelines"));
        call.setAutoStartService(false);
        // The receiver owns the watcher: if it is destroyed before the answer comes, done is not
        // called.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), guard.data());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, guard.data(),
                         [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                             done(!finished->isError());
                             finished->deleteLater();
                         });
    };
}

} // namespace tirak
