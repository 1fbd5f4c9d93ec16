#pragma once

// Waiting that a stop request cuts short, behind an interface so that retry
// schedules can be tested with a clock that only moves when told to.

#include <chrono>
#include <memory>
#include <stop_token>

namespace tirak {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Waits for `duration` (none when zero or negative); false when `stop`
    // was requested before or during the wait.
    virtual bool sleep(std::chrono::microseconds duration, std::stop_token stop) = 0;

    // Real waiting on the steady clock.
    static std::shared_ptr<Sleeper> system();
};

} // namespace tirak
