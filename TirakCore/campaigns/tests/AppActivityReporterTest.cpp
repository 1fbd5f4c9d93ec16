/*
 * Checks the ping schedule on a hand-moved clock, so an hour of pings passes at once and their
 * seconds compare exactly. The fixture's sender records a call and then answers it from `answer`,
 * or leaves it in flight when `answer` is empty. Moving `timers` carries the shared clock along
 * and fires what falls due; moving `clock` alone changes the time a check reads without changing a
 * pending timer's delay. The last test checks the schedule's arithmetic directly.
 */
#include "TirakCore/campaigns/AppActivityReporter.h"
#include "TirakCore/testing/ManualTimers.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;

class AppActivityReporterTest : public ::testing::Test {
protected:
    struct Call {
        Date at;
        std::stop_token stop;
        std::function<void(bool)> done;
    };

    AppActivityReporterTest()
        : reporter(
              [this](std::stop_token stop, std::function<void(bool)> done) {
                  // Recorded before the answer, with a copy of `done`, so a ping left in flight
                  // can still be counted and answered later by the test.
                  calls.push_back({clock->now(), stop, done});
                  if (answer) done(*answer);
              },
              clock, timers)
    {
    }

    std::vector<double> callSeconds() const
    {
        std::vector<double> seconds;
        for (const auto& call : calls) seconds.push_back(secondsBetween(start, call.at));
        return seconds;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<testing::ManualTimers> timers = std::make_shared<testing::ManualTimers>(clock);
    const Date start = clock->now();
    std::optional<bool> answer = true; // answered at once; none leaves the ping in flight
    std::vector<Call> calls;
    // Declared last: its sender reads `calls`, `clock` and `answer`, which must be built before it
    // and outlive it.
    AppActivityReporter reporter;
};

TEST_F(AppActivityReporterTest, SwitchedOnTwiceRunsOneLoop)
{
    reporter.setActive(true);
    reporter.setActive(true);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(timers->pendingCount(), 1u);
    timers->advance(3600s);
    // A second loop would show as doubled seconds. The timer due exactly at 3600 still fires
    // within the advance.
    EXPECT_EQ(callSeconds(), (std::vector<double>{0, 900, 1800, 2700, 3600}));
}

TEST_F(AppActivityReporterTest, FailuresRetryEveryMinuteUntilOneSucceeds)
{
    answer = false;
    reporter.setActive(true);
    timers->advance(180s);
    EXPECT_EQ(callSeconds(), (std::vector<double>{0, 60, 120, 180}));
    EXPECT_FALSE(reporter.lastSuccess());
    answer = true;
    timers->advance(60s);
    EXPECT_EQ(reporter.lastSuccess(), start + 240s);
    timers->advance(900s);
    // The success at 240 brings back the long interval: 240 + 900 = 1140.
    EXPECT_EQ(callSeconds(), (std::vector<double>{0, 60, 120, 180, 240, 1140}));

    // A failure after a success is retried a minute later too.
    answer = false;
    timers->advance(900s);
    EXPECT_EQ(callSeconds().back(), 2040);
    timers->advance(60s);
    EXPECT_EQ(callSeconds().back(), 2100);
}

TEST(AppActivityReporterWithoutServer, SwitchedOnDoesNothingAndArmsNoTimer)
{
    auto clock = std::make_shared<ManualClock>();
    auto timers = std::make_shared<testing::ManualTimers>(clock);
    AppActivityReporter reporter({}, clock, timers);
    reporter.setActive(true);
    EXPECT_FALSE(reporter.active());
    EXPECT_EQ(timers->pendingCount(), 0u);
    timers->advance(3600s);
    EXPECT_FALSE(reporter.lastSuccess());
    reporter.setActive(false);
}

TEST_F(AppActivityReporterTest, SwitchedOnAgainSoonWaitsForTheInterval)
{
    reporter.setActive(true);
    timers->advance(100s);
    reporter.setActive(false);
    EXPECT_EQ(timers->pendingCount(), 0u);
    // No timer is pending here, so the clock alone moves: 200 s after the ping, 900 - 200 = 700 s
    // are left.
    clock->advance(100s);
    reporter.setActive(true);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(timers->nextDelay(), std::chrono::microseconds(700s));
    timers->advance(700s);
    EXPECT_EQ(callSeconds(), (std::vector<double>{0, 900}));
}

TEST_F(AppActivityReporterTest, SwitchedOnAfterTheIntervalPingsAtOnce)
{
    reporter.setActive(true);
    timers->advance(890s);
    reporter.setActive(false);
    clock->advance(110s);
    reporter.setActive(true);
    // 890 + 110 = 1000 s have passed, more than the interval, so switching on pings without
    // waiting for a timer.
    EXPECT_EQ(callSeconds(), (std::vector<double>{0, 1000}));
}

TEST_F(AppActivityReporterTest, ClockSetBackPingsAtTheNextCheck)
{
    reporter.setActive(true);
    // The last success now lies 3600 s ahead. The pending timer still counts its own 900 s, and
    // the check it triggers treats a success in the future as due.
    clock->setNow(clock->now() - 3600s);
    timers->advance(900s);
    ASSERT_EQ(calls.size(), 2u);
    // A failed ping while the success lies ahead waits the longest sleep.
    answer = false;
    clock->setNow(clock->now() - 3600s);
    timers->advance(899s);
    EXPECT_EQ(calls.size(), 2u);
    timers->advance(1s);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(timers->nextDelay(), std::chrono::microseconds(900s));
}

TEST_F(AppActivityReporterTest, SwitchedOffDuringAPingEndsAfterIt)
{
    answer.reset();
    reporter.setActive(true);
    ASSERT_EQ(calls.size(), 1u);
    reporter.setActive(false);
    EXPECT_TRUE(calls[0].stop.stop_requested());
    calls[0].done(false); // the cancellation reached it before the answer was stored
    EXPECT_FALSE(reporter.lastSuccess());
    // The late answer must not arm a retry once the loop is switched off.
    EXPECT_EQ(timers->pendingCount(), 0u);
    timers->advance(3600s);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(AppActivityScheduleTest, SleepIsHeldBetweenAMinuteAndTheInterval)
{
    const Date now = dateFromSecondsSince1970(1'800'000'000);
    EXPECT_EQ(AppActivityReporter::sleepAfter(std::nullopt, now), std::chrono::microseconds(60s));
    EXPECT_EQ(AppActivityReporter::sleepAfter(now, now), std::chrono::microseconds(900s));
    // Sleep is 900 s less the success's age, held to 60..900: an age of 200 gives 700, 870 gives
    // 30 and so 60, and a success 50 s ahead gives 950 and so 900.
    EXPECT_EQ(AppActivityReporter::sleepAfter(now - 200s, now), std::chrono::microseconds(700s));
    EXPECT_EQ(AppActivityReporter::sleepAfter(now - 870s, now), std::chrono::microseconds(60s));
    EXPECT_EQ(AppActivityReporter::sleepAfter(now - 5000s, now), std::chrono::microseconds(60s));
    EXPECT_EQ(AppActivityReporter::sleepAfter(now + 50s, now), std::chrono::microseconds(900s));
    EXPECT_TRUE(AppActivityReporter::due(std::nullopt, now));
    EXPECT_TRUE(AppActivityReporter::due(now + 1s, now));
    EXPECT_TRUE(AppActivityReporter::due(now - 900s, now));
    EXPECT_FALSE(AppActivityReporter::due(now - 899s, now));
}

} // namespace
} // namespace tirak
