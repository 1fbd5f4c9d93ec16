/*
 * Paints the price faces with QPainter and gathers the areas that react to a click. A face picks
 * its instruments from the entry, turns them into WidgetQuote values and hands those to the quote
 * pieces, which do the drawing. The single and rotating faces build the amounts up from the bottom
 * edge, while the other faces run from the top down. The market and combined faces share
 * paintWidgetPriceGrid, which takes its geometry from priceGridShape and shows the favorites hint
 * for an empty list. Regions are appended in drawing order after the widget-wide link, so that
 * order must survive changes.
 */
#include "TirakWidgets/faces/prices/PriceFaces.h"

#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/prices/PriceFaceRules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace tirak::widgets {

namespace {

constexpr int semibold = QFont::DemiBold;

QString pick(bool persian, const char* english, const char* farsi)
{
    return persian ? QString::fromUtf8(farsi) : QString::fromUtf8(english);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// One line shrunk to `minimumScale` before it is elided.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, QFont font, double minimumScale,
              Qt::Alignment alignment, const QColor& color)
{
    // The font must carry a pixel size: Qt reports -1 for one set in points, and the shrink would
    // then end at 1 pixel. For text 200 wide in a 150 wide rectangle with a minimum of 0.85, the
    // ratio 0.75 is raised to 0.85, so 14 pixels become 11.9, cut to 11, and whatever still
    // overflows is elided.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > rect.width() && natural > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * std::max(minimumScale, rect.width() / natural))));
    // Saving and restoring around the font and pen keeps them from leaking into the caller's next
    // drawing.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    // The metrics are taken again because the font may have shrunk since the first measurement.
    painter.drawText(rect, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()), option);
    painter.restore();
}

void paintSymbol(QPainter& painter, const QRectF& rect, const char* name, const QColor& color)
{
    // The icon is requested at the rectangle's height rounded up to a whole pixel, and
    // toAlignedRect grows the target to whole pixels too, so a fractional position does not cut
    // the symbol. A null icon draws nothing.
    const QIcon icon = symbolIcon(name, color, static_cast<int>(std::ceil(rect.height())));
    if (!icon.isNull()) icon.paint(&painter, rect.toAlignedRect());
}

ClickRegion wholeWidget(const QRectF& rect, const QUrl& url, const QString& spoken = {})
{
    ClickRegion region;
    region.rect = rect;
    region.url = url;
    region.accessibilityText = spoken;
    return region;
}

// The face backdrop is the surface's, except when the widget shows no
// container background in the accented mode.
void faceBackdropIfNeeded(QPainter& painter, const QRectF& rect, const MarketInstrument& item, const QuoteStyle& style)
{
    if (style.showsBackground || style.mode != RenderingMode::accented) return;
    QPainterPath shape;
    shape.addRect(rect);
    paintPriceBackdrop(painter, shape, item, BackdropLayout::face, style);
}

// AlignAbsolute stops Qt from swapping left and right for right-to-left text, so these two mean
// the physical sides in both languages.
constexpr auto leftAbsolute = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
constexpr auto rightAbsolute = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

} // namespace

QString estimateNoteText(bool persian) { return pick(persian, "USD estimate based on USDT", "برآورد دلاری بر پایهٔ تتر"); }
QString lastKnownText(bool persian) { return pick(persian, "Last known", "آخرین قیمت"); }
QString nextPriceText(bool persian) { return pick(persian, "Next price", "قیمت بعدی"); }
QString chooseFavoritesText(bool persian) { return pick(persian, "Choose favorites in Prices", "انتخاب از بخش قیمت\u200cها"); }

// ---- Single price ------------------------------------------------------------------

std::vector<ClickRegion> paintSinglePriceFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                              const PriceFaceContext& context)
{
    // The small family gets smaller artwork and type, the short name and no second line; any other
    // family takes the larger variant.
    const bool small = context.family == WidgetFamily::systemSmall;
    const QuoteStyle& style = context.style;
    const WidgetQuote quote = WidgetQuote::of(entry, entry.instrument);
    faceBackdropIfNeeded(painter, rect, quote.item, style);

    const double artSide = small ? 29 : 36;
    paintWidgetMarketArtwork(painter, QRectF(rect.left(), rect.top(), artSide, artSide), quote.item, style);
    // The names take what is left of the artwork's band after a gap of 5. The width is clamped at
    // 0 so that a very narrow widget does not give a negative rectangle.
    const QRectF names(rect.left() + artSide + 5, rect.top(), std::max(0.0, rect.width() - artSide - 5), artSide);
    const QFont nameFontUsed = nameFont(small ? 14 : 18, semibold, entry.persian);
    const QString name = small ? widgetInstrumentName(quote.item, entry.persian)
                               : QString::fromStdString(quote.item.name(entry.persian));
    const double nameHeight = lineHeight(nameFontUsed);
    drawLine(painter, QRectF(names.left(), names.top(), names.width(), nameHeight), name, nameFontUsed, 0.85,
             rightAbsolute, style.primary());
    if (!small) {
        // The code and the estimate note, right-aligned under the name.
        const QFont codeFont = quoteFont(11, QFont::Medium);
        const QFont noteFont = nameFont(11, QFont::Normal, entry.persian);
        const double top = names.top() + nameHeight;
        // This edge moves left as labels are placed. With names running from 41 to 300 and a note
        // 150 wide, the note covers 150 to 300 and the edge becomes 145, so a code 40 wide covers
        // 105 to 145.
        double right = names.right();
        if (showsEstimateNote(quote)) {
            const QString note = estimateNoteText(entry.persian);
            const double width = std::min(QFontMetricsF(noteFont).horizontalAdvance(note), names.width());
            drawLine(painter, QRectF(right - width, top, width, lineHeight(noteFont)), note, noteFont, 0.85, rightAbsolute,
                     style.muted());
            right -= width + 5;
        }
        if (showsInstrumentCode(quote)) {
            const QString code = QString::fromStdString(quote.item.id());
            const double width = QFontMetricsF(codeFont).horizontalAdvance(code);
            // The code is dropped whole when it would reach past the names' left edge into the
            // artwork. A note that fills the line pushes the edge below names.left(), so the code
            // is left out then as well.
            if (right - width >= names.left())
                drawLine(painter, QRectF(right - width, top, width, lineHeight(noteFont)), code, codeFont, 1, rightAbsolute,
                         style.muted());
        }
    }

    // The stack is given the address of the local quote, which therefore has to outlive it.
    const AmountStack amounts{&quote, small ? 33.0 : 39.0, small ? 12.0 : 14.0};
    // Despite its name this is the top edge of the amounts: the stack stands on the rectangle's
    // bottom, and the change label is stacked on top of it.
    double bottom = rect.bottom() - amounts.height();
    amounts.paint(painter, QRectF(rect.left(), bottom, rect.width(), amounts.height()), style);
    if (quote.price.change) {
        const ChangeLabel change{QString::fromStdString(*quote.price.change), style.movement(quote.price), small ? 12.0 : 14.0};
        const double top = bottom - change.naturalSize().height();
        // The change gives way when space is short: it is painted only if it starts at least 2
        // below the artwork, which for the small face means 31 below the top.
        if (top >= rect.top() + artSide + 2) change.paint(painter, QPointF(rect.left(), top));
    }
    return {wholeWidget(rect, priceURL(quote.item), quote.spoken())};
}

// ---- Price rows ----------------------------------------------------------------------

std::vector<ClickRegion> paintSmallPriceRowsFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                                 const PriceFaceContext& context)
{
    // The widget-wide link goes in before the empty check, so the hint's own region follows it
    // just as the rows' regions do.
    std::vector<ClickRegion> regions{wholeWidget(rect, pricesURL())};
    const auto items = cappedPrices(entry.selectedPrices, context.family);
    if (items.empty()) {
        regions.push_back(paintEmptyFavoritePrices(painter, rect, context));
        return regions;
    }
    // The rows share the full height, so 120 gives three rows of 40 or two of 60. The empty case
    // has returned above, which keeps the divisor from being zero.
    const double height = rect.height() / static_cast<double>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRectF row(rect.left(), rect.top() + height * static_cast<double>(i), rect.width(), height);
        // The line lies on the top edge of the second and later rows, so n rows get n - 1 dividers
        // and none at the outer edges.
        if (i > 0) {
            painter.save();
            QColor divider = context.style.primary();
            divider.setAlphaF(0.15f);
            painter.setPen(QPen(divider, 0.5));
            painter.drawLine(QLineF(row.topLeft(), row.topRight()));
            painter.restore();
        }
        const WidgetQuote quote = WidgetQuote::of(entry, items[i]);
        InlineWidgetQuote{&quote, 21, 22, 10, false}.paint(painter, row, context.style);
        regions.push_back(priceRegion(row, quote));
    }
    return regions;
}

// ---- Rotating price ----------------------------------------------------------------

namespace {

// Serves as both the artwork's side and the header's height, so the button, centred on the header,
// lines up with the artwork.
constexpr double rotatingArtwork = 27;

// Measuring in rotationButtonPlan and drawing in paintRotatingPriceFace must use this same font,
// or the label would not fit its capsule.
QFont buttonFont() { return quoteFont(10, semibold); }

} // namespace

RotationButtonPlan rotationButtonPlan(const QRectF& header, const TirakEntry& entry)
{
    // Plans the button even for a single price; the caller checks showsButton before using it.
    const auto position = rotationPosition(entry);
    RotationButtonPlan plan;
    plan.label = rotationButtonText(position, entry.persian);
    const double textWidth = QFontMetricsF(buttonFont()).horizontalAdvance(plan.label);
    // Padding 7, label, gap 4, arrow 9, padding 7: a label 12 wide gives a capsule of 39. The
    // drawing code repeats these figures, so they have to change together.
    const double width = 7 + textWidth + 4 + 9 + 7;
    const double centreY = header.center().y();
    plan.capsule = QRectF(header.right() - width, centreY - 11, width, 22);
    // Both rectangles share the header's right edge, and the extra width goes to the left: a
    // capsule of 39 gets a tap area of 44. With a header 27 high, that area runs from 8.5 above
    // the header to 8.5 below it.
    const double tapWidth = std::max(44.0, width);
    plan.tappable = QRectF(header.right() - tapWidth, centreY - 22, tapWidth, 44);
    return plan;
}

std::vector<ClickRegion> paintRotatingPriceFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                                const PriceFaceContext& context)
{
    const QuoteStyle& style = context.style;
    const WidgetQuote quote = WidgetQuote::of(entry, entry.instrument);
    faceBackdropIfNeeded(painter, rect, quote.item, style);
    // The whole face opens the shown price; the button's region is appended later and carries an
    // intent instead of a link.
    std::vector<ClickRegion> regions{wholeWidget(rect, priceURL(quote.item), quote.spoken())};

    const QRectF header(rect.left(), rect.top(), rect.width(), rotatingArtwork);
    paintWidgetMarketArtwork(painter, QRectF(header.topLeft(), QSizeF(rotatingArtwork, rotatingArtwork)), quote.item,
                             style);
    const auto position = rotationPosition(entry);
    if (position.showsButton) {
        const auto plan = rotationButtonPlan(header, entry);
        QPainterPath capsule;
        capsule.addRoundedRect(plan.capsule, 11, 11);
        paintCardPlate(painter, capsule, style);
        painter.save();
        painter.setFont(buttonFont());
        painter.setPen(style.primary());
        // Takes off the left padding and, on the right, the padding, arrow and gap, which leaves
        // exactly the label width measured in the plan.
        const QRectF text = plan.capsule.adjusted(7, 0, -7 - 9 - 4, 0);
        QTextOption option(leftAbsolute);
        // The direction is fixed so that the position stays to the left of the total, whatever the
        // painter's layout direction is.
        option.setTextDirection(Qt::LeftToRight);
        painter.drawText(text, plan.label, option);
        painter.restore();
        paintSymbol(painter, QRectF(plan.capsule.right() - 7 - 9, plan.capsule.center().y() - 4.5, 9, 9),
                    "symbol-chevron.forward", style.primary());
        ClickRegion button;
        button.rect = plan.tappable;
        button.intent = nextPriceIntent(entry).intent();
        // Speaks the action and then the place, as in "Next price, 2 of 5", from the same position
        // that decided whether the button shows.
        button.accessibilityText = nextPriceText(entry.persian) + QStringLiteral(", ")
            + rotationAccessibilityValue(position, entry.persian);
        button.identifier = QStringLiteral("widget.rotating.next");
        regions.push_back(button);
    }

    const QFont nameFontUsed = nameFont(14, semibold, entry.persian);
    const double nameTop = header.bottom() + 1;
    drawLine(painter, QRectF(rect.left(), nameTop, rect.width(), lineHeight(nameFontUsed)),
             widgetInstrumentName(quote.item, entry.persian), nameFontUsed, 0.82,
             entry.persian ? rightAbsolute : leftAbsolute, style.primary());

    // The quote column sits at the bottom: status line, then the amounts.
    const AmountStack amounts{&quote, 32, 11};
    const double amountsTop = rect.bottom() - amounts.height();
    amounts.paint(painter, QRectF(rect.left(), amountsTop, rect.width(), amounts.height()), style);
    // A stale but available price shows the "last known" text in place of its change, as both
    // would sit on the same line. A stale price that is not available falls through to the change,
    // if it has one.
    if (quote.price.isStale && quote.available()) {
        const QFont font = nameFont(10, QFont::Medium, entry.persian);
        const double h = lineHeight(font);
        drawLine(painter, QRectF(rect.left(), amountsTop - 1 - h, rect.width(), h), lastKnownText(entry.persian), font, 1,
                 leftAbsolute, style.muted());
    } else if (quote.price.change) {
        const ChangeLabel change{QString::fromStdString(*quote.price.change), style.movement(quote.price), 11};
        change.paint(painter, QPointF(rect.left(), amountsTop - 1 - change.naturalSize().height()));
    }
    return regions;
}

// ---- Grid and hint -------------------------------------------------------------------

ClickRegion paintEmptyFavoritePrices(QPainter& painter, const QRectF& rect, const PriceFaceContext& context)
{
    // No entry is passed in, so the language comes from the style.
    const bool persian = context.style.persian;
    const QFont font = nameFont(16, QFont::Normal, persian);
    const QString text = chooseFavoritesText(persian);
    const QFontMetricsF metrics(font);
    const double symbol = 16;
    // The text gives way before the heart does: in a width of 155 a text of 200 is cut to 155 - 16
    // - 6 = 133, and drawLine shrinks or elides it to fit.
    const double textWidth = std::min(metrics.horizontalAdvance(text), std::max(0.0, rect.width() - symbol - 6));
    const double total = symbol + 6 + textWidth;
    // Heart, gap and text are centred as one group. In a width of 155 with a text of 100 the group
    // is 122 wide and starts at 16.5: in English the heart is at 16.5 and the text at 38.5, in
    // Persian the text is at 16.5 and the heart at 122.5.
    const double left = rect.center().x() - total / 2;
    // The heart leads: at the left in English, at the right in Persian.
    const QRectF heart(persian ? left + textWidth + 6 : left, rect.center().y() - symbol / 2, symbol, symbol);
    const QRectF label(persian ? left : left + symbol + 6, rect.center().y() - metrics.height() / 2, textWidth,
                       metrics.height());
    paintSymbol(painter, heart, "symbol-heart", context.style.muted());
    drawLine(painter, label, text, font, 0.8, Qt::AlignHCenter | Qt::AlignVCenter, context.style.muted());
    ClickRegion region = wholeWidget(rect, pricesURL(), text);
    region.identifier = QStringLiteral("widget.prices.empty");
    return region;
}

std::vector<ClickRegion> paintWidgetPriceGrid(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                              const std::vector<MarketInstrument>& items, bool standalone,
                                              const PriceFaceContext& context)
{
    // The hint's region is the sole result here. This function adds no widget-wide link, so the
    // calling face has to supply one.
    if (items.empty()) return {paintEmptyFavoritePrices(painter, rect, context)};
    // The list is laid out as given, so the caller caps it first. The shape holds one tile per
    // item, which lets i index both lists.
    const auto shape = priceGridShape(static_cast<int>(items.size()), rect.width(), rect.height());
    std::vector<ClickRegion> regions;
    for (std::size_t i = 0; i < items.size(); ++i) {
        QRectF tile = shape.tiles[i];
        // Rows follow the writing direction; each tile stays left to right inside.
        if (entry.persian) tile.moveLeft(rect.width() - tile.right());
        tile.translate(rect.topLeft());
        const WidgetQuote quote = WidgetQuote::of(entry, items[i]);
        regions.push_back(QuoteTile{&quote, shape.tileHeight, standalone}.paint(painter, tile, context.style));
    }
    return regions;
}

// ---- Market ---------------------------------------------------------------------------

namespace {

// The brand tab hanging from the top edge, centred.
void paintTopBrandTab(QPainter& painter, const QRectF& rect, const QuoteStyle& style)
{
    // The tab is measured at its ideal size and placed at the origin of its own plan; the
    // painter's translation then moves it to the middle of the top edge.
    const face::NodePtr tab = face::brandTab(style.context(), true);
    const QSizeF size = tab->measure(face::Proposal::ideal());
    face::FacePlan plan;
    plan.size = size;
    tab->place(QRectF(QPointF(), size), face::PlaceContext{Qt::LeftToRight}, plan);
    painter.save();
    painter.translate(rect.center().x() - size.width() / 2, rect.top());
    face::paintPlan(painter, plan);
    painter.restore();
}

} // namespace

std::vector<ClickRegion> paintMarketFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                         const PriceFaceContext& context)
{
    std::vector<ClickRegion> regions{wholeWidget(rect, pricesURL())};
    // Drawn last, above the tiles and rows.
    struct TabLast {
        // The destructor paints the tab on each way out of the function, the early returns
        // included, so a new return needs no extra call. It holds references, so the painter must
        // still be active when the function ends.
        QPainter& painter;
        const QRectF& rect;
        const QuoteStyle& style;
        ~TabLast() { paintTopBrandTab(painter, rect, style); }
    } tab{painter, rect, context.style};
    // The tiles and rows start below the tab, which would otherwise cover their tops.
    const double tabHeight = face::brandTab(context.style.context(), true)->measure(face::Proposal::ideal()).height();
    // Keeps 8 free at the sides and bottom, and 3 between the tab and the content.
    const QRectF inner = rect.adjusted(8, tabHeight + 3, -8, -8);
    const auto items = cappedPrices(entry.selectedPrices, context.family);
    if (context.family == WidgetFamily::systemLarge) {
        // The large layout needs its own empty check, since items.size() - 1 is unsigned and would
        // wrap round; the grid further down handles an empty list itself.
        if (items.empty()) {
            regions.push_back(paintEmptyFavoritePrices(painter, inner, context));
            return regions;
        }
        const double spacing = 6;
        // Row cards share the height, as tall as an inline quote needs at most.
        const double available = (inner.height() - spacing * static_cast<double>(items.size() - 1)) / items.size();
        // Five cards in a height of 400 could have (400 - 24) / 5 = 75.2 but stop at 72, and the
        // 16 left over stays free at the bottom.
        const double height = std::min(available, 72.0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QRectF row(inner.left(), inner.top() + (height + spacing) * static_cast<double>(i), inner.width(), height);
            const WidgetQuote quote = WidgetQuote::of(entry, items[i]);
            regions.push_back(MarketQuoteRow{&quote}.paint(painter, row, context.style));
        }
        return regions;
    }
    for (auto& region : paintWidgetPriceGrid(painter, inner, entry, items, true, context)) regions.push_back(region);
    return regions;
}

// ---- Calendar and markets ----------------------------------------------------------------

std::vector<ClickRegion> paintCombinedFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                           const PriceFaceContext& context, const CombinedCalendar& calendar)
{
    std::vector<ClickRegion> regions{wholeWidget(rect, face::dayURL(entry.day))};
    // The calendar is drawn first because the height it returns places all that follows. It adds
    // its day regions to the same vector, after the widget-wide link. An empty function counts as
    // height 0, and a month taller than the face is counted as the face's height.
    const double calendarHeight = calendar ? std::min(calendar(painter, rect, entry, regions), rect.height()) : 0;
    const QRectF month(rect.left(), rect.top(), rect.width(), calendarHeight);

    const QFont dayFont = nameFont(12, QFont::Medium, entry.persian);
    const double dayTop = month.bottom() + 6;
    drawLine(painter, QRectF(rect.left(), dayTop, rect.width(), lineHeight(dayFont)),
             QString::fromStdString(entry.day.agendaDateLabel(entry.persian)), dayFont, 0.84,
             (entry.persian ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter, context.style.muted());
    // With a month 200 high and a text line of 15, the date starts at 206, the divider lies at 227
    // and the grid begins at 233.
    const double dividerY = dayTop + lineHeight(dayFont) + 6;
    painter.save();
    QColor divider = context.style.primary();
    divider.setAlphaF(0.15f);
    painter.setPen(QPen(divider, 0.5));
    painter.drawLine(QLineF(rect.left(), dividerY, rect.right(), dividerY));
    painter.restore();

    // Clamped at 0 for a month that leaves no room, so the grid never gets a negative height.
    const QRectF grid(rect.left(), dividerY + 6, rect.width(), std::max(0.0, rect.bottom() - dividerY - 6));
    // The small family's cap of 3 equals the most columns priceGridShape uses, which is what keeps
    // the tiles in a single row, whatever family the context names.
    const auto items = cappedPrices(entry.selectedPrices, WidgetFamily::systemSmall); // one row under the month
    for (auto& region : paintWidgetPriceGrid(painter, grid, entry, items, false, context)) regions.push_back(region);
    return regions;
}

} // namespace tirak::widgets
