#pragma once

// The faces of the price and clock widget kinds as their widgets draw them:
// each face on the widget surface with the options fixed for its kind.

#include "TirakWidgets/faces/clocks/ClockMarketFace.h"
#include "TirakWidgets/faces/prices/PriceSurface.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

namespace tirak::widgets {

enum class PriceFaceKind { single, rows, rotating, market, combined };

FaceResult paintPriceKindFace(PriceFaceKind kind, QPainter& painter, const TirakEntry& entry,
                              const WidgetEnvironment& environment, const SurfacePreferences& preferences);

// The clock widgets: configurable (`legacy` false) or of the legacy set.
FaceResult paintClockKindFace(ClockStyle style, bool legacy, QPainter& painter, const ClockPriceEntry& entry,
                              const WidgetEnvironment& environment, const WidgetWorld& world);

// The device's clock: its locale and the world's zone.
DeviceClockContext deviceClockContext(const WidgetWorld& world, const WidgetEnvironment& environment, bool dark,
                                      bool persian);

} // namespace tirak::widgets
