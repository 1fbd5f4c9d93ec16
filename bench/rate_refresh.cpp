// A full rate refresh (board and listings) against loopback sources whose
// every answer takes a fixed latency L. The board asks the two rate sites and
// the gold spot service at once and then, since the sites leave currencies
// uncovered, the per-dollar table: two dependent steps. The listings run
// beside it; here they stand in as a Tehran feed of two dependent requests and
// a world feed of one. The longest chain is therefore 2 L, and the counter
// "chains" reports the refresh time in units of it: near 1 when everything
// that can run at once does (goal: at most 1.1). "connections" counts those
// the first pass opened, "laterNew" those all later passes opened (goal:
// none, as they are kept).

#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace {

using namespace tirak;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

constexpr int longestChain = 2;

std::string utcText(Date date, const char* format)
{
    const std::time_t time = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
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

void BM_FullRateRefresh(benchmark::State& state)
{
    const std::chrono::milliseconds latency(state.range(0));
    auto clock = std::make_shared<ManualClock>(dateFromSecondsSinceReferenceDate(789739200));

    TestHttpServer server;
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
    server.setLatency(latency);

    const auto session = std::make_shared<HttpTransport>();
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
    options.iranListings = [&](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, server.url("/tehran/archive"), stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        // The live service only for what the archive lacked or had old: a dependent second step.
        if (const auto value = get(http, server.url("/tehran/live"), stop))
            quotes.insert_or_assign("IR-TEDPIX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    options.worldListings = [&](HttpClient& http, std::stop_token stop) {
        ListedQuotes quotes;
        if (const auto value = get(http, server.url("/world"), stop))
            quotes.insert_or_assign("SPX", ListedQuote{*value, clock->now()});
        return quotes;
    };
    options.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };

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
    state.counters["chains"] = seconds / passes / (longestChain * std::chrono::duration<double>(latency).count());
    state.counters["requests"] = static_cast<double>(server.requestCount()) / passes;
    state.counters["rows"] = static_cast<double>(rows);
    // Connections kept from pass to pass: the later passes should open none.
    state.counters["connections"] = static_cast<double>(afterFirstPass);
    state.counters["laterNew"] = static_cast<double>(server.connectionCount() - afterFirstPass);
}
BENCHMARK(BM_FullRateRefresh)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
