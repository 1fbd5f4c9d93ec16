#pragma once

// A coin's move over the last hour, as the status item shows it.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/PriceMovement.h"
#include "TirakCore/platform/Decimal.h"

#include <iosfwd>
#include <string>

namespace tirak {

struct HourlyPriceMove {
    CryptoAsset asset = CryptoAsset::btc;
    Decimal percent; // 1.5 means +1.5 %

    // Rise above 0, fall otherwise (a reported move is never 0).
    PriceMovement direction() const;
    // "BTC ↑ 1.5%"
    std::string label(bool persian) const;

    bool operator==(const HourlyPriceMove&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HourlyPriceMove& move);

} // namespace tirak
