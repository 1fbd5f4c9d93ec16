#pragma once

// Whether the desktop has a system tray, followed while the host runs: a
// host started with the session may come up a moment before the panel and
// its tray. Both kinds of tray are watched: the StatusNotifier watcher on the
// session bus, and the X11 tray (XEmbed) through the platform's tray tracker.

#include <QDBusConnection>
#include <QObject>

namespace tirak::widgets {

class TrayWatch : public QObject {
    Q_OBJECT

public:
    static constexpr const char* statusNotifierWatcher = "org.kde.StatusNotifierWatcher";

    explicit TrayWatch(QDBusConnection bus, QObject* parent = nullptr);

    bool available() const { return available_; }

Q_SIGNALS:
    void availabilityChanged(bool available);

private Q_SLOTS:
    void recheck();

private:
    bool look() const;

    QDBusConnection bus_;
    bool available_ = false;
};

// The compatibility mode: asked for, or no tray to put the application in.
inline bool legacyWidgetsWanted(bool asked, bool trayAvailable)
{
    return asked || !trayAvailable;
}

} // namespace tirak::widgets
