// A full crypto refresh pass against loopback exchanges whose every answer
// takes a fixed latency L. The pass sends twelve requests, but the longest
// chain of dependent ones is three (Tabdeal's exchange information, then two
// rounds of four depth requests), so a pass should take about 3 L, not 12 L.
// The counter "L" reports the pass time in units of L; "project_ms" is the
// pass, "anchor_ms" the longest chain (3 L) and "ratio" the one over the
// other (goal at L = 50 ms: at most 1.1). "connections" counts those the
// first pass opened, "laterNew" those all later passes opened (goal: none, as
// they are kept).

#include "LoopbackSources.h"
#include "TirakCore/market/MarketService.h"
#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

namespace {

using namespace tirak;

constexpr int longestChain = 3;
using testing::TestHttpServer;

void BM_FullRefreshPass(benchmark::State& state)
{
    const std::chrono::milliseconds latency(state.range(0));
    // One server per exchange, as each is its own host: connections are kept per host.
    TestHttpServer nobitex;
    TestHttpServer wallex;
    TestHttpServer tabdeal;
    bench::serveExchanges(nobitex, wallex, tabdeal);
    const std::array<TestHttpServer*, 3> servers{&nobitex, &wallex, &tabdeal};
    for (TestHttpServer* server : servers) server->setLatency(latency);
    const auto total = [&](auto count) {
        std::size_t sum = 0;
        for (const TestHttpServer* server : servers) sum += count(*server);
        return sum;
    };
    const auto connections = [&] { return total([](const TestHttpServer& server) { return server.connectionCount(); }); };
    const auto requests = [&] { return total([](const TestHttpServer& server) { return server.requestCount(); }); };

    testing::TempDir folder;
    MarketService::Options options;
    const QuoteFeeds::Hosts hosts{nobitex.baseUrl(), wallex.baseUrl(), tabdeal.baseUrl()};
    options.quotes = [hosts](MarketHTTP& http, std::stop_token stop) { return QuoteFeeds(http, hosts).fetch(stop); };
    MarketService service(folder / "markets.json", std::make_shared<HttpTransport>(), options);

    double seconds = 0;
    std::size_t rows = 0;
    std::size_t afterFirstPass = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const auto snapshot = service.refresh(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        rows = snapshot.rows.size();
        if (afterFirstPass == 0) afterFirstPass = connections();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["L"] = seconds / passes / std::chrono::duration<double>(latency).count();
    bench::reportAgainstChain(state, seconds / passes, longestChain, latency);
    state.counters["requests"] = static_cast<double>(requests()) / passes;
    state.counters["rows"] = static_cast<double>(rows);
    // Connections kept from pass to pass: the later passes should open none.
    state.counters["connections"] = static_cast<double>(afterFirstPass);
    state.counters["laterNew"] = static_cast<double>(connections() - afterFirstPass);
}
BENCHMARK(BM_FullRefreshPass)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
