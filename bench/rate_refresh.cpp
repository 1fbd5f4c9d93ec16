// A full rate refresh (board and listings) against loopback sources whose
// every answer takes a fixed latency L. The board asks the two rate sites and
// the gold spot service at once and then, since the sites leave currencies
// uncovered, the per-dollar table: two dependent steps. The listings run
// beside it; here they stand in as a Tehran feed of two dependent requests and
// a world feed of one. The longest chain is therefore 2 L: "project_ms" is
// the refresh, "anchor_ms" the chain and "ratio" the one over the other, near
// 1 when everything that can run at once does (goal at L = 50 ms: at most
// 1.1). "connections" counts those the first pass opened, "laterNew" those
// all later passes opened (goal: none, as they are kept).

#include "LoopbackSources.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace tirak;

constexpr int longestChain = 2;

void BM_FullRateRefresh(benchmark::State& state)
{
    const std::chrono::milliseconds latency(state.range(0));
    auto clock = std::make_shared<ManualClock>(dateFromSecondsSinceReferenceDate(789739200));

    testing::TestHttpServer server;
    const FiatRateService::Options options = bench::serveRateSources(server, clock);
    server.setLatency(latency);
    const auto session = std::make_shared<HttpTransport>();

    testing::TempDir folder;
    FiatRateService service(folder / "fiat-rates.json", session, options);

    double seconds = 0;
    std::size_t rows = 0;
    std::size_t afterFirstPass = 0;
    for (auto _ : state) {
        // Far enough on that both parts are due and the per-dollar table is asked for again.
        clock->advance(std::chrono::seconds(FiatRateService::tableSpacing) + std::chrono::seconds(1));
        const std::size_t before = server.requestCount();
        const auto began = std::chrono::steady_clock::now();
        const FiatSnapshot snapshot = service.refresh(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        rows = snapshot.rows.size();
        if (server.requestCount() - before != 7) state.SkipWithError("the refresh did not ask every source once");
        if (afterFirstPass == 0) afterFirstPass = server.connectionCount();
    }
    const double passes = static_cast<double>(state.iterations());
    bench::reportAgainstChain(state, seconds / passes, longestChain, latency);
    state.counters["requests"] = static_cast<double>(server.requestCount()) / passes;
    state.counters["rows"] = static_cast<double>(rows);
    // Connections kept from pass to pass: the later passes should open none.
    state.counters["connections"] = static_cast<double>(afterFirstPass);
    state.counters["laterNew"] = static_cast<double>(server.connectionCount() - afterFirstPass);
}
BENCHMARK(BM_FullRateRefresh)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
