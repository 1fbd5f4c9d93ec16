#pragma once

// The thresholds a dollar price alert can be set to.

#include "TirakCore/platform/Json.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>

namespace tirak {

class MarketAlertThreshold {
public:
    enum Value : std::uint8_t { one = 1, two = 2, five = 5 };

    constexpr MarketAlertThreshold(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }            // NOLINT(google-explicit-constructor)

    // The case of 1, 2 or 5; none for any other number.
    static std::optional<MarketAlertThreshold> fromRawValue(std::int64_t value);
    static std::span<const MarketAlertThreshold> allCases();

    int rawValue() const { return static_cast<int>(value_); }

    // Coded as the bare number.
    Json toJson() const;
    static std::optional<MarketAlertThreshold> fromJson(const Json& value);

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, MarketAlertThreshold threshold);

} // namespace tirak
