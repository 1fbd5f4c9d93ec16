/*
 * Wraps a face painter in the widget surface and merges the click regions of both. The body runs
 * while the plan is painted, so its regions come back through a shared vector that is read after
 * paintPlan. The result starts with the body's first region, stretched over the widget, then holds
 * the surface's regions and last the rest of the body's.
 */
#include "TirakWidgets/faces/prices/PriceSurface.h"

#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QPainter>

#include <algorithm>

namespace tirak::widgets {

face::SurfaceInputs surfaceInputs(const TirakEntry& entry, const SurfacePreferences& preferences)
{
    face::SurfaceInputs inputs;
    inputs.persian = entry.persian;
    inputs.appearance = entry.appearance;
    inputs.background = entry.background;
    inputs.date = entry.when;
    inputs.theme = preferences.theme;
    inputs.simpleWidgets = preferences.simpleWidgets;
    return inputs;
}

FaceResult paintOnPriceSurface(QPainter& painter, const TirakEntry& entry, const WidgetEnvironment& environment,
                               const SurfacePreferences& preferences, const face::SurfaceOptions& options,
                               const SurfaceBody& body)
{
    const face::WidgetSurface surface(surfaceInputs(entry, preferences), options, environment);
    const QuoteStyle style = QuoteStyle::of(surface.context());
    // Shared because the callback stored in the plan holds its own copy of the pointer: it fills
    // the vector that this function reads later.
    auto inner = std::make_shared<std::vector<ClickRegion>>();
    face::FaceContent content;
    content.body = face::painting(face::PaintItem{{},
                                                  [body, style, inner](QPainter& p, const QRectF& rect) {
                                                      // Keeps pen, font or direction changes made by the
                                                      // body away from whatever is painted next.
                                                      p.save();
                                                      *inner = body(p, rect, style);
                                                      p.restore();
                                                  },
                                                  QStringLiteral("face.body")});
    const face::FacePlan plan = surface.plan(content);
    face::paintPlan(painter, plan);
    FaceResult result;
    result.regions = plan.regions;
    for (auto& region : *inner) result.regions.push_back(std::move(region));
    // A face's first region is the widget's own link: it covers the whole
    // widget, under everything else.
    if (!inner->empty()) {
        // Moving the elements out left `inner` at its old size, so the emptiness test still holds.
        // The body's first region sits right after the plan's: S1 S2 A B becomes A S1 S2 B.
        auto& widget = result.regions[plan.regions.size()];
        widget.rect = QRectF(QPointF(), plan.size);
        if (widget.identifier.isEmpty()) widget.identifier = QStringLiteral("widget.url");
        std::rotate(result.regions.begin(), result.regions.begin() + static_cast<std::ptrdiff_t>(plan.regions.size()),
                    result.regions.begin() + static_cast<std::ptrdiff_t>(plan.regions.size()) + 1);
    }
    return result;
}

} // namespace tirak::widgets
