#pragma once

// The direction of a price change.

#include "TirakCore/kit/TirakPalette.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace tirak {

class PriceMovement {
public:
    enum Value : std::uint8_t { rise, fall, flat, unknown };

    constexpr PriceMovement(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }     // NOLINT(google-explicit-constructor)

    static std::optional<PriceMovement> fromRawValue(std::string_view text);
    std::string_view rawValue() const;

    // Rises green and falls red; `inverted` swaps the two (for tether).
    AdaptiveColor color(bool inverted) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, PriceMovement movement);

} // namespace tirak

template <>
struct std::hash<tirak::PriceMovement> {
    std::size_t operator()(tirak::PriceMovement movement) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(movement));
    }
};
