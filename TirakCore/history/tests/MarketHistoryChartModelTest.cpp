/*
 * Runs MarketHistoryChartModel against a local HTTP server and follows its phase from loading to
 * loaded or failed. SetUp points the process-wide Configuration at that server, so
 * MarketHistoryService::live() sends its requests there. A load starts when the chart appears, is
 * retried, or gets another range or provider while on screen; settled() then waits for its end.
 * The static content() turns a copy of the state, a live price and a time into what the chart
 * shows. Several tests let loads overlap or outlive their use to see that a late answer changes
 * nothing.
 */
#include "TirakCore/history/MarketHistoryChartModel.h"

#include "ChangeWaiter.h"
#include "HistoryTestSupport.h"
#include "TirakCore/history/MarketHistoryService.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ChangeWaiter;
using testing::HistoryAnswer;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

using Phase = MarketHistoryChartModel::Phase;
using Kind = MarketHistoryChartModel::Content::Kind;

constexpr const char* path = "/api/market/history";
const MarketInstrument dollar = MarketInstrument::fiat(FiatCurrency::usd);

// The model is built with the fixture, before SetUp() has set the configuration. That works
// because it asks for nothing until appear().
class MarketHistoryChartModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server's address is known only at run time, so the configuration is written as JSON
        // text here and parsed like any other.
        Configuration::setCurrentForTesting(
            Configuration::fromText(nlohmann::json{{"services", {{"maker", server.baseUrl()}}}}.dump()));
        model.setChangeCallback(waiter.callback());
    }
    // Runs after a failed ASSERT too, so the next test starts from the original configuration.
    void TearDown() override { Configuration::setCurrentForTesting(saved); }

    // The server echoes the asked range with two daily points, after `delay` for that range.
    void serve(std::map<std::string, std::chrono::milliseconds> delays = {}, std::string unit = "IRT")
    {
        // Captured by copy, because the handler is called long after serve() has returned.
        server.on("GET", path, [delays, unit](const TestHttpRequest& request) {
            HistoryAnswer reply;
            // A "?" in the reply would show that the request lacked the parameter.
            reply.asset = request.queryValue("asset").value_or("?");
            reply.range = request.queryValue("range").value_or("?");
            reply.unit = unit;
            reply.points = {"1748736000, 58000", "1748822400, 58250.5"}; // 2025-06-01 and 02
            const auto delay = delays.find(reply.range);
            // Ranges without an entry in the map are answered at once.
            return TestHttpAnswer::json(reply.json()).withDelay(delay == delays.end() ? 0ms : delay->second);
        });
    }

    bool settled()
    {
        // Returns at once when the phase is not loading. After a retry or a change of range or
        // provider it is a real wait only because the model sets the phase to loading before that
        // call returns.
        return waiter.waitFor([&] { return model.state().phase != Phase::loading; });
    }

    // Read while the fixture is built, before SetUp() replaces the configuration.
    const Configuration saved = Configuration::current();
    TestHttpServer server;
    // Declared before the model and so destroyed after it: the model's callback points at this
    // waiter.
    ChangeWaiter waiter;
    // Answers arrive even for stopped loads, as a reply already on its way would.
    MarketHistoryChartModel model{dollar, {[](const MarketInstrument& item, MarketHistoryRange range,
                                              const std::optional<std::string>& provider, std::stop_token) {
                                               // The stop token is not passed on, so a replaced
                                               // request runs to its end and the model itself has
                                               // to drop the answer.
                                               return MarketHistoryService::live().fetch(item, range, provider);
                                           },
                                           {}}};
};

TEST_F(MarketHistoryChartModelTest, LoadsTheMonthWhenShown)
{
    serve();
    // Loading is also the phase before anything has been asked for.
    EXPECT_EQ(model.state().phase, Phase::loading);
    EXPECT_EQ(server.requestCount(), 0u); // nothing before it comes on screen
    model.appear(std::nullopt);
    EXPECT_EQ(MarketHistoryChartModel::content(model.state(), {}, false, at("2025-06-03T00:00:00Z")).kind,
              Kind::loading);
    ASSERT_TRUE(settled());
    const auto state = model.state();
    EXPECT_EQ(state.phase, Phase::loaded);
    ASSERT_TRUE(state.series);
    EXPECT_EQ(state.series->range, "1m");

    const auto content = MarketHistoryChartModel::content(state, {}, false, at("2025-06-03T00:00:00Z"));
    ASSERT_EQ(content.kind, Kind::readings);
    EXPECT_EQ(content.readout->points().size(), 2u);
    EXPECT_EQ(content.readout->valueText(1), "58,250 toman"); // toman without fraction, halves to even
    const auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryValue("range"), "1m");
    // No provider was given, so the parameter is left out rather than sent empty.
    EXPECT_EQ(requests[0].queryValue("provider"), std::nullopt);
}

TEST_F(MarketHistoryChartModelTest, FailureThenRetry)
{
    server.on("GET", path, TestHttpAnswer::serverError(503));
    model.appear(std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_EQ(model.state().phase, Phase::failed);
    // A failed load decides the content by itself; the time given does not matter.
    EXPECT_EQ(MarketHistoryChartModel::content(model.state(), {}, false, Date{}).kind, Kind::failed);

    // Answers for the same path replace the failing one set above.
    serve();
    model.retry();
    EXPECT_EQ(model.state().phase, Phase::loading);
    ASSERT_TRUE(settled());
    EXPECT_EQ(model.state().phase, Phase::loaded);
    // One failed request and one retry: the model did not ask again on its own.
    EXPECT_EQ(server.requestCount(path), 2u);
}

TEST_F(MarketHistoryChartModelTest, EmptyRangeAndTheLivePoint)
{
    // The reply has no points. That is a successful load of an empty series, not a failure.
    server.on("GET", path, [](const TestHttpRequest& request) {
        HistoryAnswer reply;
        reply.range = request.queryValue("range").value_or("?");
        return TestHttpAnswer::json(reply.json());
    });
    model.appear(std::nullopt);
    ASSERT_TRUE(settled());
    const auto state = model.state();
    ASSERT_EQ(state.phase, Phase::loaded);
    // Half an hour after the live quote used below.
    const Date now = at("2025-06-03T09:00:00Z");
    EXPECT_EQ(MarketHistoryChartModel::content(state, {}, false, now).kind, Kind::empty);

    // A usable live quote makes a chart of one point, read as the price pages show it.
    MarketPriceDisplay live;
    live.primary = "58,300 toman";
    live.historyQuote = MarketHistoryQuote{{at("2025-06-03T08:30:00Z"), 58300}, "IRT", true};
    const auto withLive = MarketHistoryChartModel::content(state, live, false, now);
    ASSERT_EQ(withLive.kind, Kind::readings);
    EXPECT_EQ(withLive.readout->points().size(), 1u);
    EXPECT_EQ(withLive.readout->valueText(0), "58,300 toman");

    // A quote in another unit is not appended.
    live.historyQuote->unit = "USD";
    // The series is in IRT, the default of HistoryAnswer. A dollar value on a toman scale would be
    // meaningless, so the chart stays empty.
    EXPECT_EQ(MarketHistoryChartModel::content(state, live, false, now).kind, Kind::empty);
}

TEST_F(MarketHistoryChartModelTest, TheLivePointFollowsTheSeries)
{
    serve();
    model.appear(std::nullopt);
    ASSERT_TRUE(settled());
    MarketPriceDisplay live;
    live.primary = "58,300 toman";
    live.historyQuote = MarketHistoryQuote{{at("2025-06-03T08:30:00Z"), 58300}, "IRT", true};
    const auto content = MarketHistoryChartModel::content(model.state(), live, false, at("2025-06-03T09:00:00Z"));
    ASSERT_EQ(content.kind, Kind::readings);
    // Two daily points from the server, then the quote of 3 June as the third.
    ASSERT_EQ(content.readout->points().size(), 3u);
    EXPECT_EQ(content.readout->valueText(2), "58,300 toman");
    // The live price's text belongs to its own point; the daily ones are still formatted from
    // their values.
    EXPECT_EQ(content.readout->valueText(1), "58,250 toman");
}

TEST_F(MarketHistoryChartModelTest, ARangeSwitchedMidLoadShowsOnlyTheNewest)
{
    // The month answers late, the year at once.
    serve({{"1m", 1500ms}});
    model.appear(std::nullopt);
    // Makes sure the month's request is under way, so that there really is an old answer to drop.
    ASSERT_TRUE(server.waitForRequests(1));
    const auto firstQuery = model.state().query;
    model.setRange(MarketHistoryRange::year);
    EXPECT_NE(model.state().query, firstQuery); // a fresh readings view, unselected
    // The year answers at once and the month after 1500 ms, so this wait ends with the year's
    // load.
    ASSERT_TRUE(settled());
    ASSERT_TRUE(model.state().series);
    EXPECT_EQ(model.state().series->range, "1y");

    // Once the slow month answer has come and gone, the year still stands.
    for (int i = 0; i < 100 && server.inFlight(path) > 0; ++i) std::this_thread::sleep_for(50ms);
    // The server may be done before the load has handed over its result, so a late delivery gets
    // another 200 ms to show itself.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(model.state().phase, Phase::loaded);
    EXPECT_EQ(model.state().series->range, "1y");
    EXPECT_EQ(model.state().range, MarketHistoryRange::year);
}

TEST_F(MarketHistoryChartModelTest, AProviderChangeReloadsWithIt)
{
    serve();
    model.appear(std::nullopt);
    ASSERT_TRUE(settled());
    // On screen, a new provider starts a load by itself, without another appear().
    model.setProvider("nobitex");
    ASSERT_TRUE(settled());
    const auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue("provider"), "nobitex");
    // The same provider again loads nothing.
    model.setProvider("nobitex");
    // A new load would have set the phase to loading before setProvider() returned, so loaded here
    // means that none was started.
    EXPECT_EQ(model.state().phase, Phase::loaded);
}

TEST_F(MarketHistoryChartModelTest, LeavingCancelsAndComingBackLoadsAgain)
{
    serve({{"1m", 1500ms}});
    model.appear(std::nullopt);
    ASSERT_TRUE(server.waitForRequests(1));
    // The request has already reached the server. Leaving can only keep its answer from being
    // used.
    model.disappear();
    // The answer of the cancelled load never lands.
    std::this_thread::sleep_for(1700ms);
    // 1700 ms is longer than the 1500 ms delay, so the answer has been sent by now. The phase was
    // not turned to failed or loaded by it.
    EXPECT_EQ(model.state().phase, Phase::loading);

    // A range picked while away loads nothing until the chart is back.
    model.setRange(MarketHistoryRange::week);
    EXPECT_EQ(server.requestCount(path), 1u);

    // Coming back loads the range picked (its answer may land before the
    // phase could be read as loading).
    serve();
    model.appear(std::nullopt);
    ASSERT_TRUE(settled());
    // The cancelled month and the week. The range picked while away caused no request of its own.
    EXPECT_EQ(server.requestCount(path), 2u);
    EXPECT_EQ(model.state().phase, Phase::loaded);
    // The service writes a week as "7d".
    EXPECT_EQ(model.state().series->range, "7d");
}

TEST_F(MarketHistoryChartModelTest, DestroyedDuringALoad)
{
    serve({{"1m", 800ms}});
    // Shared with the callback, so the counter stays valid even if a call came after the model is
    // gone.
    auto calls = std::make_shared<std::atomic<int>>(0);
    int callsWhenGone = 0;
    {
        // Built with the default options, so the model's own way of fetching is tested here, not
        // the fixture's. It is destroyed at the end of this block, with the request still waiting
        // for its answer.
        MarketHistoryChartModel shortLived(dollar);
        shortLived.setChangeCallback([calls] { ++*calls; });
        shortLived.appear(std::nullopt);
        ASSERT_TRUE(server.waitForRequests(1));
        callsWhenGone = *calls;
    }
    // Longer than the 800 ms delay, so the answer arrives while the test still watches the
    // counter.
    std::this_thread::sleep_for(1200ms);
    // No change may be reported once the destructor has returned; the callback's owner may be gone
    // by then.
    EXPECT_EQ(*calls, callsWhenGone);
}

TEST(MarketHistoryChartTexts, BothLanguages)
{
    EXPECT_EQ(MarketHistoryChartModel::rangeTitle(MarketHistoryRange::day, false), "1 day");
    EXPECT_EQ(MarketHistoryChartModel::rangeTitle(MarketHistoryRange::fiveYears, true), "۵ سال");
    // The texts use the single ellipsis character and, below, the curved apostrophe; three dots or
    // a straight quote would not match.
    EXPECT_EQ(MarketHistoryChartModel::loadingText(false), "Loading price history\u2026");
    EXPECT_EQ(MarketHistoryChartModel::failureText(false), "Price history couldn\u2019t be loaded.");
    EXPECT_EQ(MarketHistoryChartModel::emptyText(true), "در این بازه قیمتی ثبت نشده است.");
}

} // namespace
} // namespace tirak
