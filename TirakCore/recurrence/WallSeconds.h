#pragma once

// Wall times as seconds since 1970 on a series' own clock, their dates named
// as ICU's calendar names them.

#include "TirakCore/recurrence/DayNumbers.h"

#include <libical/ical.h>

#include <functional>

namespace tirak::recurrence {

using WallSeconds = std::int64_t;

WallSeconds wallSecondsOf(const icaltimetype& wall);
icaltimetype wallOf(WallSeconds seconds);
bool exists(const icaltimetype& date);

// Given each time a walk finds with how often libical gives it; false stops the walk.
using Each = std::function<bool(WallSeconds time, int times)>;

} // namespace tirak::recurrence
