/*
 * Turns a handful of style flags into colours, and paints card chrome straight onto a QPainter.
 * The colour methods rebuild a face context from the flags on each call, so the chrome's own rules
 * decide the inks. Control runs in a fixed order when texts stand on a picture: paintPriceBackdrop
 * draws and returns its image, a TextsOffArtwork guard takes that image, and paperUnderText then
 * tests each text against it. The guard is found through a per-thread pointer, so the text code
 * needs no extra argument.
 */
#include "TirakWidgets/faces/quotes/QuoteStyle.h"

#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QImage>
#include <QPainter>

namespace tirak::widgets {

QuoteStyle QuoteStyle::of(const face::FaceContext& context)
{
    // Values follow the field order of QuoteStyle; swapping two neighbouring bools there would
    // still compile and mix them up.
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

QImage paintPriceBackdrop(QPainter& painter, const QPainterPath& shape, const MarketInstrument& item,
                          BackdropLayout layout, const QuoteStyle& style)
{
    const QRectF bounds = shape.boundingRect();
    face::FacePlan plan;
    plan.size = bounds.size();
    // Laid out from (0, 0), because the layer below has its own origin; only the final drawImage
    // moves it to the shape's place.
    face::layoutInto(plan, face::priceBackdrop(style.context(), item, layout), QRectF(QPointF(), bounds.size()),
                     Qt::LeftToRight);
    // Made on an image of its own, which the texts over it can read.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels: 100 × 60 points at ratio 1.5 make 150 × 90. An empty shape gives a
    // null image, which paperUnderText takes as nothing to test.
    QImage layer((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return layer;
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and those outside the clip are never painted over.
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer is drawn and returned.
        QPainter drawn(&layer);
        drawn.setRenderHint(QPainter::Antialiasing);
        drawn.setClipPath(shape.translated(-bounds.topLeft()));
        face::paintPlan(drawn, plan);
    }
    painter.drawImage(bounds.topLeft(), layer);
    return layer;
}

namespace {

thread_local const TextsOffArtwork* activeGuard = nullptr;

} // namespace

// Guards nest like a stack and must die in reverse order of creation, on the same thread. The
// style is kept by reference, so it must outlive the guard.
TextsOffArtwork::TextsOffArtwork(const QuoteStyle& style, const QPainterPath& shape, QImage backdrop)
    : previous_(activeGuard), style_(style), shape_(shape), backdrop_(std::move(backdrop))
{
    activeGuard = this;
}

TextsOffArtwork::~TextsOffArtwork() { activeGuard = previous_; }

void paperUnderText(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const TextsOffArtwork* guard = activeGuard;
    if (!guard || guard->style_.mode != RenderingMode::fullColor || area.isEmpty() || guard->backdrop_.isNull()) return;
    const bool dark = guard->style_.dark;
    // The image starts at the shape's corner: with the shape at (10, 20), a text at (30, 25) is
    // looked up at (20, 5).
    const QRectF onBackdrop = area.translated(-guard->shape_.boundingRect().topLeft());
    if (BackdropScrim::reads(guard->backdrop_, guard->backdrop_.devicePixelRatio(), TirakColors::card(dark), onBackdrop, ink))
        return;
    painter.save();
    painter.setClipPath(guard->shape_, Qt::IntersectClip);
    BackdropScrim::paint(painter, {area}, BackdropScrim::paper(dark));
    painter.restore();
}

QPainterPath widgetTileShape(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace tirak::widgets
