/*
 * Gives a currency move its direction and label; a percent of 0 would read as a fall, so callers
 * must keep it out.
 */
#include "TirakCore/rates/HourlyFiatMove.h"

#include "TirakCore/market/MarketFormat.h"

namespace tirak {

PriceMovement HourlyFiatMove::direction() const
{
    return percent > Decimal(0) ? PriceMovement::rise : PriceMovement::fall;
}

std::string HourlyFiatMove::label(bool persian) const
{
    return std::string(currency.rawValue()) + " " + MarketFormat::percent(percent, persian);
}

} // namespace tirak
