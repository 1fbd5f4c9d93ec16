#pragma once

// The value of all holdings at one moment in both currencies of valuation.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"

#include <optional>

namespace tirak {

struct PortfolioPoint {
    Date date;
    // None when at least one holding has no value in that currency.
    std::optional<Decimal> usd{};
    std::optional<Decimal> toman{};

    bool operator==(const PortfolioPoint&) const = default;
};

} // namespace tirak
