#pragma once

// Waits for a model's change callback until a condition on its state holds.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tirak::testing {

class ChangeWaiter {
public:
    // The callback to hand to the model.
    std::function<void()> callback()
    {
        return [this] {
            std::lock_guard lock(mutex_);
            ++changes_;
            changed_.notify_all();
        };
    }

    // True once `done` holds, checked after each change; false after `timeout`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return done();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int changes_ = 0;
};

} // namespace tirak::testing
