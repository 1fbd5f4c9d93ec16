// One full pass of the application's price polling (a forced refresh of the
// price model) against loopback sources whose every answer takes a fixed
// latency L. The model runs the crypto refresh, the rate board and the full
// rate refresh at once. The crypto refresh's longest chain of dependent
// requests is three (the exchange information, then two rounds of depth
// requests); the rates' is two (the board, then the per-dollar table; the
// listings beside it). The counter "chains" reports the pass time in units of
// the longest chain, 3 L: near 1 when the two services really run side by side.

#include "TirakApp/prices/PriceModel.h"
#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QThreadPool>

#include <cctype>
#include <chrono>
#include <ctime>

namespace {

using namespace tirak;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

constexpr int longestChain = 3;

std::string utcText(Date date, const char* format)
{
    const std::time_t time = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// Order books (or the status list) of the eight offered coins.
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

std::string nerkhAraDocument(Date at)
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

    TestHttpServer server;
    server.on("GET", "/market/stats", TestHttpAnswer::json(booksAndStatus(true)));
    server.on("GET", "/v3/orderbook/all", TestHttpAnswer::json(booksAndStatus(false)));
    server.on("GET", "/v1/markets", TestHttpAnswer::json(wallexMarkets()));
    server.on("GET", "/r/api/v1/exchangeInfo", TestHttpAnswer::json(tabdealMarkets()));
    server.on("GET", "/r/api/v1/depth", [](const TestHttpRequest& request) {
        return TestHttpAnswer::json(request.queryValue("symbol") == "USDTIRT" ? R"({"asks":[["60200","1"]]})"
                                                                              : R"({"asks":[["10.7","1"]]})");
    });
    server.on("GET", "/nerkhara/rates.json",
              [clock](const TestHttpRequest&) { return TestHttpAnswer::json(nerkhAraDocument(clock->now())); });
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

    const auto get = [](HttpClient& http, const std::string& url, std::stop_token stop) -> std::optional<Decimal> {
        HttpRequest request;
        request.url = url;
        request.cancellation = std::move(stop);
        const HttpResult result = http.perform(request);
        return result.ok() ? Decimal::parse(result->body) : std::nullopt;
    };
    FiatRateService::Options rateOptions;
    rateOptions.clock = clock;
    rateOptions.hosts = FiatRateService::Hosts{server.url("/nerkhara"), server.url("/nerkhsanj"), server.url("/spot"),
                                               server.url("/table"), std::nullopt};
    rateOptions.iranListings = [&](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, server.url("/tehran/archive"), stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        if (const auto value = get(http, server.url("/tehran/live"), stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    rateOptions.worldListings = [&](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, server.url("/world"), stop))
            quotes.insert_or_assign("SPX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    rateOptions.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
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
