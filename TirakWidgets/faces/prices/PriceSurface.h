#pragma once

// The price and clock faces on the widget surface: the surface draws the
// container background, the brand tab and the widget's insets; the face is
// painted inside the insets and adds its click regions above the surface's.

#include "TirakWidgets/faces/chrome/WidgetSurface.h"
#include "TirakWidgets/faces/quotes/QuoteStyle.h"
#include "TirakWidgets/timelines/FacePreferences.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <functional>

namespace tirak::widgets {

// Paints the face into the rectangle inside the insets and returns its
// regions, the widget's own link first (it is widened to the whole widget).
using SurfaceBody = std::function<std::vector<ClickRegion>(QPainter&, const QRectF&, const QuoteStyle&)>;
FaceResult paintOnPriceSurface(QPainter& painter, const TirakEntry& entry, const WidgetEnvironment& environment,
                               const SurfacePreferences& preferences, const face::SurfaceOptions& options,
                               const SurfaceBody& body);

face::SurfaceInputs surfaceInputs(const TirakEntry& entry, const SurfacePreferences& preferences);

} // namespace tirak::widgets
