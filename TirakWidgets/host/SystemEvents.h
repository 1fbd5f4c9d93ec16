#pragma once

// The moments after which every timeline is stale: a wake from sleep
// (logind's PrepareForSleep), a jump of the wall clock (a realtime timerfd
// cancelled on clock set) and a change of the system's time zone.

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tirak::widgets {

class SystemEvents : public QObject {
    Q_OBJECT

public:
    explicit SystemEvents(QObject* parent = nullptr);
    ~SystemEvents() override;

    // Listens for logind's sleep signal on `bus` (the system bus in use).
    bool watchSleep(QDBusConnection bus);
    bool watchClock();
    void watchZone();

public Q_SLOTS:
    void prepareForSleep(bool sleeping);

Q_SIGNALS:
    void woke();
    void clockChanged();
    void zoneChanged();

private:
    void armClock();
    void readClock();
    void checkZone();

    int timerFd_ = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier_;
    QFileSystemWatcher zoneWatcher_;
    QByteArray zone_;
};

} // namespace tirak::widgets
