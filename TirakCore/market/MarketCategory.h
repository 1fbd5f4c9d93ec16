#pragma once

// The five price sections, in the order every sectioned price list shows them.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

namespace tirak {

class MarketInstrument;

class MarketCategory {
public:
    enum Value : std::uint8_t { fiat, metals, crypto, iranStocks, worldStocks };

    constexpr MarketCategory(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)

    static std::span<const MarketCategory> allCases();

    std::string_view title(bool isPersian) const;

    // The offered instruments of the section in catalogue order; built once per process.
    const std::vector<MarketInstrument>& instruments() const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, MarketCategory category);

} // namespace tirak

template <>
struct std::hash<tirak::MarketCategory> {
    std::size_t operator()(tirak::MarketCategory category) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(category));
    }
};
