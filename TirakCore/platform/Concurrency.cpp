#include "TirakCore/platform/Concurrency.h"

namespace tirak {

DeadlineStop::DeadlineStop(std::chrono::steady_clock::time_point deadline, std::stop_token parent)
    : deadline_(deadline)
{
    timer_ = std::jthread([this, parent](std::stop_token self) {
        // Registered before taking the lock: a parent already stopped runs the
        // callback right here, on this thread.
        std::stop_callback onParent(parent, [this] {
            std::lock_guard inner(mutex_);
            wake_.notify_all();
        });
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, self, deadline_, [&] { return parent.stop_requested(); });
        source_.request_stop();
    });
}

DeadlineStop::~DeadlineStop()
{
    timer_.request_stop();
    timer_.join();
    source_.request_stop();
}

std::chrono::milliseconds DeadlineStop::remaining() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

} // namespace tirak
