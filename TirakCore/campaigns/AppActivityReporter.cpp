/*
 * Runs a loop of ping, pause and next check for as long as the reporter is active. setActive
 * creates or drops the loop, check pings when a report is due, and sleep arms the timer that leads
 * back to check. Each activation has its own Loop object, so an answer that arrives late is judged
 * by the loop that asked for it and cannot restart a stopped one.
 */
#include "TirakCore/campaigns/AppActivityReporter.h"

#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include <algorithm>

namespace tirak {

using std::chrono::duration_cast;
using std::chrono::microseconds;

struct AppActivityReporter::Loop {
    std::stop_source stop;
    std::unique_ptr<MainTimers::Handle> timer;
};

AppActivityReporter::AppActivityReporter(Ping ping, std::shared_ptr<Clock> clock, std::shared_ptr<MainTimers> timers)
    : ping_(std::move(ping))
    , clock_(clock ? std::move(clock) : Clock::system())
    , timers_(timers ? std::move(timers) : MainTimers::qt())
    , alive_(std::make_shared<bool>(true))
{
}

AppActivityReporter::~AppActivityReporter()
{
    setActive(false);
}

AppActivityReporter& AppActivityReporter::shared()
{
    static AppActivityReporter* const reporter = [] {
        // Without a server configured there is nobody to tell: no ping, no loop.
        Ping ping;
        if (BannerService::live().available())
            ping = [](std::stop_token stop, std::function<void(bool)> done) {
                // The request runs as a network job, and its outcome is posted back to the main
                // thread, where the reporter's state lives. An empty status means success.
                runNetworkJob([stop, done = std::move(done)] {
                    const bool succeeded = !BannerService::live().reportActivity(stop).has_value();
                    postToMain([done, succeeded] { done(succeeded); });
                });
            };
        return new AppActivityReporter(std::move(ping), Clock::system(), MainTimers::qt());
    }();
    return *reporter;
}

// A negative elapsed time means the clock was set back; it counts as due, so the report does not
// wait for the clock to catch up.
bool AppActivityReporter::due(std::optional<Date> lastSuccess, Date now)
{
    if (!lastSuccess) return true;
    const auto elapsed = now - *lastSuccess;
    return elapsed < microseconds::zero() || elapsed >= duration_cast<microseconds>(reportInterval);
}

// Waits out the rest of the interval, kept between 60 and 900 s. A success 300 s ago gives 600 s;
// one 890 s ago leaves 10 s, which is raised to 60.
microseconds AppActivityReporter::sleepAfter(std::optional<Date> lastSuccess, Date now)
{
    if (!lastSuccess) return retryDelay;
    const auto left = duration_cast<microseconds>(reportInterval) - (now - *lastSuccess);
    if (left >= duration_cast<microseconds>(longestSleep)) return longestSleep;
    return std::max<microseconds>(left, retryDelay);
}

void AppActivityReporter::setActive(bool active)
{
    if (active) {
        if (loop_ || !ping_) return;
        loop_ = std::make_shared<Loop>();
        check(loop_);
        return;
    }
    if (!loop_) return;
    // Stop is requested first because a ping in flight holds its own reference to the loop and
    // will look at this flag.
    loop_->stop.request_stop();
    loop_->timer.reset();
    loop_.reset();
}

void AppActivityReporter::check(const std::shared_ptr<Loop>& loop)
{
    if (loop->stop.stop_requested()) return;
    if (!due(lastSuccess_, clock_->now())) {
        sleep(loop);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    ping_(loop->stop.get_token(), [this, alive, loop](bool succeeded) {
        // Must come before any member is touched: the reporter may have been destroyed while the
        // ping ran.
        if (alive.expired()) return;
        if (succeeded) lastSuccess_ = clock_->now();
        sleep(loop);
    });
}

void AppActivityReporter::sleep(const std::shared_ptr<Loop>& loop)
{
    // A loop switched off while its ping was in flight ends here.
    if (loop->stop.stop_requested()) return;
    // The loop owns the timer handle, so a strong reference in the callback could keep both alive
    // in a cycle.
    std::weak_ptr<Loop> weak = loop;
    loop->timer = timers_->after(sleepAfter(lastSuccess_, clock_->now()), [this, weak] {
        if (auto current = weak.lock()) check(current);
    });
}

} // namespace tirak
