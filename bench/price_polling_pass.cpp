// One full pass of the application's price polling (a forced refresh of the
// price model) against loopback sources whose every answer takes a fixed
// latency L. The model runs the crypto refresh, the rate board and the full
// rate refresh at once. The crypto refresh's longest chain of dependent
// requests is three (the exchange information, then two rounds of depth
// requests); the rates' is two (the board, then the per-dollar table; the
// listings beside it). The counter "chains" reports the pass time in units of
// the longest chain, 3 L: near 1 when the two services really run side by side.

#include "LoopbackSources.h"
#include "TirakApp/prices/PriceModel.h"
#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QThreadPool>

#include <chrono>

namespace {

using namespace tirak;

constexpr int longestChain = 3;

// Counts the reloads a pass asks for; the widget host is not part of the pass.
class CountingReloads final : public WidgetReloads {
public:
    void reloadTimelines(std::string_view) override { ++count; }
    void reloadAllTimelines() override { ++count; }
    int count = 0;
};

void BM_PricePollingPass(benchmark::State& state)
{
    testing::testApplication();
    const std::chrono::milliseconds latency(state.range(0));
    auto clock = std::make_shared<ManualClock>(dateFromSecondsSinceReferenceDate(789739200));

    testing::TestHttpServer server;
    bench::serveExchanges(server, server, server);
    FiatRateService::Options rateOptions = bench::serveRateSources(server, clock);
    server.setLatency(latency);

    const auto session = std::make_shared<HttpTransport>();
    testing::TempDir folder;

    MarketService::Options marketOptions;
    marketOptions.clock = clock;
    const QuoteFeeds::Hosts hosts{server.baseUrl(), server.baseUrl(), server.baseUrl()};
    marketOptions.quotes = [hosts](MarketHTTP& http, std::stop_token stop) {
        return QuoteFeeds(http, hosts).fetch(stop);
    };
    auto market = std::make_shared<MarketService>(folder / "markets.json", session, marketOptions);

    auto rates = std::make_shared<FiatRateService>(folder / "fiat-rates.json", session, rateOptions);

    auto reloads = std::make_shared<CountingReloads>();
    PriceModel::Dependencies dependencies;
    dependencies.crypto = std::make_shared<MarketServicePrices>(market);
    dependencies.rates = std::make_shared<FiatServicePrices>(rates);
    dependencies.widgets = reloads;
    dependencies.clock = clock;
    PriceModel model(std::move(dependencies));

    double seconds = 0;
    for (auto _ : state) {
        // Far enough on that every part is due and the per-dollar table is asked for again.
        clock->advance(std::chrono::seconds(FiatRateService::tableSpacing) + std::chrono::seconds(1));
        QEventLoop loop;
        QObject::connect(&model, &PriceModel::passFinished, &loop, &QEventLoop::quit);
        const auto began = std::chrono::steady_clock::now();
        model.refresh(true);
        loop.exec();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    QThreadPool::globalInstance()->waitForDone();
    const double passes = static_cast<double>(state.iterations());
    state.counters["chains"] = seconds / passes / (longestChain * std::chrono::duration<double>(latency).count());
    state.counters["requests"] = static_cast<double>(server.requestCount()) / passes;
    state.counters["reloads"] = reloads->count / passes;
    state.counters["coins"] = static_cast<double>(model.snapshot().rows.size());
    state.counters["currencies"] = static_cast<double>(model.fiat().rows.size());
}
BENCHMARK(BM_PricePollingPass)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
