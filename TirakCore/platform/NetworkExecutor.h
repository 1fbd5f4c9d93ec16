#pragma once

// The process's one place for work that waits on the network: feeds, history,
// day prices, banners, the activity ping, the support form. Its threads are
// its own and are joined. Shutting it down cancels every transfer of the
// process (each ends as cancelled at once, whatever its name lookup is doing),
// drops the jobs not yet started and waits a bounded time for the running ones.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tirak {

class NetworkExecutor {
public:
    using Job = std::function<void()>;

    // A job must not wait for another job of the same executor.
    explicit NetworkExecutor(std::size_t maxThreads = 16);
    // Shuts down without a bound: only for executors whose jobs end by themselves.
    ~NetworkExecutor();
    NetworkExecutor(const NetworkExecutor&) = delete;
    NetworkExecutor& operator=(const NetworkExecutor&) = delete;

    // The executor the programs use; never destroyed, shut down by their main().
    static NetworkExecutor& process();
    // How long a quitting program waits for its background work once the
    // user's data is written: with the rest of its teardown it ends well
    // within two seconds.
    static constexpr std::chrono::milliseconds quitWait{1000};

    // Background work of the process that is not on these executors and pools
    // (the widget plug-in's own network executor): asked to end when the quit
    // starts, it gets what is left of the bound and tells whether it ended.
    using OtherWork = std::function<bool(std::chrono::milliseconds bound)>;

    // The one way both programs end their background work, at the end of
    // main() once the event loop has ended and the reads under way were
    // asked to stop. First every job of the ordered pool runs, however long
    // it takes: the user's data is never cut off. Then the process executor
    // and `other` shut down and Qt's global pool (calendar reads, widget
    // providers, drawing) is waited for, all within quitWait. When a job is
    // still running then, ends the process with `status` at once, without the
    // teardown of statics (and Qt's unbounded wait for its global pool) that
    // the job may still be using.
    static void shutDownOrLeave(int status, const OtherWork& other = {});

    // Queues `job`; once shut down it is dropped and false returned.
    bool post(Job job);

    // Stopped when the shutdown starts. The process executor's token also
    // cancels every transfer of the process.
    std::stop_token stopping() const { return stop_.get_token(); }

    // Drops the queued jobs and stops (cancels the transfers, for the
    // process executor) without waiting for the running ones.
    void stop();

    // Stops, and waits up to `bound` for the running ones. True when every thread has ended and been joined; false leaves
    // some running, and the process must then end without tearing down what
    // they may still use (its statics, the TLS library).
    bool shutdown(std::chrono::milliseconds bound);

    // Waits until no job is queued or running (tests, before their fakes go).
    void waitUntilIdle();

private:
    void work();

    const std::size_t maxThreads_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable wake_; // a job queued, or the shutdown
    std::condition_variable idle_; // a job ended
    std::deque<Job> queue_;
    std::vector<std::thread> threads_;
    std::size_t waiting_ = 0; // threads waiting for a job
    std::size_t running_ = 0; // jobs running
    bool stopped_ = false;
};

// The one entry point for blocking network work: runs `job` on the process's
// network executor (dropped once the process is shutting down).
void runNetworkJob(std::function<void()> job);

// Stopped when the process's network executor shuts down.
std::stop_token networkShutdown();

} // namespace tirak
