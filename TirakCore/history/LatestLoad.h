#pragma once

// One background load at a time, where every new start supersedes the one
// before: the older load is asked to stop and its result, should it still
// arrive, is dropped. Views use it so that a slow answer for an old range or
// day never replaces a newer one, and leaving the screen cancels the load.
//
// The owner guards its state with mutex(): it starts and cancels with the
// lock held, and deliveries run under the same lock, so that the check
// "still the newest load" and the delivery are one step.

#include "TirakCore/platform/NetworkExecutor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

namespace tirak {

template <class Result>
class LatestLoad {
public:
    using Task = std::function<void()>;
    // Runs a task away from the caller; it may block on the network.
    using TaskRunner = std::function<void(Task)>;

    // Without a runner, loads run on the network executor.
    explicit LatestLoad(TaskRunner runner = {}) : runner_(std::move(runner))
    {
        if (!runner_) runner_ = runNetworkJob;
    }

    // Cancels the load and waits for a delivery in progress; none follows.
    ~LatestLoad()
    {
        std::lock_guard lock(core_->mutex);
        core_->alive = false;
        ++core_->generation;
        core_->stop.request_stop();
    }

    LatestLoad(const LatestLoad&) = delete;
    LatestLoad& operator=(const LatestLoad&) = delete;

    // The owner's state lock; it outlives the owner while loads still run.
    std::mutex& mutex() const { return core_->mutex; }

    // With mutex() held: starts `work` away from the caller and hands its
    // result to `deliver`, under mutex(), unless a newer start or a cancel
    // came first. `deliver` must not block.
    void start(std::function<Result(std::stop_token)> work, std::function<void(Result)> deliver)
    {
        const std::uint64_t generation = ++core_->generation;
        core_->stop.request_stop();
        core_->stop = std::stop_source();
        const std::stop_token token = core_->stop.get_token();
        runner_([core = core_, generation, token, work = std::move(work), deliver = std::move(deliver)] {
            Result result = work(token);
            std::lock_guard lock(core->mutex);
            if (!core->alive || core->generation != generation || token.stop_requested()) return;
            deliver(std::move(result));
        });
    }

    // With mutex() held: stops the running load; its result is dropped.
    void cancel()
    {
        ++core_->generation;
        core_->stop.request_stop();
    }

private:
    struct Core {
        std::mutex mutex;
        bool alive = true;
        std::uint64_t generation = 0;
        std::stop_source stop;
    };

    TaskRunner runner_;
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

} // namespace tirak
