#pragma once

// One self-contained refresh of both price caches, away from the programs'
// own price models: its own session and its own crypto and rate services over
// the cache files it is given, intermediate results for the caller while the
// slower parts still run, and the time the next such refresh is due.

#include "TirakCore/market/MarketService.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tirak::BackgroundPriceRefresh {

// The spacing of background refreshes.
inline constexpr std::chrono::seconds interval{900};

// 900 s after the older of the two check times (and never after now + 900 s);
// now when either is missing or that time has passed.
Date nextRequest(const std::optional<Date>& afterCrypto, const std::optional<Date>& fiat, Date now);

// What the session and services of one refresh are made of.
struct Configuration {
    std::shared_ptr<HttpClient> transport = HttpClient::shared();
    MarketService::Options crypto{};
    FiatRateService::Options fiat{};
};

struct Result {
    MarketSnapshot crypto;
    FiatSnapshot fiat;

    bool operator==(const Result&) const = default;
};

using PricesCallback = std::function<void(const MarketSnapshot& crypto, const FiatSnapshot& board)>;
using FiatCallback = std::function<void(const FiatSnapshot& board)>;

// Refreshes both caches (none: that service works in memory only), neither
// forced. With a callback, the rate board is handed over as soon as its part
// ends: `onFiat` first, then `onPrices` once the crypto refresh is done too.
// Stopping `stop` cancels both refreshes and every outstanding request, skips
// the callbacks not yet made and gives none; so does a stop before the call,
// which then creates nothing.
std::optional<Result> fetch(const std::optional<std::filesystem::path>& cryptoURL,
                            const std::optional<std::filesystem::path>& fiatURL, const Configuration& configuration,
                            const PricesCallback& onPrices = {}, const FiatCallback& onFiat = {},
                            std::stop_token stop = {});

} // namespace tirak::BackgroundPriceRefresh
