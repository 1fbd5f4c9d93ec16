#include "TirakCore/market/PriceMovement.h"

#include <array>
#include <ostream>

namespace tirak {

namespace {
constexpr std::array<std::string_view, 4> movementNames{"rise", "fall", "flat", "unknown"};
} // namespace

std::optional<PriceMovement> PriceMovement::fromRawValue(std::string_view text)
{
    for (std::size_t i = 0; i < movementNames.size(); ++i)
        if (movementNames[i] == text) return PriceMovement(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view PriceMovement::rawValue() const { return movementNames[value_]; }

std::ostream& operator<<(std::ostream& out, PriceMovement movement) { return out << movement.rawValue(); }

} // namespace tirak
