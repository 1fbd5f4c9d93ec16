#pragma once

// The faded photograph behind a price card. The colour treatment, the
// opacity and the two fading masks are per-pixel work: it is done once per
// photograph, pixel size, layout, mode and appearance, and kept in memory and
// on disk (TirakImages::made), so a repaint or a later start only draws a
// finished image.

#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <mutex>
#include <optional>

class QPainter;

namespace tirak {

class TirakImages;

struct BackdropOptions {
    BackdropLayout layout = BackdropLayout::card;
    bool monochrome = false;
    bool forWidget = false;
    bool dark = false;
    bool simplePriceCards = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;
    // Rounded corners (logical pixels) the layer is cut to, as a card clips it; 0 for none.
    qreal cornerRadius = 0;
};

class PriceBackdrops {
public:
    explicit PriceBackdrops(TirakImages& images);
    static PriceBackdrops& shared();

    // The full-size photograph of a card (tether: the dollar photograph tinted green).
    std::optional<QImage> widgetBackgroundImage(const MarketInstrument& item);
    // The 384-pixel photograph of a card.
    std::optional<QImage> cardThumbnail(const MarketInstrument& item);
    // The photograph of a card decoded just large enough to fill `pixels`
    // (at most its full size), tinted like the full one, and not kept: its
    // finished layer is what stays.
    std::optional<QImage> photograph(const MarketInstrument& item, QSize pixels);

    // Paints the backdrop into `rect` (left to right whatever the direction);
    // false when there is nothing to draw.
    bool paint(QPainter& painter, const QRectF& rect, const MarketInstrument& item, const BackdropOptions& options);

    // The finished layer at a pixel size (corners cut at `ratio` device pixels
    // a logical one); none when nothing is drawn.
    std::optional<QImage> processed(const MarketInstrument& item, QSize pixels, const BackdropOptions& options,
                                    qreal ratio = 1);

    // The green tether versions, made once each; none without "market-usd".
    std::optional<QImage> tetherEngraving();
    std::optional<QImage> compactTether();

    // The per-pixel passes, for tests and the benchmark.
    static QImage recolorTether(const QImage& source);
    static QImage finish(const QImage& picture, QSize pixels, const BackdropOptions& options, const QColor& ink);

private:
    TirakImages& images_;
    std::once_flag engravingOnce_, compactOnce_;
    std::optional<QImage> engraving_, compact_;
};

} // namespace tirak
