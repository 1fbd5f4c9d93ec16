#pragma once

// A one-hour move as the status item shows it: a coin's or a currency's.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/market/HourlyPriceMove.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/HourlyFiatMove.h"

#include <string>
#include <variant>

namespace tirak {

class StatusPriceChange {
public:
    StatusPriceChange(HourlyPriceMove move) : move_(std::move(move)) {} // NOLINT(google-explicit-constructor)
    StatusPriceChange(HourlyFiatMove move) : move_(std::move(move)) {}  // NOLINT(google-explicit-constructor)

    // Signed, in percent.
    Decimal percent() const;
    // A coin's own rule (tether's rise is red); a currency's rise is green.
    AdaptiveColor movementColor() const;
    std::string label(bool persian) const;

    const std::variant<HourlyPriceMove, HourlyFiatMove>& move() const { return move_; }

    bool operator==(const StatusPriceChange&) const = default;

private:
    std::variant<HourlyPriceMove, HourlyFiatMove> move_;
};

} // namespace tirak
