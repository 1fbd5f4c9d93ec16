/*
 * Converts alert thresholds to and from plain numbers and JSON, letting through only the listed
 * cases.
 */
#include "TirakCore/market/MarketAlertThreshold.h"

#include <array>
#include <ostream>

namespace tirak {

namespace {

constexpr std::array<MarketAlertThreshold, 3> cases{MarketAlertThreshold::one, MarketAlertThreshold::two,
                                                    MarketAlertThreshold::five};

} // namespace

std::optional<MarketAlertThreshold> MarketAlertThreshold::fromRawValue(std::int64_t value)
{
    // Compares instead of casting, because a cast would turn 3 into a Value that has no
    // enumerator.
    for (const MarketAlertThreshold threshold : cases)
        if (threshold.rawValue() == value) return threshold;
    return std::nullopt;
}

std::span<const MarketAlertThreshold> MarketAlertThreshold::allCases() { return cases; }

Json MarketAlertThreshold::toJson() const { return jsonNumber(rawValue()); }

std::optional<MarketAlertThreshold> MarketAlertThreshold::fromJson(const Json& value)
{
    const auto number = int64Value(value);
    // Two filters apply: the JSON must read as a 64-bit integer, and that integer must be a case.
    return number ? fromRawValue(*number) : std::nullopt;
}

std::ostream& operator<<(std::ostream& out, MarketAlertThreshold threshold) { return out << threshold.rawValue(); }

} // namespace tirak
