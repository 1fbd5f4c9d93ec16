#pragma once

// The nine configurable widgets in gallery order: their kinds, gallery texts,
// sizes, configuration schemas, providers and faces.

#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <memory>
#include <vector>

namespace tirak::widgets {

std::vector<std::unique_ptr<WidgetKind>> makeCatalogKinds(std::shared_ptr<const WidgetWorld> world,
                                                          std::shared_ptr<PriceRotationStore> rotations);

} // namespace tirak::widgets
