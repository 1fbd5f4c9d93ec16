/*
 * Turns a coin's signed hourly percentage into a direction, a label for either language and a
 * plain stream form; only the label goes through MarketFormat.
 */
#include "TirakCore/market/HourlyPriceMove.h"

#include "TirakCore/market/MarketFormat.h"

#include <ostream>

namespace tirak {

PriceMovement HourlyPriceMove::direction() const
{
    return percent > Decimal(0) ? PriceMovement::rise : PriceMovement::fall;
}

std::string HourlyPriceMove::label(bool persian) const
{
    return std::string(asset.rawValue()) + " " + MarketFormat::percent(percent, persian);
}

std::ostream& operator<<(std::ostream& out, const HourlyPriceMove& move)
{
    return out << move.asset << ' ' << move.percent << '%';
}

} // namespace tirak
