// A full crypto refresh pass against loopback exchanges whose every answer
// takes a fixed latency L. The pass sends twelve requests, but the longest
// chain of dependent ones is three (Tabdeal's exchange information, then two
// rounds of four depth requests), so a pass should take about 3 L, not 12 L.
// The counter "L" reports the pass time in units of L, "chains" in units of
// the longest chain (goal: at most 1.1). "connections" counts those the first pass opened,
// "laterNew" those all later passes opened (goal: none, as they are kept).

#include "TirakCore/market/MarketService.h"
#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cctype>
#include <chrono>

namespace {

using namespace tirak;

constexpr int longestChain = 3;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

std::string booksAndStatus(bool status)
{
    Json document = Json::object();
    Json stats = Json::object();
    for (const CryptoAsset asset : CryptoAsset::catalog()) {
        const std::string ticker(asset.rawValue());
        const bool tether = asset == CryptoAsset::usdt;
        document[ticker + (tether ? "IRT" : "USDT")] = {{"asks", {{tether ? "600000" : "10.5", "1"}}}};
        std::string lower = ticker;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        stats[lower + (tether ? "-rls" : "-usdt")] = {{"isClosed", false}};
    }
    return dumpJson(status ? Json{{"stats", stats}} : document);
}

std::string wallexMarkets()
{
    Json symbols = Json::object();
    for (const CryptoAsset asset : CryptoAsset::catalog()) {
        const bool tether = asset == CryptoAsset::usdt;
        symbols[std::string(asset.rawValue()) + (tether ? "TMN" : "USDT")] = {
            {"quoteAsset", tether ? "TMN" : "USDT"}, {"stats", {{"askPrice", tether ? "60100" : "10.6"}}}};
    }
    return dumpJson(Json{{"success", true}, {"result", {{"symbols", symbols}}}});
}

std::string tabdealMarkets()
{
    Json markets = Json::array();
    for (const CryptoAsset asset : CryptoAsset::catalog())
        markets.push_back({{"symbol", std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "IRT" : "USDT")},
                           {"status", "TRADING"},
                           {"isSpotTradingAllowed", true}});
    return dumpJson(markets);
}

void BM_FullRefreshPass(benchmark::State& state)
{
    const std::chrono::milliseconds latency(state.range(0));
    // One server per exchange, as each is its own host: connections are kept per host.
    TestHttpServer nobitex;
    TestHttpServer wallex;
    TestHttpServer tabdeal;
    nobitex.on("GET", "/market/stats", TestHttpAnswer::json(booksAndStatus(true)));
    nobitex.on("GET", "/v3/orderbook/all", TestHttpAnswer::json(booksAndStatus(false)));
    wallex.on("GET", "/v1/markets", TestHttpAnswer::json(wallexMarkets()));
    tabdeal.on("GET", "/r/api/v1/exchangeInfo", TestHttpAnswer::json(tabdealMarkets()));
    tabdeal.on("GET", "/r/api/v1/depth", [](const TestHttpRequest& request) {
        return TestHttpAnswer::json(request.queryValue("symbol") == "USDTIRT" ? R"({"asks":[["60200","1"]]})"
                                                                              : R"({"asks":[["10.7","1"]]})");
    });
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
    state.counters["chains"] = state.counters["L"] / longestChain;
    state.counters["requests"] = static_cast<double>(requests()) / passes;
    state.counters["rows"] = static_cast<double>(rows);
    // Connections kept from pass to pass: the later passes should open none.
    state.counters["connections"] = static_cast<double>(afterFirstPass);
    state.counters["laterNew"] = static_cast<double>(connections() - afterFirstPass);
}
BENCHMARK(BM_FullRefreshPass)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
