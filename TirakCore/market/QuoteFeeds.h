#pragma once

// Asks of the offered coins from the three exchanges, through one MarketHTTP.
// Nothing here fails its caller: a failed request, status or decoding only
// leaves out the quotes it concerns.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketHTTP.h"
#include "TirakCore/market/MarketQuote.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tirak {

class QuoteFeeds {
public:
    // Base addresses; an exchange without one is unavailable and asked nothing.
    struct Hosts {
        std::optional<std::string> nobitex;
        std::optional<std::string> wallex;
        std::optional<std::string> tabdeal;

        // "nobitex", "wallex" and "tabdeal" of the process configuration.
        static Hosts fromConfiguration();
    };

    struct Timing {
        std::chrono::milliseconds requestTimeout{8'000};
        // The Tabdeal depth requests of a pass end by these, counted from the pass's start.
        std::chrono::milliseconds regularDeadline{12'000};
        std::chrono::milliseconds liveDeadline{8'000};
        std::size_t depthRequestsInFlight = 4;
    };

    // Live-pass answers that change slowly (market status, exchange information) are reused this long.
    static constexpr std::chrono::seconds liveCacheLifetime{60};

    QuoteFeeds(MarketHTTP& http, Hosts hosts);
    QuoteFeeds(MarketHTTP& http, Hosts hosts, Timing timing);

    // The regular pass over the offered coins: the Nobitex quotes, then the
    // Wallex quotes, then the Tabdeal quotes. At most seven requests in flight.
    std::vector<MarketQuote> fetch(std::stop_token stop = {}) const;

    // A light pass for one offered coin and tether (tether alone for tether);
    // empty without a request for a coin outside the catalogue.
    std::vector<MarketQuote> fetch(CryptoAsset tracking, std::stop_token stop = {}) const;

private:
    std::vector<MarketQuote> nobitexQuotes(std::stop_token stop) const;
    std::vector<MarketQuote> wallexQuotes(std::stop_token stop) const;
    std::optional<MarketQuote> wallexBook(CryptoAsset asset, std::stop_token stop) const;
    std::optional<MarketQuote> nobitexBook(CryptoAsset asset, std::stop_token stop) const;
    std::vector<MarketQuote> tabdealQuotes(std::span<const CryptoAsset> coins, bool live, std::stop_token stop) const;

    MarketHTTP& http_;
    Hosts hosts_;
    Timing timing_;
};

} // namespace tirak
