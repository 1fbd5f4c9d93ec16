/*
 * Checks the reload time against a table of check ages, then the race between a refresh and the
 * cache, and last the literal kind strings. The race tests steer the outcome through promises: one
 * that is fulfilled, failed or left open decides which side of snapshot answers. ManualRefresh
 * also records the stop request, so a test can tell a cancelled refresh from one that won.
 */
#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakCore/widgetkit/WidgetPriceRefresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

namespace tirak {
namespace {

using std::chrono::milliseconds;
using namespace WidgetPriceRefresh;

const Date now = dateFromSecondsSince1970(1'800'000'000);

TEST(WidgetPriceRefresh, NextReloadFollowsTheOldestFreshCheck)
{
    struct Case {
        const char* name;
        std::vector<std::optional<Date>> checks;
        double interval;
        Date::duration afterNow;
    };
    // Two checks 10 s and 120 s old give -120 + 300 = 180 s after now. A check 20 s ahead is
    // accepted but does not push the reload later, because the earliest time starts at now: the
    // result is 300 s, not 320 s.
    const Case cases[] = {
        {"no checks", {}, 300, seconds(300)},
        {"one absent", {now - seconds(10), std::nullopt}, 300, seconds(300)},
        {"one 300 s old", {now - seconds(10), now - seconds(300)}, 300, seconds(300)},
        {"one 299.9 s old", {now - milliseconds(299'900)}, 300, milliseconds(100)},
        {"one 31 s ahead", {now + seconds(31)}, 300, seconds(300)},
        {"one 30 s ahead", {now + seconds(30)}, 300, seconds(300)},
        {"10 s and 120 s old", {now - seconds(10), now - seconds(120)}, 300, seconds(180)},
        {"20 s ahead", {now + seconds(20)}, 300, seconds(300)},
        {"20 s ahead, other interval", {now + seconds(20)}, 60, seconds(60)},
        // The fallback is always 300 s; the interval applies only to fresh checks.
        {"absent, other interval", {std::nullopt}, 60, seconds(300)},
    };
    for (const Case& c : cases) EXPECT_EQ(nextReload(c.checks, now, c.interval), now + c.afterNow) << c.name;
}

// A refresh the test completes by hand, recording whether it was asked to stop.
struct ManualRefresh {
    std::promise<int> promise;
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    // Optional because the callback needs a token, which exists only once snapshot calls the
    // refresh; it is built in place since a stop_callback cannot be copied or moved.
    std::optional<std::stop_callback<std::function<void()>>> onStop;

    auto callable()
    {
        // Captures this, so the ManualRefresh has to outlive the call to snapshot.
        return [this](std::stop_token token) {
            onStop.emplace(token, [flag = stopped] { *flag = true; });
            return promise.get_future();
        };
    }
};

TEST(WidgetPriceRefresh, RefreshArrivingFirstWins)
{
    ManualRefresh refresh;
    // Declared after refresh, so it joins before the promise is destroyed. The value may be set
    // before or after get_future; the promise holds it either way.
    std::jthread finisher([&] { refresh.promise.set_value(2); });
    bool cacheRead = false;
    const int value = snapshot(
        [&] {
            cacheRead = true;
            return 1;
        },
        refresh.callable());
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(cacheRead);
    EXPECT_FALSE(*refresh.stopped);
}

TEST(WidgetPriceRefresh, CacheAnswersWhenTheTimerEndsFirstAndTheRefreshIsCancelled)
{
    // The first three waits are clamped to zero and the last really waits 10 ms. The promise is
    // still open in each round, so the timer has to win.
    for (double wait : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 0.01}) {
        ManualRefresh refresh;
        std::promise<int> cached;
        cached.set_value(1);
        // The cache answers with a future here, which takes the awaited overload that calls get.
        const int value = snapshot([&] { return cached.get_future(); }, refresh.callable(), wait);
        EXPECT_EQ(value, 1) << wait;
        EXPECT_TRUE(*refresh.stopped) << wait;
        // A value the refresh still yields is dropped without harm.
        refresh.promise.set_value(2);
    }
}

TEST(WidgetPriceRefresh, AlreadyFinishedRefreshWinsEvenWithoutWaiting)
{
    const auto ready = [](std::stop_token) {
        std::promise<int> done;
        done.set_value(2);
        return done.get_future();
    };
    // A wait of -1 becomes zero, and a zero wait still reports a finished future as ready.
    EXPECT_EQ(snapshot([] { return 1; }, ready, -1), 2);
}

TEST(WidgetPriceRefresh, FailedRefreshFallsBackToTheCache)
{
    // The error travels inside the future, so it is thrown by get and not by the call to the
    // refresh.
    const auto failing = [](std::stop_token) {
        std::promise<int> failed;
        failed.set_exception(std::make_exception_ptr(std::runtime_error("offline")));
        return failed.get_future();
    };
    EXPECT_EQ(snapshot([] { return 1; }, failing), 1);
}

TEST(TirakWidgetKind, KindStrings)
{
    const std::pair<std::string_view, const char*> kinds[] = {
        {TirakWidgetKind::lockDay, "app.tirak.widget.lockDay"},
        {TirakWidgetKind::lockDatePrice, "app.tirak.widget.lockDatePrice"},
        {TirakWidgetKind::digitalClockPrices, "app.tirak.widget.digitalClockPrices"},
        {TirakWidgetKind::analogClockPrices, "app.tirak.widget.analogClockPrices"},
        {TirakWidgetKind::calendar, "app.tirak.widget.calendar"},
        {TirakWidgetKind::board, "app.tirak.widget.tasks"},
        {TirakWidgetKind::prices, "app.tirak.widget.prices"},
        {TirakWidgetKind::priceRows, "app.tirak.widget.priceRows"},
        {TirakWidgetKind::rotatingPrice, "app.tirak.widget.rotatingPrice"},
        {TirakWidgetKind::asset, "app.tirak.widget.asset"},
        {TirakWidgetKind::combined, "app.tirak.widget.combined"},
    };
    for (const auto& [kind, text] : kinds) EXPECT_EQ(kind, text);
}

} // namespace
} // namespace tirak
