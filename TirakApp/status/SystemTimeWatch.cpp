/*
 * Turns D-Bus signals, a kernel timer and file watching into four Qt signals about sleep, clock
 * and zone. The constructor sets up all three sources, and each reports on its own, so without a
 * system bus the timer and the file watch still work. Both zone paths call resetProcessZone()
 * before they emit, so a listener already sees the new local zone.
 */
#include "TirakApp/status/SystemTimeWatch.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <unicode/timezone.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tirak {

namespace {
const QString localtimePath = QStringLiteral("/etc/localtime");
}

SystemTimeWatch::SystemTimeWatch(QObject* parent)
    : QObject(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
        // The D-Bus signal carries more than the interface name; Qt lets the slot take just the
        // leading argument.
        system.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                       SLOT(onTimedatePropertiesChanged(QString)));
    }

    armClockWatch();

    // /etc/localtime is usually a link that is replaced, not written: watch
    // the folder too and compare where the link points.
    zoneWatcher_ = new QFileSystemWatcher(this);
    zoneTarget_ = QFileInfo(localtimePath).canonicalFilePath();
    if (QFileInfo::exists(localtimePath))
        zoneWatcher_->addPath(localtimePath);
    zoneWatcher_->addPath(QStringLiteral("/etc"));
    connect(zoneWatcher_, &QFileSystemWatcher::fileChanged, this, &SystemTimeWatch::onZoneFileChanged);
    // /etc changes for many reasons. Editing /etc/hosts leaves the resolved target equal to
    // zoneTarget_, so nothing is reported.
    connect(zoneWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        const QString target = QFileInfo(localtimePath).canonicalFilePath();
        if (target != zoneTarget_)
            onZoneFileChanged();
    });
}

SystemTimeWatch::~SystemTimeWatch()
{
    if (clockFd_ >= 0)
        ::close(clockFd_);
}

void SystemTimeWatch::resetProcessZone()
{
    ::tzset();
    // adoptDefault() takes ownership of the detected zone, so it must not be deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

void SystemTimeWatch::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT goingToSleep();
    else
        Q_EMIT woke();
}

// The changed properties are not looked at, so zoneChanged can arrive while the zone is still the
// same.
void SystemTimeWatch::onTimedatePropertiesChanged(const QString& interface)
{
    if (interface == QLatin1String("org.freedesktop.timedate1")) {
        resetProcessZone();
        Q_EMIT zoneChanged();
    }
}

void SystemTimeWatch::armClockWatch()
{
    // The descriptor and its notifier are made on the first call; later calls only arm the timer
    // again. If creation fails, clockFd_ stays -1 and clockChanged is never emitted.
    if (clockFd_ < 0) {
        clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clockFd_ < 0)
            return;
        clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
        connect(clockNotifier_, &QSocketNotifier::activated, this, &SystemTimeWatch::onClockFd);
    }
    // An absolute timer far in the future that the kernel cancels whenever
    // the realtime clock is set.
    itimerspec farAway{};
    farAway.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr);
}

void SystemTimeWatch::onClockFd()
{
    std::uint64_t expirations = 0;
    // The read clears the descriptor's readable state, without which the notifier would keep
    // firing. errno is tested before armClockWatch() makes system calls that could overwrite it.
    const ssize_t got = ::read(clockFd_, &expirations, sizeof expirations);
    const bool cancelled = got < 0 && errno == ECANCELED;
    armClockWatch();
    if (cancelled)
        Q_EMIT clockChanged();
}

void SystemTimeWatch::onZoneFileChanged()
{
    // Storing the new target first keeps the folder watch from reporting the same replacement
    // again.
    zoneTarget_ = QFileInfo(localtimePath).canonicalFilePath();
    // The watcher drops a path once its file is removed or replaced, so the new file has to be
    // added again.
    if (QFileInfo::exists(localtimePath) && !zoneWatcher_->files().contains(localtimePath))
        zoneWatcher_->addPath(localtimePath);
    resetProcessZone();
    Q_EMIT zoneChanged();
}

} // namespace tirak
