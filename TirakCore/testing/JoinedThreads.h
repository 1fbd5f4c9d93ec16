#pragma once

// A task runner for background loads whose threads are all joined when it
// goes, so that a test's fixture outlives every load that calls back into it.
// Declare it after what the loads touch.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tirak::testing {

class JoinedThreads {
public:
    JoinedThreads() = default;
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads()
    {
        std::vector<std::jthread> running;
        {
            std::lock_guard lock(mutex_);
            running.swap(threads_);
        }
        // Each jthread joins as it goes.
    }

    // Usable as a LatestLoad task runner.
    std::function<void(std::function<void()>)> runner()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            threads_.emplace_back(std::move(task));
        };
    }

private:
    std::mutex mutex_;
    std::vector<std::jthread> threads_;
};

} // namespace tirak::testing
