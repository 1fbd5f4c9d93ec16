#pragma once

// Renews the price of one watched instrument on demand: a coin from the
// exchanges (its quotes and tether's), anything else from the rate board once
// its check is a minute old, and the world gold ounce also from the gold spot
// service at most every 30 s. It keeps its last results in memory and writes
// no file of its own; its rate service writes the rate cache as usual.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketHTTP.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tirak {

class LiveTickerFeed {
public:
    // The quotes of one coin and of tether; never throws.
    using TrackingSource =
        std::function<std::vector<MarketQuote>(MarketHTTP& http, CryptoAsset coin, std::stop_token stop)>;

    struct Options {
        std::shared_ptr<Clock> clock = Clock::system();
        TrackingSource quotes; // empty: the light pass over the three exchanges
        // The rate service's options (its clock is the feed's); its hosts, or
        // the configuration's, also give the gold spot service.
        FiatRateService::Options rates{};
        std::chrono::milliseconds spotTimeout{8'000};
    };

    struct Snapshots {
        MarketSnapshot crypto;
        FiatSnapshot fiat;

        bool operator==(const Snapshots&) const = default;
    };

    // The board is renewed once its check is this old.
    static constexpr std::chrono::seconds boardAge{60};
    // Spot requests are at least this far apart.
    static constexpr std::chrono::seconds spotSpacing{30};

    LiveTickerFeed(std::shared_ptr<HttpClient> session, std::optional<std::filesystem::path> fiatCacheURL);
    LiveTickerFeed(std::shared_ptr<HttpClient> session, std::optional<std::filesystem::path> fiatCacheURL,
                   Options options);
    LiveTickerFeed(const LiveTickerFeed&) = delete;
    LiveTickerFeed& operator=(const LiveTickerFeed&) = delete;

    // The two snapshots to show next, the watched price renewed; every failure
    // leaves its snapshot as it was. Overlapping calls may both fetch.
    Snapshots refresh(const MarketInstrument& watched, const MarketSnapshot& crypto, const FiatSnapshot& fiat,
                      std::stop_token stop = {});

private:
    Snapshots refreshCoin(CryptoAsset coin, const MarketSnapshot& crypto, const FiatSnapshot& fiat, std::stop_token stop);
    Snapshots refreshRates(bool ounce, const MarketSnapshot& crypto, const FiatSnapshot& fiat, std::stop_token stop);

    const std::shared_ptr<Clock> clock_;
    const TrackingSource quotes_;
    const std::optional<std::string> goldSpot_;
    const std::chrono::milliseconds spotTimeout_;
    MarketHTTP http_;
    FiatRateService localBoard_;

    std::mutex mutex_;
    std::map<CryptoAsset::Value, MarketSnapshot> lastCrypto_;
    std::optional<Date> lastSpotCheck_; // none: the distant past
    std::optional<FiatSnapshot> lastSpotSnapshot_;
};

} // namespace tirak
