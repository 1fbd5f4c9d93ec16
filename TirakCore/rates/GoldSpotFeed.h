#pragma once

// The gold spot service's answer to "price/XAU": the world gold ounce in US dollars.

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/MetalRate.h"

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct GoldSpotFeed {
    std::string symbol;   // "XAU"
    Decimal price;        // one troy ounce
    std::string currency; // "USD"
    std::string updatedAt; // ISO 8601

    // The path on the service's host.
    static constexpr std::string_view path = "price/XAU";

    // None unless the keys hold values of their types; a missing or null
    // "currency" is "USD".
    static std::optional<GoldSpotFeed> fromJson(const Json& object);
    static std::optional<GoldSpotFeed> decode(std::string_view bytes);

    // A spot-fed world-ounce rate; none for another symbol or currency, a
    // price not above 0 or an unreadable time.
    std::optional<MetalRate> quote() const;

    bool operator==(const GoldSpotFeed&) const = default;
};

} // namespace tirak
