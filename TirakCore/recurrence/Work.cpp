/*
 * Hands over whole steps and keeps the remainder: 1030 units give 64, leaving 6.
 */
#include "TirakCore/recurrence/Work.h"

namespace tirak::recurrence {

bool Charge::handOver()
{
    if (spent_) return false;
    const std::int64_t steps = pending_ / unitsPerStep;
    pending_ %= unitsPerStep;
    spent_ = !take_(steps);
    return !spent_;
}

} // namespace tirak::recurrence
