#pragma once

// The small pieces of structured concurrency the services use: a bounded group
// of parallel jobs and a stop signal that fires at a deadline.

#include "TirakCore/platform/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace tirak {

// A stop source that requests a stop when its deadline on the steady clock
// passes, when its parent stops, or when it is destroyed.
class DeadlineStop {
public:
    DeadlineStop(std::chrono::steady_clock::time_point deadline, std::stop_token parent = {});
    ~DeadlineStop();
    DeadlineStop(const DeadlineStop&) = delete;
    DeadlineStop& operator=(const DeadlineStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    bool expired() const { return std::chrono::steady_clock::now() >= deadline_; }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }
    // What is left before the deadline, never negative.
    std::chrono::milliseconds remaining() const;

private:
    std::chrono::steady_clock::time_point deadline_;
    std::stop_source source_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread timer_;
};

// Runs every job with at most `limit` running at once and returns their results
// in the order of `jobs`. A job not yet started when `stop` is requested is
// skipped and its result left empty; jobs that started run to their end (they
// get the token to stop early themselves).
template <class T>
std::vector<std::optional<T>> runBounded(const std::vector<std::function<T(std::stop_token)>>& jobs,
                                         std::size_t limit, std::stop_token stop = {})
{
    std::vector<std::optional<T>> results(jobs.size());
    if (jobs.empty()) return results;
    if (limit == 0) limit = 1;
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= jobs.size()) return;
            if (stop.stop_requested()) continue;
            results[index] = jobs[index](stop);
        }
    };
    const std::size_t threads = std::min(limit, jobs.size());
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads - 1);
        for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(worker);
        worker();
    }
    return results;
}

// Runs two callables in parallel and returns both results.
template <class A, class B>
auto runBoth(A&& first, B&& second)
{
    using RA = decltype(first());
    std::optional<RA> a;
    std::jthread other([&] { a.emplace(first()); });
    auto b = second();
    other.join();
    return std::pair<RA, decltype(b)>(std::move(*a), std::move(b));
}

} // namespace tirak
