#include "TirakCore/platform/NetworkExecutor.h"

#include "TirakCore/platform/DeferredClose.h"
#include "TirakCore/platform/OrderedPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tirak {

NetworkExecutor::NetworkExecutor(std::size_t maxThreads)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1)
{
}

NetworkExecutor::~NetworkExecutor()
{
    shutdown(std::chrono::milliseconds::max());
}

NetworkExecutor& NetworkExecutor::process()
{
    // Never destroyed: a job still running after a bounded shutdown must find it.
    static NetworkExecutor* const executor = new NetworkExecutor;
    return *executor;
}

void NetworkExecutor::shutDownOrLeave(int status, const OtherWork& other)
{
    // Without the application there are neither pools nor jobs on them.
    using std::chrono::steady_clock;
    const bool application = QCoreApplication::instance() != nullptr;
    if (application) orderedPool().waitForDone();
    const auto deadline = steady_clock::now() + quitWait;
    const auto left = [deadline] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        return std::max(rest, std::chrono::milliseconds(0));
    };
    // Every transfer is cancelled before anything is waited for: a provider on
    // the pool may be waiting on either executor's.
    process().stop();
    bool ended = other ? other(left()) : true;
    ended = process().shutdown(left()) && ended;
    QThreadPool* pool = application ? QThreadPool::globalInstance() : nullptr;
    if (pool) ended = pool->waitForDone(int(left().count())) && ended;
    if (ended) {
        finishDeferredCloses();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

bool NetworkExecutor::post(Job job)
{
    if (!job) return true;
    std::unique_lock lock(mutex_);
    if (stopped_) {
        lock.unlock();
        return false; // the job goes here, outside the lock
    }
    queue_.push_back(std::move(job));
    // A thread only when none is free to take it.
    if (waiting_ < queue_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { work(); });
    lock.unlock();
    wake_.notify_one();
    return true;
}

void NetworkExecutor::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++waiting_;
        wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        --waiting_;
        if (queue_.empty()) return; // stopped
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job();
        job = nullptr; // what it holds goes before the executor hears it ended
        lock.lock();
        --running_;
        idle_.notify_all();
    }
}

void NetworkExecutor::stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(queue_);
    }
    stop_.request_stop();
    wake_.notify_all();
}

bool NetworkExecutor::shutdown(std::chrono::milliseconds bound)
{
    stop();
    std::unique_lock lock(mutex_);
    const auto ended = [this] { return running_ == 0; };
    if (bound == std::chrono::milliseconds::max())
        idle_.wait(lock, ended);
    else if (!idle_.wait_for(lock, bound, ended))
        return false;
    std::vector<std::thread> threads = std::move(threads_);
    threads_.clear();
    lock.unlock();
    for (auto& thread : threads)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    return true;
}

void NetworkExecutor::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

void runNetworkJob(std::function<void()> job)
{
    NetworkExecutor::process().post(std::move(job));
}

std::stop_token networkShutdown()
{
    return NetworkExecutor::process().stopping();
}

} // namespace tirak
