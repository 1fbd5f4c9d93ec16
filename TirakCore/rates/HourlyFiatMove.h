#pragma once

// A currency whose price moved more than 1 % in about an hour.

#include "TirakCore/market/PriceMovement.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/FiatCurrency.h"

#include <string>

namespace tirak {

struct HourlyFiatMove {
    FiatCurrency currency;
    Decimal percent; // never 0

    PriceMovement direction() const;
    // "EUR ↑ 1.25%": the code stays in Latin letters in Persian too.
    std::string label(bool persian) const;

    bool operator==(const HourlyFiatMove&) const = default;
};

} // namespace tirak
