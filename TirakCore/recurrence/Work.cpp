#include "TirakCore/recurrence/Work.h"

namespace tirak::recurrence {

bool Charge::add(std::int64_t units)
{
    if (spent_) return false;
    pending_ += units;
    if (pending_ < lump * unitsPerStep) return true;
    const std::int64_t steps = pending_ / unitsPerStep;
    pending_ %= unitsPerStep;
    spent_ = !take_(steps);
    return !spent_;
}

} // namespace tirak::recurrence
