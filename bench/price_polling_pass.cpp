// One full pass of the application's price polling (a forced refresh of the
// price model) against loopback sources whose every answer takes a fixed
// latency L. The model runs the crypto refresh, the rate board and the full
// rate refresh at once. The crypto refresh's longest chain of dependent
// requests is three (the exchange information, then two rounds of depth
// requests); the rates' is two (the board, then the per-dollar table; the
// listings beside it). "project_ms" is the pass, "anchor_ms" the longest
// chain (3 L) and "ratio" the one over the other: near 1 when the two services
// really run side by side (goal at L = 50 ms: at most 1.1). "connections"
// counts those the first pass opened, "laterNew" those all later passes
// opened (goal: none, as one pool of the process keeps them).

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

#include <array>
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

    // A server per exchange and one for the rate sources: connections are kept per host.
    testing::TestHttpServer nobitex;
    testing::TestHttpServer wallex;
    testing::TestHttpServer tabdeal;
    testing::TestHttpServer rateSources;
    bench::serveExchanges(nobitex, wallex, tabdeal);
    FiatRateService::Options rateOptions = bench::serveRateSources(rateSources, clock);
    const std::array<testing::TestHttpServer*, 4> servers{&nobitex, &wallex, &tabdeal, &rateSources};
    for (testing::TestHttpServer* server : servers) server->setLatency(latency);
    const auto total = [&](auto count) {
        std::size_t sum = 0;
        for (const testing::TestHttpServer* server : servers) sum += count(*server);
        return sum;
    };
    const auto connections = [&] { return total([](const testing::TestHttpServer& server) { return server.connectionCount(); }); };
    const auto requests = [&] { return total([](const testing::TestHttpServer& server) { return server.requestCount(); }); };

    const auto session = std::make_shared<HttpTransport>();
    testing::TempDir folder;

    MarketService::Options marketOptions;
    marketOptions.clock = clock;
    const QuoteFeeds::Hosts hosts{nobitex.baseUrl(), wallex.baseUrl(), tabdeal.baseUrl()};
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
    std::size_t afterFirstPass = 0;
    for (auto _ : state) {
        // Far enough on that every part is due and the per-dollar table is asked for again.
        clock->advance(std::chrono::seconds(FiatRateService::tableSpacing) + std::chrono::seconds(1));
        QEventLoop loop;
        QObject::connect(&model, &PriceModel::passFinished, &loop, &QEventLoop::quit);
        const auto began = std::chrono::steady_clock::now();
        model.refresh(true);
        loop.exec();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (afterFirstPass == 0) afterFirstPass = connections();
    }
    QThreadPool::globalInstance()->waitForDone();
    const double passes = static_cast<double>(state.iterations());
    bench::reportAgainstChain(state, seconds / passes, longestChain, latency);
    // Connections kept from pass to pass: the later passes should open none.
    state.counters["connections"] = static_cast<double>(afterFirstPass);
    state.counters["laterNew"] = static_cast<double>(connections() - afterFirstPass);
    state.counters["requests"] = static_cast<double>(requests()) / passes;
    state.counters["reloads"] = reloads->count / passes;
    state.counters["coins"] = static_cast<double>(model.snapshot().rows.size());
    state.counters["currencies"] = static_cast<double>(model.fiat().rows.size());
}
BENCHMARK(BM_PricePollingPass)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
