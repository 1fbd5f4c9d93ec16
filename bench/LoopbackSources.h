#pragma once

// Loopback stand-ins for the exchanges and the rate sources, shared by the
// refresh benchmarks so that each measures the same answers.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace tirak::bench {

// A pass of `seconds` against its anchor, the longest chain of dependent
// requests times the latency: "project_ms", "anchor_ms" and their "ratio".
inline void reportAgainstChain(benchmark::State& state, double seconds, int chain, std::chrono::milliseconds latency)
{
    const double anchor = chain * std::chrono::duration<double>(latency).count();
    state.counters["project_ms"] = seconds * 1000;
    state.counters["anchor_ms"] = anchor * 1000;
    state.counters["ratio"] = seconds / anchor;
}

inline std::string utcText(Date date, const char* format)
{
    const std::time_t time = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// Order books (or the status list) of the eight offered coins.
inline std::string booksAndStatus(bool status)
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

inline std::string wallexMarkets()
{
    Json symbols = Json::object();
    for (const CryptoAsset asset : CryptoAsset::catalog()) {
        const bool tether = asset == CryptoAsset::usdt;
        symbols[std::string(asset.rawValue()) + (tether ? "TMN" : "USDT")] = {
            {"quoteAsset", tether ? "TMN" : "USDT"}, {"stats", {{"askPrice", tether ? "60100" : "10.6"}}}};
    }
    return dumpJson(Json{{"success", true}, {"result", {{"symbols", symbols}}}});
}

inline std::string tabdealMarkets()
{
    Json markets = Json::array();
    for (const CryptoAsset asset : CryptoAsset::catalog())
        markets.push_back({{"symbol", std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "IRT" : "USDT")},
                           {"status", "TRADING"},
                           {"isSpotTradingAllowed", true}});
    return dumpJson(markets);
}

// The three exchanges' answers; one server may stand in for all three.
inline void serveExchanges(testing::TestHttpServer& nobitex, testing::TestHttpServer& wallex,
                           testing::TestHttpServer& tabdeal)
{
    using testing::TestHttpAnswer;
    nobitex.on("GET", "/market/stats", TestHttpAnswer::json(booksAndStatus(true)));
    nobitex.on("GET", "/v3/orderbook/all", TestHttpAnswer::json(booksAndStatus(false)));
    wallex.on("GET", "/v1/markets", TestHttpAnswer::json(wallexMarkets()));
    tabdeal.on("GET", "/r/api/v1/exchangeInfo", TestHttpAnswer::json(tabdealMarkets()));
    tabdeal.on("GET", "/r/api/v1/depth", [](const testing::TestHttpRequest& request) {
        return TestHttpAnswer::json(request.queryValue("symbol") == "USDTIRT" ? R"({"asks":[["60200","1"]]})"
                                                                              : R"({"asks":[["10.7","1"]]})");
    });
}

inline std::string nerkhAraDocument(Date at)
{
    const std::string time = utcText(at, "%Y-%m-%dT%H:%M:%SZ");
    std::string fiat;
    for (const char* code : {"EUR", "GBP", "AED", "TRY", "CNY"}) {
        if (!fiat.empty()) fiat += ",";
        fiat += std::string(R"({"code":")") + code + R"(","price":100000,"vs":"IRT","timestamp_utc":")" + time + R"("})";
    }
    return R"({"generated_utc":")" + time + R"(","stale":false,"usd":{"price":105000,"vs":"IRT","timestamp_utc":")"
           + time + R"(","sources":[{"source":"tehran","price":105200}]},"fiat":[)" + fiat
           + R"(],"gold":[{"symbol":"GOLD18K_G","price":8200000,"vs":"IRT","timestamp_utc":")" + time
           + R"("},{"symbol":"COIN_EMAMI","price":85000000,"vs":"IRT"}]})";
}

// The rate sites, the gold spot service, the per-dollar table and two
// listings feeds on one server, and the rate service's options that use them.
// The board asks the sites and the spot service at once and then, since the
// sites leave currencies uncovered, the table: two dependent steps. The Tehran
// feed is two dependent requests, the world feed one.
inline FiatRateService::Options serveRateSources(testing::TestHttpServer& server, std::shared_ptr<ManualClock> clock)
{
    using testing::TestHttpAnswer;
    using testing::TestHttpRequest;
    server.on("GET", "/nerkhara/rates.json",
              [clock](const TestHttpRequest&) { return TestHttpAnswer::json(nerkhAraDocument(clock->now())); });
    // An undecodable board: the sites then leave most currencies to the per-dollar table.
    server.on("GET", "/nerkhsanj/data/live.json", TestHttpAnswer::json("{}"));
    server.on("GET", "/spot/price/XAU", [clock](const TestHttpRequest&) {
        return TestHttpAnswer::json(R"({"symbol":"XAU","price":4125.3,"currency":"USD","updatedAt":")"
                                    + utcText(clock->now(), "%Y-%m-%dT%H:%M:%SZ") + R"("})");
    });
    server.on("GET", "/table/v1/currencies/usd.min.json", [clock](const TestHttpRequest&) {
        return TestHttpAnswer::json(R"({"date":")" + utcText(clock->now(), "%Y-%m-%d")
                                    + R"(","usd":{"eur":0.86,"amd":381.2,"gel":2.69,"azn":1.7,"inr":88.2}})");
    });
    server.on("GET", "/tehran/archive", TestHttpAnswer::text("3100000"));
    server.on("GET", "/tehran/live", TestHttpAnswer::text("3100500"));
    server.on("GET", "/world", TestHttpAnswer::text("6100"));

    const auto get = [](HttpClient& http, const std::string& url, std::stop_token stop) -> std::optional<Decimal> {
        HttpRequest request;
        request.url = url;
        request.cancellation = std::move(stop);
        const HttpResult result = http.perform(request);
        return result.ok() ? Decimal::parse(result->body) : std::nullopt;
    };
    FiatRateService::Options options;
    options.clock = clock;
    options.hosts = FiatRateService::Hosts{server.url("/nerkhara"), server.url("/nerkhsanj"), server.url("/spot"),
                                           server.url("/table"), std::nullopt};
    const std::string archive = server.url("/tehran/archive");
    const std::string live = server.url("/tehran/live");
    const std::string world = server.url("/world");
    options.iranListings = [=](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, archive, stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        // The live service only for what the archive lacked or had old: a dependent second step.
        if (const auto value = get(http, live, stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    options.worldListings = [=](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, world, stop))
            quotes.insert_or_assign("SPX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    options.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
    return options;
}

} // namespace tirak::bench
