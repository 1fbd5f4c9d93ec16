/*
 * Checks two limits on how long a widget waits for prices. In the first test a refresh is held at
 * a gate while the snapshot gives up and answers from the cache; once the gate opens, the same
 * refresh must still finish and write the file. The second puts a recording client under the
 * widget session to see which timeouts reach it.
 */
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/widgetkit/WidgetPriceRefresh.h"
#include "TirakWidgets/timelines/WidgetPriceSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// Fails each request, so prices can come only from the quotes callback.
class NoNetwork final : public HttpClient {
public:
    HttpResult perform(const HttpRequest&) override { return HttpError{HttpErrorKind::network, "offline"}; }
};

TEST(ServicePriceSource, AWidgetThatStopsWaitingLeavesTheRefreshToWriteTheSharedFile)
{
    tirak::testing::TempDir dir;
    tirak::testing::Gate gate;
    const auto clock = Clock::system();
    MarketService::Options options;
    options.quotes = [&gate, clock](MarketHTTP&, std::stop_token) {
        // Holds the refresh past the snapshot's short wait, whatever the machine's speed.
        gate.wait();
        const Date now = clock->now();
        return std::vector<MarketQuote>{{CryptoAsset::usdt, MarketExchange::wallex, *Decimal::parse("60000"), now, true},
                                        {CryptoAsset::btc, MarketExchange::wallex, *Decimal::parse("90000"), now, true}};
    };
    const auto file = dir / "markets.json";
    auto market = std::make_shared<MarketService>(file, std::make_shared<NoNetwork>(), options);
    auto fiat = std::make_shared<FiatRateService>(std::nullopt, std::make_shared<NoNetwork>());
    ServicePriceSource source(market, fiat);

    const auto shown = WidgetPriceRefresh::snapshot([&] { return source.cachedMarket(); },
                                                    [&](std::stop_token) { return source.refreshMarket(); }, 0.05);
    EXPECT_FALSE(shown.updatedAt); // the cache answered
    // Proves the refresh has started and is still held after the snapshot returned; only then may
    // the gate open.
    ASSERT_TRUE(gate.waitForWaiters(1));
    gate.open();
    // The refresh gives the test nothing to wait on, so it polls for the file, for about 30 s at
    // most.
    for (int i = 0; i < 3000 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The finished refresh must reach the service's own cache as well as the file.
    EXPECT_TRUE(market->cached().row(CryptoAsset::btc));
}

TEST(WidgetSession, CapsEveryRequestAtTenSeconds)
{
    class Recorder final : public HttpClient {
    public:
        HttpResult perform(const HttpRequest& request) override
        {
            timeouts.push_back(request.timeout);
            return HttpResponse{200, {}, {}, request.url};
        }
        std::vector<std::chrono::milliseconds> timeouts;
    };
    auto recorder = std::make_shared<Recorder>();
    const auto session = makeWidgetSession(recorder);
    HttpRequest request;
    request.url = "https://example.invalid/a";
    // No timeout is set here, and the request must arrive with 10 s.
    session->perform(request);
    // Below the cap, so it must pass unchanged.
    request.timeout = 3s;
    session->perform(request);
    EXPECT_EQ(recorder->timeouts, (std::vector<std::chrono::milliseconds>{10s, 3s}));
}

} // namespace
} // namespace tirak::widgets
