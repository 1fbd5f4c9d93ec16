#include "TirakCore/platform/NetworkExecutor.h"

#include "TirakCore/history/LatestLoad.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/stucklookup/StuckLookup.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The margin a loaded sanitizer run adds to a bound.
constexpr auto loadMargin = 400ms;

TEST(NetworkExecutor, JobsRunOnItsOwnThreadsWhichTheShutdownJoins)
{
    NetworkExecutor executor(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(executor.post([&] {
            std::this_thread::sleep_for(2ms);
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++ran;
        }));
    }
    executor.waitUntilIdle();
    EXPECT_EQ(ran, 20);
    EXPECT_LE(threads.size(), 3u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));

    EXPECT_TRUE(executor.shutdown(5s));
    EXPECT_TRUE(executor.stopping().stop_requested());
    EXPECT_FALSE(executor.post([&] { ++ran; })) << "a job after the shutdown is dropped";
    EXPECT_EQ(ran, 20);
}

// A quitting program waits a bounded time: queued jobs are dropped, and a
// job that does not end is left once the bound has passed.
TEST(NetworkExecutor, ShutdownDropsQueuedJobsAndGivesUpOnAStuckOneAtItsBound)
{
    NetworkExecutor executor(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch started(1);
    std::atomic<bool> queuedRan{false};
    executor.post([&started, released] {
        started.count_down();
        released.wait();
    });
    executor.post([&] { queuedRan = true; });
    started.wait();

    const auto before = SteadyClock::now();
    EXPECT_FALSE(executor.shutdown(200ms));
    EXPECT_LT(SteadyClock::now() - before, 200ms + loadMargin + 1s);
    release.set_value();
    EXPECT_TRUE(executor.shutdown(10s));
    EXPECT_FALSE(queuedRan);
}

bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = SteadyClock::now() + 10s;
    while (!done()) {
        if (SteadyClock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Loads started without a runner (history, portfolio) run on the process's
// executor, so its shutdown waits for them instead of leaving them running
// while the statics go.
[[noreturn]] void loadThenShutDown()
{
    std::atomic<bool> finished{false};
    std::latch started(1);
    {
        LatestLoad<int> load;
        std::lock_guard lock(load.mutex());
        load.start(
            [&finished, &started](std::stop_token) {
                started.count_down();
                std::this_thread::sleep_for(300ms);
                finished = true;
                return 1;
            },
            [](int) {});
    }
    // A detached thread is still running when the process shuts down; one
    // of the executor's is waited for.
    if (!started.try_wait() && !waitFor([&] { return started.try_wait(); })) std::_Exit(2);
    const bool joined = NetworkExecutor::process().shutdown(10s);
    std::_Exit(joined && finished ? 0 : 1);
}

TEST(NetworkExecutorDeathTest, NoDetachedLoadOutlivesTheShutdown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadThenShutDown(), ::testing::ExitedWithCode(0), "");
}

// A program quitting while a request's name lookup hangs: the transfer ends
// as cancelled without waiting for the lookup, so the executor is joined long
// before the lookup would end.
[[noreturn]] void quitWhileALookupIsStuck()
{
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);
    HttpTransport transport;
    std::promise<HttpResult> answer;
    runNetworkJob([&] {
        HttpRequest request;
        request.url = "https://quit.stuck.test/quote";
        request.timeout = 60s;
        answer.set_value(transport.perform(request));
    });
    if (!waitFor([] { return testing::tirakStuckLookupsStarted() >= 1; })) std::_Exit(2);
    if (!NetworkExecutor::process().shutdown(std::chrono::duration_cast<std::chrono::milliseconds>(
            testing::stuckLookupHang / 4)))
        std::_Exit(3);
    const HttpResult result = answer.get_future().get();
    std::_Exit(!result.ok() && result.error().kind == HttpErrorKind::cancelled ? 0 : 5);
}

TEST(NetworkExecutorDeathTest, BoundedQuitWhileALookupIsStuck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileALookupIsStuck(), ::testing::ExitedWithCode(0), "");
}

// args: a folder. The end of both programs while a job of Qt's global pool
// does not end (a read that cannot be stopped): a write queued on the ordered
// pool, longer than the quit's bound, is written first; then the job is left
// at the bound and the process ends with the status given. Comes back here
// only when the quit waited for the job.
TIRAK_CHILD_ROLE("quit-while-a-pool-job-hangs")
{
    int argc = 1;
    char name[] = "quit-test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const std::filesystem::path folder(args.at(0));
    std::latch started(1);
    QThreadPool::globalInstance()->start([&started] {
        started.count_down();
        std::this_thread::sleep_for(60s);
        std::_Exit(4); // the quit waited for it
    });
    started.wait();
    runInOrder([folder] {
        std::this_thread::sleep_for(NetworkExecutor::quitWait + 500ms);
        std::ofstream(folder / "written") << "written";
    });
    NetworkExecutor::shutDownOrLeave(7);
    return 5;
}

TEST(NetworkExecutor, AQuitWritesTheOrderedPoolsJobsThenLeavesAPoolJobThatDoesNotEnd)
{
    testing::TempDir folder;
    auto child = testing::ChildProcess::start("quit-while-a-pool-job-hangs", {folder.path().string()});
    EXPECT_EQ(child.wait(), 7);
    EXPECT_EQ(testing::readFile(folder / "written"), "written") << "the write was cut short by the quit's bound";
}

} // namespace
} // namespace tirak
