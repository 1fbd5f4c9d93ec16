// Wall time of one Tehran feed run against a loopback server that adds a
// fixed latency to every answer, as a ratio to that latency times the
// longest chain of dependent requests. The archive is old, so everything is
// asked live; board 1 lacks its all-share index, whose history is then read:
// archive → board → history, a chain of three. "project_ms" is the run,
// "anchor_ms" the chain (3 L) and "ratio" the one over the other: near 1 when
// every independent request went out at once (goal at L = 50 ms: at most 1.1).

#include "LoopbackSources.h"
#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/TehranExchangeFeed.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using tirak::testing::TestHttpAnswer;
using tirak::testing::TestHttpServer;
namespace Iran = tirak::IranListedMarkets;

const std::string api = "/tse/api/";

std::string codeOf(std::string_view id)
{
    for (const Iran::Listing& listing : Iran::listings())
        if (listing.item.id == id) return listing.code;
    return {};
}

// An archive a day old: every listing is asked for again.
void serveOldArchive(TestHttpServer& server)
{
    std::string board = "insCode,آخرین معامله,زمان آخرین معامله,درصد تغییر آخرین\n";
    std::string indices =
        R"({"بازارها": [{"بازار": "بورس", "زمان": "2025-06-04T12:30:00+03:30"}], "شاخص‌ها": [)";
    bool first = true;
    for (const Iran::Listing& listing : Iran::listings()) {
        if (listing.item.group == tirak::ListedGroup::iranIndex) {
            indices += std::string(first ? "" : ",") + R"({"insCode": ")" + listing.code
                       + R"(", "بازار": "بورس", "مقدار": 1000})";
            first = false;
        } else {
            board += listing.code + ",10000,2025-06-04T12:29:00+03:30,0.5\n";
        }
    }
    indices += "]}";
    server.on("GET", "/raw/owner/tse-data/main/data/latest.csv", TestHttpAnswer::text(board));
    server.on("GET", "/raw/owner/tse-data/main/data/indices.json", TestHttpAnswer::json(indices));
}

void serveLive(TestHttpServer& server)
{
    const auto reading = [](std::string_view id) {
        return R"({"insCode": ")" + codeOf(id) + R"(", "dEven": 20250605, "hEven": 122950, "xDrNivJIdx004": 1000.5})";
    };
    // Board 1 lacks its all-share index, which is then read from its history.
    server.on("GET", api + "Index/GetIndexB1LastAll/All/1",
              TestHttpAnswer::json(R"({"indexB1": [)" + reading("IR-EQUAL") + "]}"));
    server.on("GET", api + "Index/GetIndexB1LastAll/All/2",
              TestHttpAnswer::json(R"({"indexB1": [)" + reading("IR-IFX") + "]}"));
    for (const char* board : {"1", "2"})
        server.on("GET", api + "MarketData/GetMarketOverview/" + board,
                  TestHttpAnswer::json(R"({"marketOverview": {"marketActivityDEven": 20250605}})"));
    server.on("GET", api + "Index/GetIndexB2History/" + codeOf("IR-TEDPIX"),
              TestHttpAnswer::json(R"({"indexB2": [{"dEven": 20250605, "xNivInuClMresIbs": 1001},
                                                   {"dEven": 20250604, "xNivInuClMresIbs": 1000}]})"));
    const std::string trade = R"({"closingPriceInfo": {"pDrCotVal": 54320, "priceYesterday": 53650,
        "zTotTran": 12, "dEven": 20250605, "finalLastDate": 20250605, "hEven": 123010, "lastHEven": 122950}})";
    for (const Iran::Listing& listing : Iran::listings())
        server.on("GET", api + "ClosingPrice/GetClosingPriceInfo/" + listing.code, TestHttpAnswer::json(trade));
}

void BM_TehranFeedAgainstLatency(benchmark::State& state)
{
    const auto latency = std::chrono::milliseconds(state.range(0));
    constexpr int chain = 3;
    TestHttpServer server;
    server.setLatency(latency);
    serveOldArchive(server);
    serveLive(server);
    tirak::Configuration::setCurrentForTesting(tirak::Configuration::fromText(
        R"({"services": {"tehranExchange": ")" + server.url("/tse") + R"(", "tehranArchive": ")" + server.url("/raw")
        + R"(", "tehranArchiveMirror": ")" + server.url("/cdn") + R"(", "tehranArchiveOwner": "owner"}})"));
    tirak::HttpTransport transport;

    double seconds = 0;
    std::size_t quotes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = Iran::fetch(transport);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        quotes = result.size();
        benchmark::DoNotOptimize(result);
    }
    if (quotes != Iran::listings().size()) state.SkipWithError("the feed did not return every listing");
    tirak::bench::reportAgainstChain(state, seconds / static_cast<double>(state.iterations()), chain, latency);
    state.counters["requests"] = static_cast<double>(server.requestCount()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TehranFeedAgainstLatency)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
