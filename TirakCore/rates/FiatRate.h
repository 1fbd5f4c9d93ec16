#pragma once

// The toman price of one currency as one source gave it.

#include "TirakCore/market/PriceMovement.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatCurrency.h"
#include "TirakCore/rates/LocalRateSource.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct FiatRate {
    FiatCurrency currency;
    Decimal toman;                        // price of one unit in toman
    Date asOf;                            // when quoted; only its day counts without hasQuoteTime
    std::optional<Decimal> changePercent{}; // 1.5 means +1.5 %
    bool hasQuoteTime = false;            // the source gave a time of day, not only a day
    bool cachedOnly = false;              // carried over: the latest fetch did not renew it
    std::optional<LocalRateSource> localSource{}; // none for the Nerkhsanj live board
    std::optional<bool> sourceDelayed{};    // none counts as false
    std::optional<bool> publicationTime{};  // asOf is when the source published its document
    std::optional<std::string> venue{};     // trading venue of the price, if the source named one

    FiatCurrency id() const { return currency; }

    // The source that decides expiry and links: Nerkhsanj when none is recorded.
    LocalRateSource source() const;
    // The venue, else the source's raw value; rows of equal keys are of one venue.
    std::string venueKey() const;
    std::string_view sourceName() const;
    std::string_view sourceName(bool isPersian) const;
    std::optional<std::string> sourceURL() const;

    // NerkhAra quotes hold for 720 s, every other source's for 360 s.
    Date expiresAt() const;
    // Stale when date-only, carried over, delayed, dated more than 30 s ahead
    // of `at`, or past its expiry.
    bool isStale(Date at) const;

    PriceMovement movement() const;
    AdaptiveColor movementColor() const;
    std::string asOfText(bool isPersian) const;
    std::string tomanText(bool isPersian) const;
    std::optional<std::string> changeText(bool isPersian) const;

    // An object keyed by the field names; absent optionals leave their key out.
    Json toJson() const;
    // None when a required key is missing, a value has the wrong type, or a
    // currency or source text is outside its vocabulary.
    static std::optional<FiatRate> fromJson(const Json& object);

    bool operator==(const FiatRate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FiatRate& rate);

namespace detail {
// The venue when named, else the raw value of the source (Nerkhsanj when none).
std::string rateVenueKey(const std::optional<std::string>& venue, std::optional<LocalRateSource> localSource);
} // namespace detail

} // namespace tirak
