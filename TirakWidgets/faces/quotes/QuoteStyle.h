#pragma once

// What the quote pieces read of the widget they are drawn in (the face
// context of the surface) and the chrome they stand on, for pieces painted
// straight onto a QPainter.

#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakWidgets/faces/chrome/FaceContext.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace tirak::widgets {

struct QuoteStyle {
    bool dark = false;
    bool persian = false;
    RenderingMode mode = RenderingMode::fullColor;
    bool showsBackground = true;
    bool artworkEnabled = true;

    static QuoteStyle of(const face::FaceContext& context);
    face::FaceContext context(WidgetFamily family = WidgetFamily::systemSmall) const;

    QColor primary() const;
    QColor muted() const; // the widgets' muted ink
    // The price's move colour; the secondary text colour when it has none.
    QColor movement(const MarketPriceDisplay& price) const;
};

// The translucent plate behind tiles and cards, filling `shape`.
void paintCardPlate(QPainter& painter, const QPainterPath& shape, const QuoteStyle& style);
// The chrome's price backdrop (plate, except for the face layout, and the
// instrument's faded photograph) clipped to `shape`; what it painted there,
// from the shape's top left corner.
QImage paintPriceBackdrop(QPainter& painter, const QPainterPath& shape, const MarketInstrument& item,
                          BackdropLayout layout, const QuoteStyle& style);

// While one lives (on the painting thread), the quote pieces give a text the
// card's paper first wherever what is already painted behind it (a code, a
// coin or a chart line of the picture) would leave that text under 4.5:1.
// Only in full colour, and within `shape`.
class TextsOffArtwork {
public:
    // `backdrop`: what paintPriceBackdrop painted into `shape`'s bounds.
    TextsOffArtwork(const QuoteStyle& style, const QPainterPath& shape, QImage backdrop);
    ~TextsOffArtwork();
    TextsOffArtwork(const TextsOffArtwork&) = delete;
    TextsOffArtwork& operator=(const TextsOffArtwork&) = delete;

private:
    const TextsOffArtwork* previous_;
    const QuoteStyle& style_;
    QPainterPath shape_;
    QImage backdrop_;
    friend void paperUnderText(QPainter&, const QRectF&, const QColor&);
};
// Paper under `area` (painter coordinates) when a guard lives and `ink`
// would not read on what the painter's image holds there.
void paperUnderText(QPainter& painter, const QRectF& area, const QColor& ink);

// A rounded rectangle with corners of `radius`.
QPainterPath widgetTileShape(const QRectF& rect, double radius);

} // namespace tirak::widgets
