/*
 * Paints a square clock beside up to three price cards and reports the tap regions and the redraw
 * rate that go with the picture. The selection is cut to three, the count decides the plan of
 * rectangles, and the plan is laid out at the origin and then moved to where the face sits. Cards
 * are painted first, the clock after them, and tap regions are collected along the way. The legacy
 * set and the current one share this plan but use different card painters and backdrops. The
 * legacy background fills the whole rectangle, so it has to be painted before the face.
 */
#include "TirakWidgets/faces/clocks/ClockMarketFace.h"

#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakWidgets/faces/clocks/ClockGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <optional>

namespace tirak::widgets {

namespace {

constexpr int semibold = QFont::DemiBold;

// Shrinks the text first and elides only what still does not fit. With a 14 pixel font, a minimum
// of 0.76 and text 100 wide in a space of 80, the factor is 0.8 and the size becomes 11; in a
// space of 50 the factor stops at 0.76, giving 10, and the rest is cut with an ellipsis. The font
// must carry a pixel size, since the scaling reads it. It is taken by value, so the caller's font
// keeps its size.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, QFont font, double minimumScale,
              Qt::Alignment alignment, const QColor& color)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > rect.width() && natural > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * std::max(minimumScale, rect.width() / natural))));
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    // Measured again with the shrunk font: rounding to whole pixels and the minimum scale both
    // make the first measurement useless here.
    painter.drawText(rect, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()), option);
    painter.restore();
}

// AlignAbsolute keeps the text at the right edge even when the text's direction is right to left,
// where a plain AlignRight would be mirrored.
constexpr auto rightAbsolute = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

// One price on its own: artwork and name over the change and the amounts.
void paintSingleCard(QPainter& painter, const QRectF& rect, const WidgetQuote& quote, const QuoteStyle& style,
                     bool legacy)
{
    const QRectF content = rect.adjusted(10, 10, -10, -10);
    const QRectF art(content.left(), content.top(), 28, 28);
    if (legacy)
        paintMarketArtwork(painter, art, quote.item, style.dark, TirakImages::shared());
    else
        paintWidgetMarketArtwork(painter, art, quote.item, style);
    drawLine(painter, QRectF(art.right() + 4, content.top(), std::max(0.0, content.right() - art.right() - 4), 28),
             widgetInstrumentName(quote.item, quote.persian), nameFont(14, semibold, quote.persian), legacy ? 0.76 : 0.82,
             rightAbsolute, style.primary());
    const AmountStack amounts{&quote, 34, 12};
    // The amounts are anchored to the bottom and the artwork to the top, so the space between them
    // is what varies with the card's height.
    const double amountsTop = content.bottom() - amounts.height();
    amounts.paint(painter, QRectF(content.left(), amountsTop, content.width(), amounts.height()), style);
    if (quote.price.change) {
        const ChangeLabel change{QString::fromStdString(*quote.price.change), style.movement(quote.price), 12};
        const double top = amountsTop - change.naturalSize().height();
        // The change is dropped when it would come within 2 of the artwork. A card 134 high has
        // 114 of content, of which the artwork and gap take 30, so the amounts and the change may
        // use 84 together; any more and the change is left out.
        if (top >= art.bottom() + 2) change.paint(painter, QPointF(content.left(), top));
    }
}

// The legacy set's two- and three-price card: amounts at the left, a small
// artwork over the name at the right.
void paintLegacyInline(QPainter& painter, const QRectF& rect, const WidgetQuote& quote, const QuoteStyle& style,
                       int count)
{
    const QRectF content = rect.adjusted(9, 0, -9, 0);
    const double artSide = count == 3 ? 18 : 24;
    const QFont font = nameFont(9, semibold, quote.persian);
    const QString name = widgetInstrumentName(quote.item, quote.persian);
    // The name column is at least as wide as the artwork but never more than half the content, so
    // a long name cannot squeeze out the amounts. The half wins if the two limits conflict.
    const double nameWidth = std::min(std::max(artSide, QFontMetricsF(font).horizontalAdvance(name)), content.width() / 2);
    const double nameHeight = QFontMetricsF(font).height();
    // Artwork, a gap of 1 and the name are centred vertically as one block.
    const double blockTop = content.center().y() - (artSide + 1 + nameHeight) / 2;
    const double blockLeft = content.right() - nameWidth;
    paintMarketArtwork(painter, QRectF(blockLeft + (nameWidth - artSide) / 2, blockTop, artSide, artSide), quote.item,
                       style.dark, TirakImages::shared());
    drawLine(painter, QRectF(blockLeft, blockTop + artSide + 1, nameWidth, nameHeight), name, font, 0.76,
             Qt::AlignHCenter | Qt::AlignVCenter, style.primary());
    const AmountStack amounts{&quote, count == 3 ? 21.0 : 28.0, count == 3 ? 10.0 : 12.0};
    const double height = amounts.height();
    // The amounts get what is left of the name column, less a gap of 5, and are centred on the
    // same middle line as the block. The width is held at zero on a very narrow card.
    amounts.paint(painter, QRectF(content.left(), content.center().y() - height / 2,
                                  std::max(0.0, blockLeft - 5 - content.left()), height),
                  style);
}

} // namespace

std::vector<MarketInstrument> clockPrices(const TirakEntry& entry)
{
    const auto& all = entry.selectedPrices;
    // Taking the smaller of the size and 3 keeps the end iterator valid for short lists; an empty
    // selection gives an empty vector, and the face then shows the clock alone.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 3))};
}

// Works in coordinates that start at zero; the caller moves the result. For 300 by 150 with three
// cards in English and a clock side of 120, the inner area is 284 by 134, the clock spans 8 to
// 128, and the cards start at 136, each 156 wide and (134 - 8) / 3 = 42 high. In Persian the same
// widths swap sides: cards from 8 to 164, clock from 172 to 292.
ClockFacePlan clockFacePlan(QSizeF size, int cards, bool persian)
{
    ClockFacePlan plan;
    plan.compact = size.height() < 150;
    const double side = clock::clockSide(size.width(), size.height(), cards);
    const QRectF inner(8, 8, std::max(0.0, size.width() - 16), std::max(0.0, size.height() - 16));
    const double clockLeft = persian ? inner.right() - side : inner.left();
    plan.clock = QRectF(clockLeft, inner.center().y() - side / 2, side, side);
    // Leaves before the division by the number of cards below.
    if (cards <= 0) return plan;
    const double columnWidth = std::max(0.0, inner.width() - side - 8);
    const double columnLeft = persian ? inner.left() : inner.left() + side + 8;
    const double height = std::max(0.0, (inner.height() - 4.0 * (cards - 1)) / cards);
    for (int i = 0; i < cards; ++i)
        plan.cards.emplace_back(columnLeft, inner.top() + i * (height + 4), columnWidth, height);
    return plan;
}

// An illustrated background shows artwork whatever the simple widgets setting says; that setting
// counts only when the background follows the application.
bool backgroundAllowsArtwork(WidgetBackgroundStyle background, bool simpleWidgets)
{
    return background == WidgetBackgroundStyle::illustrated
        || (background == WidgetBackgroundStyle::followApp && !simpleWidgets);
}

void paintLegacyClockBackground(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                const ClockFaceOptions& options, bool dark)
{
    painter.fillRect(rect, dark ? QColor(16, 30, 68) : QColor::fromRgbF(0.91f, 0.92f, 0.89f));
    // The scene needs exactly three prices. With one or two, the legacy cards carry backdrops of
    // their own, painted in paintClockMarketFace.
    if (clockPrices(entry).size() != 3 || !backgroundAllowsArtwork(entry.background, options.simpleWidgets)
        || options.reduceTransparency)
        return;
    const auto scene = themeWidgetImage(options.theme, entry.when, TirakImages::shared());
    if (!scene) return;
    painter.save();
    painter.setOpacity(dark ? 0.46 : 0.42);
    // Intersecting keeps any clip the caller has already set, while holding the scene inside the
    // face.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placedRect(scene->size(), rect, ContentMode::fill), *scene);
    painter.restore();
}

FaceResult paintClockMarketFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                const ClockFaceOptions& options, const QuoteStyle& style,
                                const DeviceClockContext& clockContext)
{
    FaceResult result;
    const auto prices = clockPrices(entry);
    const int n = static_cast<int>(prices.size());
    // The plan holds one rectangle per price, which is what makes indexing both lists with the
    // same i valid below.
    ClockFacePlan plan = clockFacePlan(rect.size(), n, entry.persian);
    plan.clock.translate(rect.topLeft());
    for (auto& card : plan.cards) card.translate(rect.topLeft());

    // Regions are added in a fixed order: the whole face, the cards from top to bottom, then the
    // clock. The tests rely on this order.
    ClickRegion whole;
    whole.rect = rect;
    whole.url = pricesURL();
    result.regions.push_back(whole);

    const bool showsArtwork = backgroundAllowsArtwork(entry.background, options.simpleWidgets);
    for (int i = 0; i < n; ++i) {
        const QRectF card = plan.cards[static_cast<std::size_t>(i)];
        const WidgetQuote quote = WidgetQuote::of(entry, prices[static_cast<std::size_t>(i)]);
        const QPainterPath shape = widgetTileShape(card, 9);
        if (options.legacy) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(shape, QColor(style.primary().red(), style.primary().green(), style.primary().blue(), 15));
            painter.restore();
            // Three cards go without backdrops, as the background scene may already lie behind
            // them.
            if (n <= 2 && showsArtwork)
                paintPriceBackdrop(painter, shape, quote.item, n == 1 ? BackdropLayout::card : BackdropLayout::row,
                                   {style.dark, style.persian, RenderingMode::fullColor, true, true});
            if (n == 1)
                paintSingleCard(painter, card, quote, style, true);
            else
                paintLegacyInline(painter, card, quote, style, n);
        } else {
            // Texts keep off the bright parts of a card's picture, as on the price faces' cards.
            std::optional<TextsOffArtwork> offArtwork;
            // The optional is declared outside the branches so that its object lives until the
            // texts are painted, not just until the backdrop is done. With three cards it stays
            // empty.
            if (n > 2)
                paintCardPlate(painter, shape, style);
            else
                offArtwork.emplace(style, shape,
                                   paintPriceBackdrop(painter, shape, quote.item,
                                                      n == 1 ? BackdropLayout::card : BackdropLayout::row, style));
            if (n == 1) {
                paintSingleCard(painter, card, quote, style, false);
            } else {
                const bool three = n == 3;
                // Three cards use smaller sizes, and smaller again on a compact face: 21 instead
                // of 23 and 9.5 instead of 10. The line points at quote, which lives for this turn
                // of the loop.
                const InlineWidgetQuote line{&quote, three ? (plan.compact ? 21.0 : 23.0) : 28.0, three ? 23.0 : 28.0,
                                             three ? (plan.compact ? 9.5 : 10.0) : 12.0, false};
                line.paint(painter, card.adjusted(9, 0, -9, 0), style);
            }
        }
        result.regions.push_back(priceRegion(card, quote));
    }

    ClickRegion clockRegion;
    clockRegion.rect = plan.clock;
    clockRegion.url = pricesURL();
    clockRegion.identifier = QStringLiteral("widget.clock");
    if (options.style == ClockStyle::analog) {
        // The mark takes the twelve's place on the rim, clear of the hands; its
        // ticks are left out. The date takes the six's.
        paintAnalogDeviceClock(painter, plan.clock, options.clockDate, entry.day, options.liveSeconds, 0.05, 0.955,
                               clockContext);
        clockRegion.accessibilityText = analogClockSpoken(options.clockDate, entry.day, clockContext);
    } else {
        paintDigitalDeviceClock(painter, plan.clock, options.clockDate, entry.day, clockContext);
        clockRegion.accessibilityText = digitalClockSpoken(options.clockDate, entry.day, clockContext);
    }
    result.regions.push_back(clockRegion);

    // A clock that follows the present, or whose second hand runs, is redrawn while shown.
    const bool runsSeconds = options.style == ClockStyle::analog && (!options.clockDate || options.liveSeconds)
        && !clockContext.reducedLuminance;
    // A clock without a date that cannot run seconds, being digital or in reduced luminance, falls
    // to once a minute. One fixed to a date, with no running second hand, leaves the refresh at
    // its default.
    if (runsSeconds)
        result.refresh = LiveRefresh::everySecond;
    else if (!options.clockDate)
        result.refresh = LiveRefresh::everyMinute;
    return result;
}

} // namespace tirak::widgets
