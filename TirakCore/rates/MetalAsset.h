#pragma once

// The four Iranian gold items priced in toman and the world gold ounce priced
// in US dollars.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace tirak {

class MetalAsset {
public:
    enum Value : std::uint8_t { gold18k, emami, halfCoin, quarterCoin, worldOunce };

    constexpr MetalAsset(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

    // Exact match of the camel-case raw value; instrument ids ("GOLD18K") are none.
    static std::optional<MetalAsset> fromRawValue(std::string_view text);
    static std::span<const MetalAsset> allCases();

    std::string_view rawValue() const;
    std::string_view name(bool isPersian) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, MetalAsset asset);

} // namespace tirak

template <>
struct std::hash<tirak::MetalAsset> {
    std::size_t operator()(tirak::MetalAsset asset) const noexcept { return std::hash<int>{}(static_cast<int>(asset)); }
};
