#pragma once

// The Gregorian scale (Julian before 15 October 1582, as ICU has it), answered
// by arithmetic on day numbers; the years of the change are asked of ICU.

#include "TirakCore/recurrence/Scale.h"

#include <memory>

namespace tirak::recurrence {

std::unique_ptr<Scale> makeGregorianScale(int weekStart);

} // namespace tirak::recurrence
