/*
 * Waits on a condition variable that nothing notifies, so a sleep ends only when its time runs out
 * or its stop token fires.
 */
#include "TirakCore/platform/Sleeper.h"

#include <condition_variable>
#include <mutex>

namespace tirak {

namespace {

class SystemSleeper final : public Sleeper {
public:
    bool sleep(std::chrono::microseconds duration, std::stop_token stop) override
    {
        if (stop.stop_requested()) return false;
        if (duration <= std::chrono::microseconds::zero()) return true;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate stays false, so a spurious wake-up goes back to waiting for the rest of
        // the duration.
        wake.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

std::shared_ptr<Sleeper> Sleeper::system()
{
    static const std::shared_ptr<Sleeper> sleeper = std::make_shared<SystemSleeper>();
    return sleeper;
}

} // namespace tirak
