/*
 * Converts a price direction to and from its text name and picks the colour it is shown in.
 */
#include "TirakCore/market/PriceMovement.h"

#include "TirakCore/market/MarketInk.h"

#include <array>
#include <ostream>

namespace tirak {

namespace {
// Must stay in the order of Value: rawValue indexes this table by the enum's number, and
// fromRawValue casts a position back.
constexpr std::array<std::string_view, 4> movementNames{"rise", "fall", "flat", "unknown"};
} // namespace

std::optional<PriceMovement> PriceMovement::fromRawValue(std::string_view text)
{
    for (std::size_t i = 0; i < movementNames.size(); ++i)
        if (movementNames[i] == text) return PriceMovement(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view PriceMovement::rawValue() const { return movementNames[value_]; }

AdaptiveColor PriceMovement::color(bool inverted) const
{
    // Both flat and unknown leave the switch for the neutral colour, whatever `inverted` says.
    switch (value_) {
    case rise: return inverted ? MarketInk::red : MarketInk::green;
    case fall: return inverted ? MarketInk::green : MarketInk::red;
    case flat:
    case unknown: break;
    }
    return MarketInk::neutral;
}

std::ostream& operator<<(std::ostream& out, PriceMovement movement) { return out << movement.rawValue(); }

} // namespace tirak
