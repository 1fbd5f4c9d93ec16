/*
 * Checks bounded parallel runs, deadline-driven stop tokens and paired calls on the real clock.
 * The jobs themselves record how many ran at once or ask for the stop. Tests that wait for a stop
 * poll with a five-second ceiling, so one that never comes fails an expectation instead of polling
 * forever.
 */
#include "TirakCore/platform/Concurrency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace tirak {
namespace {

using namespace std::chrono_literals;

TEST(Concurrency, RunBoundedKeepsOrderAndLimit)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::function<int(std::stop_token)>> jobs;
    for (int i = 0; i < 20; ++i) {
        jobs.push_back([&, i](std::stop_token) {
            const int now = ++running;
            int seen = most.load();
            // Raises the recorded peak without a lock: a failed exchange reloads seen, so with now
            // at 3 the loop ends once another job has stored 3 or more.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(5ms);
            --running;
            return i * i;
        });
    }
    const auto results = runBounded(jobs, 4);
    ASSERT_EQ(results.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i], i * i);
    EXPECT_LE(most.load(), 4);
    // A peak of 1 would mean the 5 ms jobs ran one after another.
    EXPECT_GE(most.load(), 2);
}

TEST(Concurrency, RunBoundedSkipsJobsAfterStop)
{
    std::stop_source stop;
    std::vector<std::function<int(std::stop_token)>> jobs;
    for (int i = 0; i < 10; ++i) {
        jobs.push_back([&, i](std::stop_token) {
            if (i == 2) stop.request_stop();
            return i;
        });
    }
    // A limit of one runs the jobs in turn, so job 2 stops the run before 3 to 9 start, and its
    // own result is still kept.
    const auto results = runBounded(jobs, 1, stop.get_token());
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[2], 2);
    for (int i = 3; i < 10; ++i) EXPECT_FALSE(results[i].has_value()) << i;
}

TEST(Concurrency, DeadlineStopFiresAtTheDeadline)
{
    DeadlineStop stop(std::chrono::steady_clock::now() + 30ms);
    const auto token = stop.token();
    EXPECT_FALSE(token.stop_requested());
    const auto started = std::chrono::steady_clock::now();
    while (!token.stop_requested() && std::chrono::steady_clock::now() - started < 5s) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(stop.expired());
    EXPECT_EQ(stop.remaining(), 0ms);
}

TEST(Concurrency, DeadlineStopFollowsItsParent)
{
    std::stop_source parent;
    DeadlineStop stop(std::chrono::steady_clock::now() + 1h, parent.get_token());
    parent.request_stop();
    const auto started = std::chrono::steady_clock::now();
    while (!stop.token().stop_requested() && std::chrono::steady_clock::now() - started < 5s)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(stop.token().stop_requested());
    // The deadline is an hour off, so expired() must tell a parent's stop from a timeout.
    EXPECT_FALSE(stop.expired());
}

TEST(Concurrency, RunBothReturnsBoth)
{
    const auto [a, b] = runBoth([] { return 1; }, [] { return std::string("two"); });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "two");
}

} // namespace
} // namespace tirak
