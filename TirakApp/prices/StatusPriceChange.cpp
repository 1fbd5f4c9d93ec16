/*
 * Answers for whichever kind of one-hour move the variant move_ holds, so callers need not tell
 * them apart.
 */
#include "TirakApp/prices/StatusPriceChange.h"

namespace tirak {

namespace {

// Exactly zero counts as a fall.
PriceMovement movementOf(const Decimal& percent)
{
    return percent > Decimal() ? PriceMovement::rise : PriceMovement::fall;
}

} // namespace

Decimal StatusPriceChange::percent() const
{
    return std::visit([](const auto& move) { return move.percent; }, move_);
}

AdaptiveColor StatusPriceChange::movementColor() const
{
    // A coin's asset chooses its own colour; the other kind takes the direction's.
    if (const auto* coin = std::get_if<HourlyPriceMove>(&move_))
        return coin->asset.movementColor(movementOf(coin->percent));
    return movementOf(percent()).color(false);
}

std::string StatusPriceChange::label(bool persian) const
{
    return std::visit([persian](const auto& move) { return move.label(persian); }, move_);
}

} // namespace tirak
