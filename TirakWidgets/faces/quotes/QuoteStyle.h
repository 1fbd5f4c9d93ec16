#pragma once

// What the quote pieces read of the widget they are drawn in (the face
// context of the surface) and the chrome they stand on, for pieces painted
// straight onto a QPainter.

#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakWidgets/faces/chrome/FaceContext.h"

#include <QColor>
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
// instrument's faded photograph) clipped to `shape`.
void paintPriceBackdrop(QPainter& painter, const QPainterPath& shape, const MarketInstrument& item,
                        BackdropLayout layout, const QuoteStyle& style);

// A rounded rectangle with corners of `radius`.
QPainterPath widgetTileShape(const QRectF& rect, double radius);

} // namespace tirak::widgets
