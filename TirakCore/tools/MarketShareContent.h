#pragma once

// What is shared about one instrument's current price, in one language: the
// plain-text caption and the texts the share card draws. The picture itself
// is painted by the views library.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

enum class MarketShareFormat { square, story };

struct MarketShareCanvas {
    int width = 360;
    int height = 360; // points; the picture is three times larger in pixels
};

// Square 360 × 360, story 360 × 640 (9:16).
MarketShareCanvas shareCanvas(MarketShareFormat format);
// Width divided by height: 1 and 0.5625.
double aspectRatio(MarketShareFormat format);

// The instrument's display name on shares and credits: the currency's or
// coin's name, "18K gold", "Full Emami coin" …, a listing's own name.
std::string marketShareName(const MarketInstrument& item, bool persian);

class MarketShareContent {
public:
    // None when the quote has no date or shows the placeholder of a missing price.
    static std::optional<MarketShareContent> make(const MarketInstrument& item, const MarketPriceDisplay& quote,
                                                  bool persian);

    const MarketInstrument& item() const { return item_; }
    const MarketPriceDisplay& quote() const { return quote_; }
    bool persian() const { return persian_; }
    // The quote time, with " · Tehran" when it has a time of day.
    const std::string& timestamp() const { return timestamp_; }

    std::string name() const;
    // ISO code, ticker, carat and "per gram", the symbol and unit of a listing.
    std::vector<std::string> instrumentDetails() const;
    // Why the price may not be current; none when it is.
    std::optional<std::string> status() const;
    // The note shown under the price: never for a listing.
    std::optional<std::string> note() const;
    // The secondary line when it is a toman equivalent ("≈ …").
    std::optional<std::string> equivalent() const;
    // The caption, lines joined by "\n", the website last.
    std::string text() const;

    // The product's website ("website" in the configuration); none when unset
    // or not an http(s) address.
    static std::optional<std::string> website();
    // Its host name, for the card.
    static std::optional<std::string> websiteHost();

    // A Persian amount keeps its digits left to right before a trailing unit.
    static std::string amountText(std::string_view text, bool persian);

private:
    MarketShareContent(MarketInstrument item, MarketPriceDisplay quote, bool persian, std::string timestamp);

    MarketInstrument item_;
    MarketPriceDisplay quote_;
    bool persian_ = false;
    std::string timestamp_;
};

} // namespace tirak
