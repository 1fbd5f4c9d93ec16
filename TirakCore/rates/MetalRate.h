#pragma once

// The price of one metal asset: toman per gram or coin for the four Iranian
// gold items, US dollars per troy ounce for the world ounce.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/market/PriceMovement.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/LocalRateSource.h"
#include "TirakCore/rates/MetalAsset.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct MetalRate {
    MetalAsset asset;
    Decimal amount; // its unit depends on the asset: read it through usd() or toman()
    Date asOf;      // the quote time, a publication time, or the start of a board's day
    bool hasQuoteTime = false;
    std::optional<Decimal> changePercent{};
    bool cachedOnly = false; // carried over: the last merge did not renew it
    // Set only by the merge, on the world ounce: the dollar its toman estimate uses.
    std::optional<FiatRate> conversion{};
    // Set only on a world-ounce price from the gold spot service (and the sample).
    std::optional<bool> spotFeed{};
    std::optional<LocalRateSource> localSource{}; // none for the Nerkhsanj board and the spot service
    std::optional<bool> sourceDelayed{};
    std::optional<bool> publicationTime{};

    MetalAsset id() const { return asset; }

    std::optional<Decimal> usd() const;   // the world ounce only
    std::optional<Decimal> toman() const; // the four toman assets only
    std::optional<Decimal> estimatedToman() const;
    bool usesSpotTimestamp() const { return spotFeed.value_or(false); }

    // NerkhAra prices hold for 720 s, any other for 360 s.
    Date expiresAt() const;
    std::optional<Date> conversionExpiresAt() const;
    // A toman estimate is as old as the older of its two prices.
    std::optional<Date> effectiveTomanAsOf() const;

    bool isStale(Date at) const;
    bool isTomanEstimateStale(Date at) const;

    PriceMovement movement() const;
    AdaptiveColor movementColor() const;

    std::string primaryText(bool isPersian) const;
    std::optional<std::string> tomanEstimateText(bool isPersian) const;
    std::optional<std::string> tomanEstimateAsOfText(bool isPersian) const;
    std::string asOfText(bool isPersian) const;
    std::optional<std::string> changeText(bool isPersian) const;

    // Keys equal the field names; an absent optional leaves its key out.
    Json toJson() const;
    // None on a missing required key, a wrong type or a text outside its vocabulary.
    static std::optional<MetalRate> fromJson(const Json& object);

    bool operator==(const MetalRate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MetalRate& rate);

} // namespace tirak
