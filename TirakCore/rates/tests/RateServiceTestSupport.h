#pragma once

// A loopback stand-in for the rate sources and the pieces the rate service
// tests share: documents dated at any moment, the source paths, and listing
// feeds that count their calls.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace tirak::ratetest {

inline constexpr const char* nerkhAraPath = "/nerkhara/rates.json";
inline constexpr const char* boardPath = "/nerkhsanj/data/live.json";
inline constexpr const char* spotPath = "/spot/price/XAU";
inline constexpr const char* tablePath = "/mirror1/v1/currencies/usd.min.json";
inline constexpr const char* mirrorPath = "/mirror2/v1/currencies/usd.min.json";

inline FiatRateService::Hosts hostsOf(const testing::TestHttpServer& server)
{
    return {server.url("/nerkhara"), server.url("/nerkhsanj"), server.url("/spot"), server.url("/mirror1"),
            server.url("/mirror2")};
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

inline std::string isoText(Date date) { return utcText(date, "%Y-%m-%dT%H:%M:%SZ"); }

// A NerkhAra document quoted at `at`: the dollar (with the site's reference
// unless delayed) and the given currencies as {code, price}.
inline std::string nerkhAraDocument(Date at, const char* dollar, const std::vector<std::pair<std::string, std::string>>& fiat,
                                    bool dollarDelayed = false)
{
    std::string rows;
    for (const auto& [code, price] : fiat) {
        if (!rows.empty()) rows += ",";
        rows += R"({"code":")" + code + R"(","price":)" + price + R"(,"vs":"IRT","timestamp_utc":")" + isoText(at) + R"("})";
    }
    return R"({"generated_utc":")" + isoText(at) + R"(","stale":false,"usd":{"price":)" + dollar
           + R"(,"vs":"IRT","stale":)" + (dollarDelayed ? "true" : "false") + R"(,"timestamp_utc":")" + isoText(at)
           + R"("},"fiat":[)" + rows
           + R"(],"gold":[{"symbol":"GOLD18K_G","price":8200000,"vs":"IRT","timestamp_utc":")" + isoText(at) + R"("}]})";
}

// A Nerkhsanj board at the Tehran minute of `at` with the dollar and the euro.
inline std::string boardDocument(Date at, const char* dollar, const char* euro = "122500")
{
    const CivilDay day = CivilDay::from(at, TimeZoneID{"Asia/Tehran"});
    // Tehran has kept +03:30 all year since 2022.
    const std::string time = utcText(at + std::chrono::minutes(210), "%H:%M");
    return R"({"date":")" + std::to_string(day.year()) + "/" + std::to_string(day.month()) + "/"
           + std::to_string(day.day()) + R"(","time":")" + time + R"(","rates":{"dollar":)" + dollar + R"(,"euro":)"
           + euro + R"(,"gold":8150000},"usd":{"ounce":4100}})";
}

inline std::string spotDocument(Date at, const char* price = "4125.3")
{
    return R"({"symbol":"XAU","price":)" + std::string(price) + R"(,"currency":"USD","updatedAt":")" + isoText(at) + R"("})";
}

// The per-dollar table of the UTC day `daysBefore` days before `at`.
inline std::string tableDocument(Date at, int daysBefore = 0, const char* euro = "0.86")
{
    return R"({"date":")" + utcText(at - std::chrono::days(daysBefore), "%Y-%m-%d") + R"(","usd":{"eur":)" + euro
           + R"(,"amd":381.2,"gel":2.69,"azn":1.7,"aed":3.6725,"try":42.85}})";
}

// A listing feed that counts its calls and gives one quote dated by its clock.
struct CountingListings {
    std::atomic<int> calls{0};
    std::string id;
    const char* value;
    std::shared_ptr<Clock> clock;

    FiatRateService::ListingFeed feed()
    {
        return [this](HttpClient&, std::stop_token) {
            ++calls;
            return ListedQuotes{{id, ListedQuote{*Decimal::parse(value), clock->now()}}};
        };
    }
};

} // namespace tirak::ratetest
