#pragma once

// The pieces every widget price is drawn with. Each lays itself out left to
// right in both languages (amount at the left, name and artwork at the
// right); only texts and typeface follow the quote's language. Sizes are
// points. Pieces that take clicks return their click region.

#include "TirakWidgets/faces/quotes/QuoteStyle.h"
#include "TirakWidgets/faces/quotes/WidgetQuote.h"

#include <QFont>
#include <QRectF>

namespace tirak::widgets {

// The system face of amounts and changes (digits are Latin in both languages).
QFont quoteFont(double size, int weight);
// The application typeface in the quote's language.
QFont nameFont(double size, int weight, bool persian);

// An amount text: the number and its smaller muted unit, between isolate
// marks. Of the sizes tried the first that fits `width` is drawn, the last
// allowed to shrink to 0.8; the text stands at the top-left of `rect`.
struct QuoteAmount {
    QString text;
    double size = 0;
    bool secondary = false;

    double naturalWidth(double scale = 1) const;
    double height() const; // ceil(size × 1.24)
    // The scale drawn within `width`: 1, 0.87, 0.75, then shrinking down to 0.5.
    double fittingScale(double width) const;
    void paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const;
};

// The change text at its natural size, never truncated.
struct ChangeLabel {
    QString value;
    QColor color;
    double size = 0;

    QSizeF naturalSize() const;
    void paint(QPainter& painter, const QPointF& topLeft) const;
};

// The amount column: the primary amount and, below it, the secondary one;
// "Unavailable" in the muted ink when the price has no quote time.
struct AmountStack {
    const WidgetQuote* quote = nullptr;
    double size = 0;
    double secondarySize = 0;

    double naturalWidth() const;
    double height() const;
    // Top-left of `rect`; amounts shrink to its width.
    void paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const;
};

// The instrument's round artwork; in the accented mode one tint of it.
void paintWidgetMarketArtwork(QPainter& painter, const QRectF& square, const MarketInstrument& item,
                              const QuoteStyle& style);

// One quote on one line, adapting to its width: the name beside the artwork,
// else the name stacked under it, else the amount shrinks too.
struct InlineWidgetQuote {
    enum class Arrangement { sideBySide, stacked, stackedShrinking };

    const WidgetQuote* quote = nullptr;
    double size = 0;
    double artworkSize = 0;
    double secondarySize = 0;
    bool showsChange = false;

    Arrangement arrangement(double width) const;
    void paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const;
};

// A tappable tile of one price: header (artwork and short name), the change
// when large, and the amounts, over the price backdrop of its card.
struct QuoteTile {
    const WidgetQuote* quote = nullptr;
    double height = 0;
    bool standalone = false;

    ClickRegion paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const;
};

// A tappable row card: an inline quote with its change over the row backdrop.
struct MarketQuoteRow {
    const WidgetQuote* quote = nullptr;

    ClickRegion paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const;
};

// The click region of a price: its link, spoken text and identifier.
ClickRegion priceRegion(const QRectF& rect, const WidgetQuote& quote);

} // namespace tirak::widgets
