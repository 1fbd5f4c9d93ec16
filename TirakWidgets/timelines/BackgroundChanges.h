#pragma once

// When the illustrated widget background changes scene: every 10800 s
// counted from 2001-01-01 00:00:00 UTC.

#include "TirakCore/platform/Clock.h"

#include <vector>

namespace tirak::widgets {

inline constexpr double backgroundSceneInterval = 10800;

// The changes strictly after `after` up to and including `through`, ascending.
std::vector<Date> widgetBackgroundChanges(Date after, Date through);

} // namespace tirak::widgets
