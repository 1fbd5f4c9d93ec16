#pragma once

// One download that fills the portfolio's daily series: the rate site's
// archive of a Solar Hijri year, the daily candles of one coin (Nobitex for
// DAI, Wallex for every other coin), or the world-gold history. Each builds
// its request and turns the answer into series by day.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/portfolio/PortfolioHistory.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct PortfolioHistorySource {
    enum class Kind { archive, candles, worldGold };

    // Base addresses; a source whose host is missing is unavailable and never asked.
    struct Hosts {
        std::optional<std::string> rateSite;    // serves "data/days-<year>.json"
        std::optional<std::string> wallex;      // serves "/v1/udf/history"
        std::optional<std::string> nobitex;     // serves "/market/udf/history"
        std::optional<std::string> goldHistory; // serves "/api/v1/history"

        // "nerkhAraSite", "wallex", "nobitex" and "goldHistory" of the configuration.
        static Hosts fromConfiguration();
    };

    using Series = std::map<std::string, PortfolioHistory::DailySeries>;

    static constexpr std::chrono::milliseconds timeout{16'000};

    Kind kind = Kind::worldGold;
    std::int64_t year = 0;                    // archive only
    CryptoAsset asset = CryptoAsset::btc;     // candles only

    static PortfolioHistorySource archive(std::int64_t year) { return {Kind::archive, year, CryptoAsset::btc}; }
    static PortfolioHistorySource candles(CryptoAsset asset) { return {Kind::candles, 0, asset}; }
    static PortfolioHistorySource worldGold() { return {Kind::worldGold, 0, CryptoAsset::btc}; }

    // The name in `PortfolioHistory::checked`, and for candles and world gold
    // also the series key: "nerkhara-catalog-4-1404", "nobitex-DAI",
    // "wallex-SOL", "xaus".
    std::string key() const;

    // The GET request for the days from `earliest` to `today` (day numbers);
    // none when the source's host is missing.
    std::optional<HttpRequest> request(std::int64_t earliest, std::int64_t today, const Hosts& hosts) const;

    // The answer's prices of the days earliest ≤ day < today; empty when the
    // answer is unusable.
    Series decode(std::string_view body, std::int64_t earliest, std::int64_t today) const;

    // The Solar Hijri year of a day number (its noon read in UTC).
    static std::int64_t solarYear(std::int64_t day);

    bool operator==(const PortfolioHistorySource&) const = default;
    // Archives by year, then candles by coin, then world gold.
    bool operator<(const PortfolioHistorySource& other) const;
};

std::ostream& operator<<(std::ostream& out, const PortfolioHistorySource& source);

} // namespace tirak
