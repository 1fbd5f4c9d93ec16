#pragma once

// The system events after which the date must be checked again: the computer
// woke (logind's PrepareForSleep(false) on the system bus) or is about to
// sleep, the wall clock was set (a timerfd armed with
// TFD_TIMER_CANCEL_ON_SET), or the time zone changed (timedate1, or the
// file /etc/localtime replaced). A zone change resets the C library's and
// ICU's idea of the local zone before it is reported.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace tirak {

class SystemTimeWatch final : public QObject {
    Q_OBJECT
public:
    explicit SystemTimeWatch(QObject* parent = nullptr);
    ~SystemTimeWatch() override;

    // Makes tzset() and ICU read the system zone afresh.
    static void resetProcessZone();

Q_SIGNALS:
    void woke();
    void goingToSleep();
    void clockChanged();
    void zoneChanged();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
    void onTimedatePropertiesChanged(const QString& interface);

private:
    void armClockWatch();
    void onClockFd();
    void onZoneFileChanged();

    int clockFd_ = -1;
    QSocketNotifier* clockNotifier_ = nullptr;
    QFileSystemWatcher* zoneWatcher_ = nullptr;
    QString zoneTarget_;
};

} // namespace tirak
