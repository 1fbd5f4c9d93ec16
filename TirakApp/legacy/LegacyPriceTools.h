#pragma once

// The logic of the legacy price detail that is not drawing: the calculator
// between one instrument and toman, and the quote-time line of the card.

#include "TirakCore/market/MarketConversionRate.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <optional>
#include <string>
#include <utility>

namespace tirak {

struct LegacyPriceCalculator {
    MarketInstrument item;
    bool fa = false;
    bool fromToman = false;
    bool perGram = false;
    std::string amountText = "1";

    bool isWorldOunce() const { return item == MarketInstrument::metal(MetalAsset::worldOunce); }
    // What one unit is counted in: "troy oz" for the world ounce unless per gram.
    std::string unitLabel() const;
    std::string tomanLabel() const { return fa ? "تومان" : "toman"; }
    std::string placeholder() const { return fromToman ? tomanLabel() : unitLabel(); }
    std::string directionTitle() const;

    std::optional<MarketConversionRate> rate(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at) const;
    // None for an input that is no nonnegative number, and without a rate above zero.
    // Quotients are rounded as the market calculator rounds them.
    std::optional<std::string> result(const std::optional<MarketConversionRate>& rate) const;
    // The result as a line of the sheet's language reads it: in Persian the
    // number isolated left to right and its unit after it in reading order.
    std::optional<std::string> shownResult(const std::optional<MarketConversionRate>& rate) const;

private:
    // The number and its unit, apart; no unit where the number's text names it.
    std::optional<std::pair<std::string, std::string>> resultParts(const std::optional<MarketConversionRate>& rate) const;
};

// The time of the quote on the card: hour and minute for a quote of today,
// month, day, hour and minute for one of another day, month and day for a
// quote without a time of day. Crypto in the user's zone, the rest in Tehran;
// the Persian calendar in Persian.
std::string legacyQuoteTime(const MarketInstrument& item, const MarketPriceDisplay& quote, Date now, bool fa,
                            const std::string& userZone);

} // namespace tirak
