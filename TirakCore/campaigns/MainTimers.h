#pragma once

// One-shot timers on the thread that owns a model, behind an interface so
// that schedules can be tested with a clock that moves only when told to,
// and the hand-back of results to the main thread. Requests go to the
// network executor (runNetworkJob).

#include <chrono>
#include <functional>
#include <memory>

namespace tirak {

class MainTimers {
public:
    // Dropping the handle cancels the timer if it has not fired yet.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~MainTimers() = default;
    // Calls `fire` on this thread once `delay` has passed (at once for zero or less).
    virtual std::unique_ptr<Handle> after(std::chrono::microseconds delay, std::function<void()> fire) = 0;

    // Qt timers on the event loop of the calling thread.
    static std::shared_ptr<MainTimers> qt();
};

// Calls `call` on the application's main thread; callers guard what it
// touches (a weak pointer), since the caller's model may be gone by then.
void postToMain(std::function<void()> call);

} // namespace tirak
