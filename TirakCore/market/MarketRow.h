#pragma once

// One coin of the crypto snapshot: the quote shown for it, its toman
// equivalent and its change against the previous snapshot.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/PriceMovement.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct MarketRow {
    MarketQuote quote;                      // for USDT the average of the exchanges
    std::optional<Decimal> equivalentToman{}; // ask × the same exchange's USDT ask; none for USDT
    std::optional<Date> conversionAsOf{};     // asOf of that USDT quote
    int freshSources = 0;                   // 0 for a row carried over from the previous snapshot
    std::optional<Decimal> changeAmount{};
    std::optional<Decimal> changePercent{};   // 1.5 means +1.5 %
    std::optional<Date> previousAsOf{};       // asOf of the quote compared against

    CryptoAsset id() const { return quote.asset; }
    CryptoAsset asset() const { return quote.asset; }
    MarketExchange exchange() const { return quote.exchange; }
    Date asOf() const { return quote.asOf; }

    std::string primaryText(bool isPersian) const;
    // Carried over, or its quote is not fresh at `now`.
    bool isStale(Date now) const;
    // None for USDT; "≈ …" or the note that no toman equivalent is known.
    std::optional<std::string> tomanText(bool isPersian) const;
    PriceMovement movement() const;
    std::optional<std::string> changeText(bool isPersian) const;
    std::optional<std::string> changeAmountText(bool isPersian) const;
    AdaptiveColor movementColor() const;

    Json toJson() const;
    static std::optional<MarketRow> fromJson(const Json& object);

    bool operator==(const MarketRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MarketRow& row);

} // namespace tirak
