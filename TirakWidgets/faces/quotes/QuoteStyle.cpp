#include "TirakWidgets/faces/quotes/QuoteStyle.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QPainter>

namespace tirak::widgets {

QuoteStyle QuoteStyle::of(const face::FaceContext& context)
{
    return {context.dark, context.persian, context.rendering, context.showsContainerBackground, context.artworkEnabled};
}

face::FaceContext QuoteStyle::context(WidgetFamily family) const
{
    face::FaceContext context;
    context.family = family;
    context.persian = persian;
    context.dark = dark;
    context.rendering = mode;
    context.artworkEnabled = artworkEnabled;
    context.showsContainerBackground = showsBackground;
    return context;
}

QColor QuoteStyle::primary() const { return context().primary(); }

QColor QuoteStyle::muted() const { return context().widgetMuted(); }

QColor QuoteStyle::movement(const MarketPriceDisplay& price) const
{
    if (mode != RenderingMode::fullColor || !price.movementColor) return context().secondary();
    return TirakColors::resolve(*price.movementColor, dark);
}

void paintCardPlate(QPainter& painter, const QPainterPath& shape, const QuoteStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, style.context().cardPlate());
    painter.restore();
}

void paintPriceBackdrop(QPainter& painter, const QPainterPath& shape, const MarketInstrument& item,
                        BackdropLayout layout, const QuoteStyle& style)
{
    const QRectF bounds = shape.boundingRect();
    face::FacePlan plan;
    plan.size = bounds.size();
    face::layoutInto(plan, face::priceBackdrop(style.context(), item, layout), QRectF(QPointF(), bounds.size()),
                     Qt::LeftToRight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.translate(bounds.topLeft());
    face::paintPlan(painter, plan);
    painter.restore();
}

QPainterPath widgetTileShape(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace tirak::widgets
