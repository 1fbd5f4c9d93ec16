#pragma once

// Timing of a price widget: how long it waits for its own refresh before it
// draws from the cache, and when it asks for its next timeline.

#include "TirakCore/platform/Clock.h"

#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

namespace tirak::WidgetPriceRefresh {

// Seconds a price widget waits for its own refresh before it uses the cache.
inline constexpr double networkBudget = 14;

// Where the widget wants its next timeline: `interval` after the earlier of
// `now` and the oldest check when every check is present and aged within
// [-30 s, 300 s); otherwise `now` + 300 s.
Date nextReload(const std::vector<std::optional<Date>>& lastChecks, Date now, double interval);

namespace detail {

// A negative wait, or one that is not a number, counts as none.
std::chrono::nanoseconds clampedWait(double seconds);

template <class T>
T awaited(T value)
{
    return value;
}

template <class T>
T awaited(std::future<T> future)
{
    return future.get();
}

} // namespace detail

// Races `refresh` against a timer of `waitingAtMost` seconds and returns the
// refreshed value when it arrives first. When the timer ends first, or the
// refresh fails, the refresh is asked to stop through its token, its late
// value is dropped, and the value of `cached` is returned instead.
//
// `refresh(std::stop_token)` returns a std::future of the value; `cached()`
// returns the value or a std::future of it. Blocks the calling thread for at
// most the wait plus the cache read; a std::async future that ignores the stop
// request would also hold it while its destructor joins.
template <class Cached, class Refresh>
auto snapshot(Cached&& cached, Refresh&& refresh, double waitingAtMost = networkBudget)
    -> decltype(detail::awaited(cached()))
{
    std::stop_source stop;
    try {
        auto pending = std::forward<Refresh>(refresh)(stop.get_token());
        if (pending.valid() && pending.wait_for(detail::clampedWait(waitingAtMost)) == std::future_status::ready) {
            try {
                return pending.get();
            } catch (...) {
                // A failed refresh leaves the cache to answer.
            }
        }
        stop.request_stop();
        return detail::awaited(std::forward<Cached>(cached)());
    } catch (...) {
        stop.request_stop();
        throw;
    }
}

} // namespace tirak::WidgetPriceRefresh
