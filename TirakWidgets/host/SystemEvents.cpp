/*
 * Turns three kernel and desktop notifications into the signals woke(), clockChanged() and
 * zoneChanged(). Each source is started by its own watch method and works without the others. The
 * clock and zone watches have to be renewed after they trigger, so their handlers set them up
 * again as well as emitting.
 */
#include "TirakWidgets/host/SystemEvents.h"

#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tirak::widgets {

SystemEvents::SystemEvents(QObject* parent) : QObject(parent)
{
    connect(&zoneWatcher_, &QFileSystemWatcher::fileChanged, this, &SystemEvents::checkZone);
    connect(&zoneWatcher_, &QFileSystemWatcher::directoryChanged, this, &SystemEvents::checkZone);
}

SystemEvents::~SystemEvents()
{
    // The notifier must stop watching the descriptor before it is closed.
    clockNotifier_.reset();
    if (timerFd_ >= 0) ::close(timerFd_);
}

bool SystemEvents::watchSleep(QDBusConnection bus)
{
    // The slot is matched by its text signature, so renaming prepareForSleep or changing its
    // argument breaks this at run time, not at compile time.
    return bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
}

void SystemEvents::prepareForSleep(bool sleeping)
{
    // logind sends true just before sleeping and false after waking.
    if (!sleeping) Q_EMIT woke();
}

bool SystemEvents::watchClock()
{
    if (timerFd_ >= 0) return true;
    // Cancelling on a clock set works only with a realtime clock and an absolute expiry.
    // Non-blocking reads keep a spurious activation from stalling the event loop.
    timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0) return false;
    clockNotifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
    connect(clockNotifier_.get(), &QSocketNotifier::activated, this, &SystemEvents::readClock);
    armClock();
    return true;
}

void SystemEvents::armClock()
{
    // An absolute expiry far ahead that never fires; setting the clock cancels it.
    itimerspec expiry{};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // About ten years from now, computed afresh at each arming so that it lies ahead of the clock
    // as it now stands.
    expiry.it_value.tv_sec = now.tv_sec + 10L * 365 * 24 * 3600;
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr);
}

void SystemEvents::readClock()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
    // ECANCELED is how the kernel reports that the clock was set; a normal expiry or a failed read
    // only arms the timer again, without a signal.
    if (n < 0 && errno == ECANCELED) {
        armClock();
        Q_EMIT clockChanged();
        return;
    }
    armClock();
}

void SystemEvents::watchZone()
{
    zone_ = QTimeZone::systemTimeZoneId();
    // The link itself is replaced when the zone changes, so watch its folder too.
    for (const QString& path : {QStringLiteral("/etc/localtime"), QStringLiteral("/etc/timezone")})
        if (QFileInfo::exists(path)) zoneWatcher_.addPath(path);
    zoneWatcher_.addPath(QStringLiteral("/etc"));
}

void SystemEvents::checkZone()
{
    // QFileSystemWatcher drops a path whose file was removed or replaced, so both are added again
    // when they are back.
    for (const QString& path : {QStringLiteral("/etc/localtime"), QStringLiteral("/etc/timezone")})
        if (QFileInfo::exists(path) && !zoneWatcher_.files().contains(path)) zoneWatcher_.addPath(path);
    ::tzset();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // Anything changing in /etc leads here; only a different zone id is reported.
    if (zone == zone_) return;
    zone_ = zone;
    Q_EMIT zoneChanged();
}

} // namespace tirak::widgets
