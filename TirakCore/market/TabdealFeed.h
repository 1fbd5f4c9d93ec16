#pragma once

// The Tabdeal exchange: paths, symbols and the pure decoding of its answers.
// Tether is quoted in toman ("USDTIRT"), every other coin in tether.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/OrderBook.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirak::TabdealFeed {

// "USDTIRT" for tether, "BTCUSDT" for bitcoin.
std::string symbol(CryptoAsset asset);

// The exchange information of the coins' markets; the "symbols" query item
// holds their symbols as a compact JSON array, percent-encoded.
std::string exchangeInfoPath(std::span<const CryptoAsset> coins);
// The best level of one coin's book.
std::string depthPath(CryptoAsset asset);

struct Market {
    std::string symbol;
    std::string status;
    bool isSpotTradingAllowed = false;

    bool operator==(const Market&) const = default;
};

// None unless the answer is an array of well-formed markets.
std::optional<std::vector<Market>> decodeMarkets(std::string_view bytes);

// The given coins, in their order, whose market is "TRADING" with spot trading allowed.
std::vector<CryptoAsset> tradableCoins(const std::vector<Market>& markets, std::span<const CryptoAsset> coins);

// The quote of a depth answer, taken as sent (tether in toman) and dated `checked`.
std::optional<MarketQuote> quote(CryptoAsset asset, const OrderBook& book, Date checked);

} // namespace tirak::TabdealFeed
