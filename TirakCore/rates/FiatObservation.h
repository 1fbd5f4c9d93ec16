#pragma once

// One remembered price of one currency at one venue, kept for the comparison
// behind the hourly moves.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatCurrency.h"
#include "TirakCore/rates/LocalRateSource.h"

#include <optional>
#include <string>

namespace tirak {

struct FiatObservation {
    FiatCurrency currency;
    Date at; // the asOf of the row it was taken from
    Decimal toman;
    std::optional<LocalRateSource> localSource{};
    std::optional<std::string> venue{}; // the row's venue, not its venue key

    // Built like FiatRate::venueKey.
    std::string venueKey() const;

    Json toJson() const;
    static std::optional<FiatObservation> fromJson(const Json& object);

    bool operator==(const FiatObservation&) const = default;
};

} // namespace tirak
