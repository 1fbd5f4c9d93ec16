#pragma once

// One ask of one coin on one exchange.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketExchange.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct MarketQuote {
    CryptoAsset asset = CryptoAsset::btc;
    MarketExchange exchange = MarketExchange::nobitex;
    Decimal ask;       // the lowest ask: toman for USDT, USDT for every other coin
    Date asOf;         // the time the ask refers to
    bool hasExchangeTime = false; // the exchange itself stated asOf

    // A quote counts from 15 s ahead of now (clocks disagree a little) to 360 s behind.
    static constexpr std::chrono::seconds earliestAhead{15};

    // Ask above 0 and now − asOf within −15 … 360 s, both ends included.
    bool isFresh(Date now) const;
    std::string primaryText(bool isPersian) const;

    Json toJson() const;
    // None on a missing key, a wrong type, or a ticker or exchange outside its vocabulary.
    static std::optional<MarketQuote> fromJson(const Json& object);

    bool operator==(const MarketQuote&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MarketQuote& quote);

} // namespace tirak
