#pragma once

// Holds whoever waits on it until the test opens it. Every wait is bounded, so
// a fault in the code under test fails the test instead of hanging the run.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tirak::testing {

class Gate {
public:
    static constexpr std::chrono::seconds limit{30};

    void wait()
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, limit, [&] { return open_; });
    }
    // True once `count` callers are waiting (or have waited).
    bool waitForWaiters(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return waiting_ >= count; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

} // namespace tirak::testing
