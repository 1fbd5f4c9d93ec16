/*
 * Runs callbacks from Qt event loops: each handle from QtTimers owns one QTimer on the thread that
 * created it, and postToMain() queues a call for the application's thread. Neither delivers
 * anything until the loop concerned runs.
 */
#include "TirakCore/campaigns/MainTimers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tirak {

namespace {

class QtHandle final : public MainTimers::Handle {
public:
    QtHandle(std::chrono::microseconds delay, std::function<void()> fire)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        // Rounded up, so 1500 µs becomes 2 ms and 1 µs is not cut to 0.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        // A day is the longest any caller waits; QTimer holds up to about 24 days.
        timer_.start(static_cast<int>(std::clamp<long long>(ms, 0, 20LL * 24 * 3600 * 1000)));
    }

private:
    // Held by value, so destroying the handle stops the timer and releases the callback.
    QTimer timer_;
};

class QtTimers final : public MainTimers {
public:
    std::unique_ptr<Handle> after(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtHandle>(delay, std::move(fire));
    }
};

} // namespace

std::shared_ptr<MainTimers> MainTimers::qt()
{
    static const std::shared_ptr<MainTimers> timers = std::make_shared<QtTimers>();
    return timers;
}

void postToMain(std::function<void()> call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return; // shutting down: nobody is left to hear
    // Queued even from the main thread, so the call does not run inside postToMain().
    QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace tirak
