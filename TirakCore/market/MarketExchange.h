#pragma once

// The three Iranian exchanges whose crypto asks are read.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace tirak {

class MarketExchange {
public:
    enum Value : std::uint8_t { nobitex, wallex, tabdeal };

    constexpr MarketExchange(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)

    // Exact match of the lower-case raw value.
    static std::optional<MarketExchange> fromRawValue(std::string_view text);
    static std::span<const MarketExchange> allCases();

    std::string_view rawValue() const;
    std::string_view name(bool isPersian) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, MarketExchange exchange);

} // namespace tirak

template <>
struct std::hash<tirak::MarketExchange> {
    std::size_t operator()(tirak::MarketExchange exchange) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(exchange));
    }
};
