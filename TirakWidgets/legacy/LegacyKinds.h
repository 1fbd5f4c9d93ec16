#pragma once

// The legacy widget set in gallery order: seven unconfigurable widgets over
// one provider and one face, and the two clock widgets. Offered by the
// plug-in instead of the configurable set in the compatibility mode.

#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <memory>
#include <vector>

namespace tirak::widgets {

std::vector<std::unique_ptr<WidgetKind>> makeLegacyKinds(std::shared_ptr<const WidgetWorld> world,
                                                         std::shared_ptr<PriceRotationStore> rotations);

} // namespace tirak::widgets
