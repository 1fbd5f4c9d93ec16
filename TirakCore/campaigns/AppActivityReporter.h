#pragma once

// Tells the maker's server, at most once every 900 s, that the application is
// in use. Switched on when the application starts or becomes active and off
// when it resigns or quits; the time of the last success lives only in memory,
// so a new process pings at once. Every failure is silent and retried after
// 60 s; without a server configured nothing runs at all. Main thread only.

#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/platform/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tirak {

class AppActivityReporter {
public:
    static constexpr std::chrono::seconds reportInterval{900};
    static constexpr std::chrono::seconds retryDelay{60};
    static constexpr std::chrono::seconds longestSleep{900};

    // Starts one ping; `done` is called later on the main thread with whether
    // it succeeded. A ping whose stop was requested before its answer was
    // stored reports failure.
    using Ping = std::function<void(std::stop_token stop, std::function<void(bool succeeded)> done)>;

    AppActivityReporter(Ping ping, std::shared_ptr<Clock> clock, std::shared_ptr<MainTimers> timers);
    ~AppActivityReporter();
    AppActivityReporter(const AppActivityReporter&) = delete;
    AppActivityReporter& operator=(const AppActivityReporter&) = delete;

    // The process's reporter over the live server client.
    static AppActivityReporter& shared();

    // On: starts the loop unless it runs, or there is no ping (no server is
    // configured). Off: stops it; a ping in flight finishes and the loop then
    // ends.
    void setActive(bool active);
    bool active() const { return loop_ != nullptr; }
    std::optional<Date> lastSuccess() const { return lastSuccess_; }

    // The pause before the next check, from the last success and now.
    static std::chrono::microseconds sleepAfter(std::optional<Date> lastSuccess, Date now);
    static bool due(std::optional<Date> lastSuccess, Date now);

private:
    struct Loop;

    void check(const std::shared_ptr<Loop>& loop);
    void sleep(const std::shared_ptr<Loop>& loop);

    Ping ping_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainTimers> timers_;
    std::shared_ptr<Loop> loop_;
    std::optional<Date> lastSuccess_;
    std::shared_ptr<bool> alive_;
};

} // namespace tirak
