#pragma once

// One price of a price history. Values are doubles because they are only drawn;
// every price that is valued, stored or converted stays a Decimal.

#include "TirakCore/platform/Clock.h"

namespace tirak {

struct MarketHistoryPoint {
    Date date;
    double value = 0;

    bool operator==(const MarketHistoryPoint&) const = default;
};

} // namespace tirak
