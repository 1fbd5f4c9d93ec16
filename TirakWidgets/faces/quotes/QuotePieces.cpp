/*
 * Measures and paints the parts of a price quote, from one amount up to whole tiles and row cards.
 * Pieces are measured with the fonts they are painted with, so a container can choose an
 * arrangement first and place its parts afterwards. QuoteTile stacks a header, a change and an
 * AmountStack by height, while MarketQuoteRow leaves its inside to InlineWidgetQuote, which
 * arranges itself by width. Both cards paint their backdrop before any text and return the region
 * that links to the price.
 */
#include "TirakWidgets/faces/quotes/QuotePieces.h"

#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakWidgets/faces/quotes/QuoteMetrics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tirak::widgets {

namespace {

constexpr int semibold = QFont::DemiBold;

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// One line of text in `rect`, shrunk down to `minimumScale` of its size before
// it is elided; returns the width drawn.
double drawFittedLine(QPainter& painter, const QRectF& rect, const QString& text, QFont font, double minimumScale,
                      Qt::Alignment alignment, const QColor& color)
{
    // Text 100 wide in a 90-point rectangle is scaled by 0.9. With a minimum of 0.82 and only 70
    // points it stops at 0.82 and the elision below takes the rest. The test for a positive width
    // prevents a division by zero.
    const double natural = textWidth(font, text);
    if (natural > rect.width() && natural > 0) {
        const double scale = std::max(minimumScale, rect.width() / natural);
        // Rounded down, since rounding up could make the line too wide again. pixelSize() is -1
        // for a font sized in points, so the font passed in must have a pixel size, as those from
        // pixelFont do.
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const double drawn = std::min(metrics.horizontalAdvance(shown), rect.width());
    // drawText aligns the text by itself, but the paper behind it needs the real left edge. In a
    // right-to-left layout visualAlignment swaps left and right unless AlignAbsolute is set.
    const Qt::Alignment side = QStyle::visualAlignment(painter.layoutDirection(), alignment);
    double left = rect.left();
    if (side & Qt::AlignRight)
        left = rect.right() - drawn;
    else if (side & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - drawn) / 2;
    // Has to come before drawText, or it would cover the text.
    paperUnderText(painter, QRectF(left, rect.top(), drawn, rect.height()), color);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, shown, option);
    painter.restore();
    return drawn;
}

// Sizes become whole pixels, at least 1: 10.5 turns into 11. Widths therefore move in steps rather
// than smoothly with the size asked for, which fittingScale has to allow for.
QFont pixelFont(QFont font, double size)
{
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

} // namespace

// Amounts and changes pass false for Persian, so they keep one font in both languages; names
// choose theirs by language.
QFont quoteFont(double size, int weight) { return pixelFont(TirakFonts::font(size, weight, false), size); }

QFont nameFont(double size, int weight, bool persian) { return pixelFont(TirakFonts::font(size, weight, persian), size); }

// ---- Amount ------------------------------------------------------------------

double QuoteAmount::naturalWidth(double scale) const
{
    // Number and unit are measured apart because they differ in size and weight. A main amount of
    // 22 at scale 0.87 is 19.14, drawn at 19 pixels, and its unit 10.9, drawn at 11. The weights
    // must match those in paint, or a scale judged to fit would not.
    const auto runs = amountRuns(text, size * scale, secondary);
    double width = textWidth(quoteFont(runs.numberSize, secondary ? QFont::Medium : QFont::Bold), runs.number);
    if (!runs.unit.isEmpty()) width += textWidth(quoteFont(runs.unitSize, QFont::Medium), runs.unit);
    return width;
}

// Uses the unscaled size, so a shrunk amount keeps its frame and the line below it stays in place.
double QuoteAmount::height() const { return amountLineHeight(size); }

double QuoteAmount::fittingScale(double width) const
{
    // The largest variant that fits wins, so an amount with enough room is not shrunk at all.
    for (const auto& variant : amountVariants)
        if (naturalWidth(variant.scale) <= width) return variant.scale;
    const auto& last = amountVariants.back();
    // Below the last variant's own limit an amount still shrinks (to half its
    // size) rather than lose digits: a cut price is worse than a small one.
    const double smallest = 0.5;
    // Estimates the scale in proportion. If the text is 150 wide at 0.75 and 120 is available, it
    // gives 0.75 * 120 / 150 = 0.6; with 80 available it gives 0.4 and is raised to 0.5, where
    // paint may have to elide.
    const double natural = naturalWidth(last.scale);
    // The estimate can come out too large, as the unit stops shrinking at 9 points while the
    // number goes on. Each step of the loop below takes half a point off the number's size.
    double scale = natural > 0 ? std::max(smallest, last.scale * width / natural) : last.scale;
    // Fonts come in whole pixels: step down until the rounded sizes fit too.
    while (scale > smallest && naturalWidth(scale) > width) scale = std::max(smallest, scale - 0.5 / size);
    return scale;
}

void QuoteAmount::paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const
{
    const double scale = fittingScale(rect.width());
    const auto runs = amountRuns(text, size * scale, secondary);
    const QFont number = quoteFont(runs.numberSize, secondary ? QFont::Medium : QFont::Bold);
    const QFont unit = quoteFont(runs.unitSize, QFont::Medium);
    const QFontMetricsF numberMetrics(number);
    const double frame = height();
    // Centres the number's ascent and descent in the frame. With a frame of 28, an ascent of 20
    // and a descent of 5, 1.5 points stay free above and the baseline lies 21.5 below the top. The
    // unit is drawn on the same baseline, so the smaller text does not float.
    const double baseline = rect.top() + (frame - (numberMetrics.ascent() + numberMetrics.descent())) / 2
        + numberMetrics.ascent();
    // The unit's width is set aside first, so when even the smallest scale is too wide the number
    // is elided and the unit stays whole.
    const double unitWidth = runs.unit.isEmpty() ? 0 : textWidth(unit, runs.unit);
    const QString shownNumber
        = numberMetrics.elidedText(runs.number, Qt::ElideRight, std::max(0.0, rect.width() - unitWidth));
    // Both runs read left to right whatever the face's direction ("≈ 10.2" keeps its sign first).
    QTextOption ltr(Qt::AlignLeft | Qt::AlignAbsolute);
    ltr.setTextDirection(Qt::LeftToRight);
    ltr.setWrapMode(QTextOption::NoWrap);
    const double numberWidth = numberMetrics.horizontalAdvance(shownNumber);
    // The unit's muted ink is the weaker of the two.
    paperUnderText(painter, QRectF(rect.left(), rect.top(), std::min(rect.width(), numberWidth + unitWidth), frame),
                   runs.unit.isEmpty() && !secondary ? style.primary() : style.muted());
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(number);
    painter.setPen(secondary ? style.muted() : style.primary());
    // Left alignment leaves the two spare points behind the text, so they do not move it. The unit
    // starts at the measured width, without them.
    painter.drawText(QRectF(rect.left(), baseline - numberMetrics.ascent(), numberWidth + 2, numberMetrics.height()),
                     shownNumber, ltr);
    if (!runs.unit.isEmpty()) {
        painter.setFont(unit);
        painter.setPen(style.muted());
        const QFontMetricsF unitMetrics(unit);
        painter.drawText(QRectF(rect.left() + numberWidth, baseline - unitMetrics.ascent(), unitWidth + 2,
                                unitMetrics.height()),
                         runs.unit, ltr);
    }
    painter.restore();
}

// ---- Change ------------------------------------------------------------------

QSizeF ChangeLabel::naturalSize() const
{
    // Same font as in paint, because callers place the label by this size.
    const QFontMetricsF metrics(quoteFont(size, semibold));
    return {metrics.horizontalAdvance(value), metrics.height()};
}

void ChangeLabel::paint(QPainter& painter, const QPointF& topLeft) const
{
    paperUnderText(painter, QRectF(topLeft, naturalSize()), color);
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    const QFont font = quoteFont(size, semibold);
    painter.setFont(font);
    painter.setPen(color);
    // Drawing at a point takes the baseline, so the ascent is added to turn the top-left corner
    // into one.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), value);
    painter.restore();
}

// ---- Amount column -------------------------------------------------------------

namespace {

// The message replacing a missing price is a phrase, not a number, so it does not grow with the
// amount: in place of an amount of 22 it is set at 13, while smaller sizes stay as they are.
double unavailableSize(double size) { return std::min(size, 13.0); }

} // namespace

double AmountStack::naturalWidth() const
{
    // This method, height and paint must branch alike, first on availability and then on the
    // secondary line, because containers reserve room from the first two and paint fills it.
    if (!quote->available())
        return textWidth(nameFont(unavailableSize(size), QFont::Medium, quote->persian), unavailableText(quote->persian));
    // The wider of the two lines at full size, before any shrinking.
    double width = QuoteAmount{QString::fromStdString(quote->price.primary), size, false}.naturalWidth();
    if (const auto secondary = quote->shownSecondary())
        width = std::max(width, QuoteAmount{*secondary, secondarySize, true}.naturalWidth());
    return width;
}

double AmountStack::height() const
{
    if (!quote->available()) return QFontMetricsF(nameFont(unavailableSize(size), QFont::Medium, quote->persian)).height();
    // With sizes 22 and 10.5 the lines take 28 and 14 points, 42 together; without a secondary
    // amount it is 28.
    double h = amountLineHeight(size);
    if (quote->shownSecondary()) h += amountLineHeight(secondarySize);
    return h;
}

void AmountStack::paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const
{
    if (!quote->available()) {
        const QFont font = nameFont(unavailableSize(size), QFont::Medium, quote->persian);
        // The absolute left alignment keeps the message where the amount would stand in Persian
        // too. It may shrink to 0.84 of its size before it is elided.
        drawFittedLine(painter, QRectF(rect.left(), rect.top(), rect.width(), QFontMetricsF(font).height()),
                       unavailableText(quote->persian), font, 0.84, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                       style.muted());
        return;
    }
    const QuoteAmount primary{QString::fromStdString(quote->price.primary), size, false};
    primary.paint(painter, QRectF(rect.left(), rect.top(), rect.width(), primary.height()), style);
    if (const auto secondary = quote->shownSecondary()) {
        const QuoteAmount line{*secondary, secondarySize, true};
        // Starts below the first line's full frame, not below its shrunk text, which keeps the
        // total equal to height().
        line.paint(painter, QRectF(rect.left(), rect.top() + primary.height(), rect.width(), line.height()), style);
    }
}

// ---- Artwork -------------------------------------------------------------------

void paintWidgetMarketArtwork(QPainter& painter, const QRectF& square, const MarketInstrument& item,
                              const QuoteStyle& style)
{
    // Outside the accented mode the artwork keeps its own colours and is painted directly.
    if (style.mode != RenderingMode::accented) {
        paintMarketArtwork(painter, square, item, style.dark, TirakImages::shared());
        return;
    }
    // One tint: the artwork's luminance becomes the alpha of the primary colour.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Works in device pixels so that the artwork stays sharp on dense screens. A side that rounds
    // to zero is raised to 1, because a painter cannot work on an empty image.
    const QSize pixels = (square.size() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage art(pixels, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        QPainter inner(&art);
        // The image has no pixel ratio set yet, so the artwork fills it in plain pixel
        // coordinates.
        paintMarketArtwork(inner, QRectF(QPointF(0, 0), QSizeF(pixels)), item, style.dark, TirakImages::shared());
    }
    const QColor tint = style.primary();
    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // The colour is unpremultiplied first, or its transparency would count twice. The
            // weights add up to 1, so opaque white takes the tint's full alpha, opaque black
            // vanishes and half-transparent pure green gets 0.5 * 0.7152, about 0.36 of it.
            const QColor pixel = QColor::fromRgba(qUnpremultiply(in[x]));
            const double alpha = pixel.alphaF() * (0.2126 * pixel.redF() + 0.7152 * pixel.greenF() + 0.0722 * pixel.blueF())
                * tint.alphaF();
            QColor c = tint;
            c.setAlphaF(static_cast<float>(alpha));
            // The image format stores premultiplied colours, so the alpha is multiplied back in.
            // The loops write each pixel, which is why `tinted` is not cleared beforehand.
            out[x] = qPremultiply(c.rgba());
        }
    }
    // Makes the image count in points again: 40 pixels at a ratio of 2 are drawn 20 points wide.
    tinted.setDevicePixelRatio(ratio);
    painter.drawImage(square.topLeft(), tinted);
}

// ---- Inline quote ------------------------------------------------------------------

namespace {

constexpr double rowSpacing = 5;
// The fixed column at the right that holds the artwork above the name when the two do not fit side
// by side.
constexpr double stackedWidth = 37;

double sideNameSize(double artworkSize) { return artworkSize > 24 ? 12 : 10.5; }

// The name with the optional change under it; `width` is that of the wider one, and both are set
// against its right edge.
struct SideBlock {
    QString name;
    std::optional<ChangeLabel> change;
    double width = 0;
};

// Called for measuring and again for painting, so the arrangement is judged by the same fonts and
// texts that are drawn.
SideBlock sideBlock(const InlineWidgetQuote& inline_, const QuoteStyle& style)
{
    SideBlock block;
    block.name = widgetInstrumentName(inline_.quote->item, inline_.quote->persian);
    block.width = textWidth(nameFont(sideNameSize(inline_.artworkSize), semibold, inline_.quote->persian), block.name);
    if (inline_.showsChange && inline_.quote->price.change) {
        block.change = ChangeLabel{QString::fromStdString(*inline_.quote->price.change), style.movement(inline_.quote->price), 10};
        block.width = std::max(block.width, block.change->naturalSize().width());
    }
    return block;
}

} // namespace

InlineWidgetQuote::Arrangement InlineWidgetQuote::arrangement(double width) const
{
    // Measured at full size, so the side-by-side arrangement is taken only when the amount need
    // not shrink.
    const double amount = AmountStack{quote, size, secondarySize}.naturalWidth();
    // An empty style will do here: it only colours the change and has no effect on the width.
    const double side = sideBlock(*this, {}).width;
    // With an amount of 120, a side block of 40 and artwork of 32, side by side needs 120 + 5 + 40
    // + 5 + 32 = 202 points and stacked needs 120 + 5 + 37 = 162. Below that the layout is the
    // same as stacked, but the amount has to shrink.
    if (amount + rowSpacing + side + rowSpacing + artworkSize <= width) return Arrangement::sideBySide;
    if (amount + rowSpacing + stackedWidth <= width) return Arrangement::stacked;
    return Arrangement::stackedShrinking;
}

void InlineWidgetQuote::paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const
{
    const AmountStack amount{quote, size, secondarySize};
    const double amountHeight = amount.height();
    const auto chosen = arrangement(rect.width());
    double nameLeft = rect.right();
    if (chosen == Arrangement::sideBySide) {
        const SideBlock block = sideBlock(*this, style);
        // The row is filled from the right edge inwards: artwork, gap, name block, gap. The amount
        // gets what is left.
        const QRectF art(rect.right() - artworkSize, rect.center().y() - artworkSize / 2, artworkSize, artworkSize);
        paintWidgetMarketArtwork(painter, art, quote->item, style);
        const QFont font = nameFont(sideNameSize(artworkSize), semibold, quote->persian);
        const double nameHeight = QFontMetricsF(font).height();
        // One point separates name and change. A name of 15 and a change of 13 make a block of 29,
        // centred on the row.
        const double blockHeight = nameHeight + (block.change ? 1 + block.change->naturalSize().height() : 0);
        const double right = art.left() - rowSpacing;
        const double top = rect.center().y() - blockHeight / 2;
        // No shrinking is needed, hence the minimum of 1: the block is at least as wide as its
        // name.
        drawFittedLine(painter, QRectF(right - block.width, top, block.width, nameHeight), block.name, font, 1,
                       Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, style.primary());
        if (block.change)
            block.change->paint(painter, QPointF(right - block.change->naturalSize().width(), top + nameHeight + 1));
        nameLeft = right - block.width;
    } else {
        // Larger artwork is cut down to 20 points, which leaves 8.5 on either side of it in the
        // 37-point column.
        const double artSide = std::min(artworkSize, 20.0);
        const QFont font = nameFont(9.5, semibold, quote->persian);
        const double nameHeight = QFontMetricsF(font).height();
        const double blockHeight = artSide + 1 + nameHeight;
        const double left = rect.right() - stackedWidth;
        const double top = rect.center().y() - blockHeight / 2;
        paintWidgetMarketArtwork(painter, QRectF(left + (stackedWidth - artSide) / 2, top, artSide, artSide), quote->item,
                                 style);
        // The column does not widen for a long name, so the name shrinks to 0.82 at most and is
        // then elided.
        drawFittedLine(painter, QRectF(left, top + artSide + 1, stackedWidth, nameHeight),
                       widgetInstrumentName(quote->item, quote->persian), font, 0.82,
                       Qt::AlignHCenter | Qt::AlignVCenter, style.primary());
        nameLeft = left;
    }
    // Held at zero for a rectangle narrower than the column and its gap. Side by side, this is at
    // least the amount's natural width, as arrangement() has checked.
    const double amountWidth = std::max(0.0, nameLeft - rowSpacing - rect.left());
    amount.paint(painter, QRectF(rect.left(), rect.center().y() - amountHeight / 2, amountWidth, amountHeight), style);
}

// ---- Tile and row card ---------------------------------------------------------------

ClickRegion priceRegion(const QRectF& rect, const WidgetQuote& quote)
{
    // Tiles and rows share this, so both link, speak and are identified in the same way, whichever
    // face they stand on.
    ClickRegion region;
    region.rect = rect;
    region.url = priceURL(quote.item);
    region.accessibilityText = quote.spoken();
    region.identifier = QStringLiteral("widget.price.") + QString::fromStdString(quote.item.id());
    return region;
}

ClickRegion QuoteTile::paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const
{
    // Sizes follow the `height` field while places follow `rect`, so the two have to agree.
    const TileMetrics m = tileMetrics(height, standalone);
    const QPainterPath shape = widgetTileShape(rect, m.cornerRadius);
    // A named object, so that it lives until the method returns and spans the painting of all
    // texts below. Its last argument paints the backdrop, which thus lies under everything else.
    const TextsOffArtwork offArtwork(style, shape,
                                     paintPriceBackdrop(painter, shape, quote->item, BackdropLayout::card, style));

    const QRectF content = rect.adjusted(m.horizontalInset, m.verticalInset, -m.horizontalInset, -m.verticalInset);
    // Header: artwork at the left, the short name at the right.
    const double artTop = content.top() + (m.headerHeight - m.artworkSize) / 2;
    // Centred in the header's height: artwork of 20 in a header of 22 starts one point down.
    const QRectF art(content.left(), artTop, m.artworkSize, m.artworkSize);
    paintWidgetMarketArtwork(painter, art, quote->item, style);
    const double nameLeft = art.right() + m.headerSpacing;
    // The name gets what the artwork leaves, never less than zero, and stays at the right in both
    // languages.
    drawFittedLine(painter, QRectF(nameLeft, content.top(), std::max(0.0, content.right() - nameLeft), m.headerHeight),
                   widgetInstrumentName(quote->item, quote->persian), nameFont(m.nameSize, semibold, quote->persian), 0.82,
                   Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, style.primary());

    // The amounts stand at the bottom, the change (large tiles) above them.
    const AmountStack amounts{quote, m.amountSize, m.secondarySize};
    // Placed upwards from the bottom edge, so the amounts keep their place whether or not there is
    // a change.
    double bottom = content.bottom() - amounts.height();
    amounts.paint(painter, QRectF(content.left(), bottom, content.width(), amounts.height()), style);
    if (m.large && quote->price.change) {
        const ChangeLabel change{QString::fromStdString(*quote->price.change), style.movement(quote->price), 11};
        bottom -= change.naturalSize().height();
        // The change is left out rather than drawn over the header. With amounts of 42, a label of
        // 13 and a header of 22, a tile of 80 has 66 points inside and the label would start at
        // 11, so it is dropped; a tile of 100 has 86 and it starts at 31.
        if (bottom >= content.top() + m.headerHeight) change.paint(painter, QPointF(content.left(), bottom));
    }
    return priceRegion(rect, *quote);
}

ClickRegion MarketQuoteRow::paint(QPainter& painter, const QRectF& rect, const QuoteStyle& style) const
{
    const QPainterPath shape = widgetTileShape(rect, 9);
    // Lives until the method returns, so it covers the whole line painted below.
    const TextsOffArtwork offArtwork(style, shape,
                                     paintPriceBackdrop(painter, shape, quote->item, BackdropLayout::row, style));
    const InlineWidgetQuote line{quote, 32, 32, 13, true};
    line.paint(painter, rect.adjusted(13, 5, -13, -5), style);
    // The region is the full card, not the inset line, so its margins can be clicked too.
    return priceRegion(rect, *quote);
}

} // namespace tirak::widgets
