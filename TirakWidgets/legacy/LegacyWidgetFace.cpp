/*
 * Paints a legacy widget and returns the areas that can be clicked. `paintLegacyWidgetFace` lays
 * down the paper and the theme scene, registers the whole widget as the first region, and then
 * lets the kind choose the content painters. These share a `Column`, whose `y` moves down as each
 * one takes its lines, so the order of calls is the order on the widget and later parts get the
 * height that is left. `paintLegacyMonth` uses the same title and grid without the rest of the
 * widget.
 */
#include "TirakWidgets/legacy/LegacyWidgetFace.h"

#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/prices/PriceFaceRules.h"
#include "TirakWidgets/faces/prices/PriceFaces.h"
#include "TirakWidgets/faces/quotes/WidgetQuote.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace tirak::widgets {

namespace {

QString pick(bool persian, const char* english, const char* farsi)
{
    return persian ? QString::fromUtf8(farsi) : QString::fromUtf8(english);
}

// A negative weight keeps the weight the font came with. The size is set in whole pixels, which
// `drawLine` relies on when it scales `pixelSize`.
QFont styleFont(TextStyle style, bool persian, int weight = -1)
{
    QFont font = TirakFonts::font(style, persian);
    font.setPixelSize(static_cast<int>(TirakFonts::pixelSize(style)));
    if (weight >= 0) font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The system face of prices (Latin digits in both languages).
QFont systemFont(TextStyle style, int weight)
{
    QFont font = TirakFonts::font(style, false);
    font.setPixelSize(static_cast<int>(TirakFonts::pixelSize(style)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// One line, shrinking to `minimumScale` before eliding; leading follows the face's direction.
double drawLine(QPainter& painter, const QRectF& rect, const QString& text, QFont font, const QColor& color,
                Qt::Alignment alignment, double minimumScale = 1)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // Text 200 wide in a box of 120 needs a scale of 0.6. With a minimum of 0.65 a 20 pixel font
    // becomes 13 pixels and the text, still about 130 wide, is elided. With the default minimum of
    // 1 the font keeps its size and the text is only elided. The outer `max` keeps the pixel size
    // at 1 or more, as Qt requires.
    if (natural > rect.width() && natural > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * std::max(minimumScale, rect.width() / natural))));
    // Measured again after the font may have shrunk; the old width would elide text that now fits.
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, shown, option);
    painter.restore();
    return metrics.horizontalAdvance(shown);
}

// A downward cursor over `rect`. `y` starts at 0 and not at the top of `rect`, so whoever builds a
// column must set it before the first `next`.
struct Column {
    QRectF rect;
    bool rtl = false;
    double y = 0;
    static constexpr double spacing = 5;

    // A line box of `height` at the next place; leading-aligned text goes to the right in Persian.
    QRectF next(double height)
    {
        // A line of height 20 moves `y` by 25. Nothing here checks the bottom edge; painters of
        // repeated rows compare `y` with it themselves.
        const QRectF line(rect.left(), y, rect.width(), height);
        y += height + spacing;
        return line;
    }
    // The side is already chosen here, so `AlignAbsolute` stops Qt from mirroring it a second time
    // in a right-to-left layout.
    Qt::Alignment leading() const { return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter; }
    // A part `width` wide at the leading side of `line`.
    QRectF leadingPart(const QRectF& line, double offset, double width) const
    {
        // On a line from 0 to 100, an offset of 23 and a width of 40 start at 23 in a
        // left-to-right face and at 100 - 23 - 40 = 37 in Persian.
        return rtl ? QRectF(line.right() - offset - width, line.top(), width, line.height())
                   : QRectF(line.left() + offset, line.top(), width, line.height());
    }
};

// The year goes through `numeral`, so its digits follow the language of the month name.
void monthTitle(QPainter& painter, Column& column, const TirakEntry& entry, const QColor& ink)
{
    const QFont font = styleFont(TextStyle::headline, entry.persian);
    const QString title = QString::fromStdString(entry.day.monthName(entry.persian)) + QLatin1Char(' ')
        + face::numeral(entry.day.year(), entry.persian);
    drawLine(painter, column.next(lineHeight(font)), title, font, ink, column.leading());
}

void monthGrid(QPainter& painter, Column& column, const TirakEntry& entry, WidgetFamily family, bool dark)
{
    const QFont font = styleFont(family == WidgetFamily::systemSmall ? TextStyle::caption2 : TextStyle::caption, entry.persian);
    const double cellHeight = lineHeight(font) + 2;
    // A flat list of days, seven to a week and read as `week * 7 + weekday`, so it must hold at
    // least `weeks * 7` days.
    const auto days = entry.day.monthGrid();
    const int weeks = entry.day.monthWeekCount();
    // Cells stay at least 10 wide. A column of 56 would give 8, so the grid grows to 70 and runs
    // past the column until the caller's clip cuts it.
    const double cellWidth = std::max(10.0, column.rect.width() / 7);
    const QColor ink = TirakColors::ink(dark);
    const QColor neighbour = TirakColors::muted(dark);
    for (int week = 0; week < weeks; ++week) {
        const QRectF row = column.next(cellHeight);
        // `next` has just added 5; taking 3 back leaves the gap of 2. The line after the loop
        // returns the 3, so whatever follows the grid stands at the usual distance.
        column.y -= Column::spacing - 2; // rows 2 points apart
        for (int weekday = 0; weekday < 7; ++weekday) {
            const CivilDay& day = days[static_cast<std::size_t>(week * 7 + weekday)];
            // The first weekday sits at the right edge in Persian and at the left edge otherwise.
            const double left = column.rtl ? row.right() - (weekday + 1) * cellWidth : row.left() + weekday * cellWidth;
            const QRectF cell(left, row.top(), cellWidth, cellHeight);
            // The marked day is the entry's day and not the clock's, so an entry made for the
            // coming midnight marks the new date.
            const bool today = day == entry.day;
            if (today) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(TirakColors::selectedFill(dark));
                // A radius of half the height rounds the ends into a pill.
                painter.drawRoundedRect(cell, cellHeight / 2, cellHeight / 2);
                painter.restore();
            }
            const bool sameMonth = day.month() == entry.day.month() && day.year() == entry.day.year();
            // The marked day is white on its fill; the other days are in full ink within the month
            // and muted when they belong to a neighbouring one.
            drawLine(painter, cell, face::numeral(day.day(), entry.persian), font,
                     today ? QColor(Qt::white) : sameMonth ? ink : neighbour, Qt::AlignCenter);
        }
    }
    column.y += Column::spacing - 2;
}

// Draws one row for each selected price, with artwork and name at the leading side and the price
// at the other, and adds a click region for each row drawn. The height left in the column limits
// how many appear.
void quoteRows(QPainter& painter, Column& column, const TirakEntry& entry, WidgetFamily family, const QuoteStyle& style,
               std::vector<ClickRegion>& regions, const QUrl& link)
{
    const bool small = family == WidgetFamily::systemSmall;
    const double art = small ? 18 : 26;
    const QFont nameFont = styleFont(TextStyle::caption, entry.persian);
    const QFont priceFont = systemFont(TextStyle::headline, QFont::DemiBold);
    // The extra 4 is given back below as 2 above and 2 beneath the row, so the content keeps its
    // full height.
    const double height = std::max(art, lineHeight(priceFont)) + 4;
    for (const auto& item : entry.selectedPrices) {
        // A row that would not fit whole is left out along with those after it. The half point
        // forgives rounding in the font heights.
        if (column.y + height > column.rect.bottom() + 0.5) break;
        const QRectF row = column.next(height).adjusted(0, 2, 0, -2);
        const WidgetQuote quote = WidgetQuote::of(entry, item);
        const QRectF artRect = column.leadingPart(row, 0, art);
        paintMarketArtwork(painter, QRectF(artRect.left(), row.center().y() - art / 2, art, art), item, style.dark,
                           TirakImages::shared());
        const QString name = widgetInstrumentName(item, entry.persian);
        // A long name may take 45% of the row at most, which keeps room for the price. In a small
        // widget's row of 130 the name stops at 58.5, and the price gets 130 - 18 - 5 - 58.5 - 5 =
        // 43.5.
        const double nameWidth = std::min(QFontMetricsF(nameFont).horizontalAdvance(name), row.width() * 0.45);
        drawLine(painter, column.leadingPart(row, art + 5, nameWidth), name, nameFont, style.primary(), column.leading());
        // The price at the trailing side, left to right.
        const double priceWidth = std::max(0.0, row.width() - art - 5 - nameWidth - 5);
        const QRectF priceRect = column.rtl ? QRectF(row.left(), row.top(), priceWidth, row.height())
                                            : QRectF(row.right() - priceWidth, row.top(), priceWidth, row.height());
        // The two characters are the Unicode left-to-right isolate and its end, which keep the
        // digits and signs of the price in order inside Persian text. The price may shrink to 0.62
        // before it is elided.
        drawLine(painter, priceRect, QStringLiteral("\u2066") + QString::fromStdString(quote.price.primary)
                     + QStringLiteral("\u2069"),
                 priceFont, style.primary(), (column.rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter,
                 0.62);
        // Each row carries the link of the whole widget, so in the combined widget a press on a
        // price opens the day. What a row adds is its own spoken text and identifier.
        ClickRegion region;
        region.rect = row;
        region.url = link;
        region.accessibilityText = quote.spoken();
        region.identifier = QStringLiteral("widget.legacy.quote.") + QString::fromStdString(item.id());
        regions.push_back(region);
    }
}

// Shows `entry.instrument`, not the selected prices, so a rotating widget changes with the
// instrument each timeline entry carries.
void singlePrice(QPainter& painter, Column& column, const TirakEntry& entry, const QuoteStyle& style)
{
    const WidgetQuote quote = WidgetQuote::of(entry, entry.instrument);
    const QFont headline = styleFont(TextStyle::headline, entry.persian);
    const QRectF header = column.next(32);
    paintMarketArtwork(painter, column.leadingPart(header, 0, 32), quote.item, style.dark, TirakImages::shared());
    // The name starts at 37: the artwork's 32 and a gap of 5.
    drawLine(painter, column.leadingPart(header, 37, std::max(0.0, header.width() - 37)),
             widgetInstrumentName(quote.item, entry.persian), headline, style.primary(), column.leading());

    // Price and status stand at the bottom of the column.
    const QFont price = systemFont(TextStyle::title2, QFont::Bold);
    QString status;
    QColor statusColor = style.primary();
    QFont statusFont = styleFont(TextStyle::caption, entry.persian);
    // A stale price shows the last-known note in place of its change, since the change would be as
    // old as the price. With neither, the status stays empty and takes no room.
    if (quote.price.isStale) {
        status = lastKnownText(entry.persian);
    } else if (quote.price.change) {
        status = QString::fromStdString(*quote.price.change);
        statusColor = style.movement(quote.price);
        statusFont = systemFont(TextStyle::caption, QFont::Normal);
    }
    // Laid out upwards from the bottom edge, apart from the column's cursor. With the bottom at
    // 148 and a status 14 high, the status fills 134 to 148 and the price ends at 129; without a
    // status the price ends at 148.
    double bottom = column.rect.bottom();
    if (!status.isEmpty()) {
        const double h = lineHeight(statusFont);
        drawLine(painter, QRectF(column.rect.left(), bottom - h, column.rect.width(), h), status, statusFont, statusColor,
                 column.leading());
        bottom -= h + Column::spacing;
    }
    const double h = lineHeight(price);
    drawLine(painter, QRectF(column.rect.left(), bottom - h, column.rect.width(), h),
             QStringLiteral("\u2066") + QString::fromStdString(quote.price.primary) + QStringLiteral("\u2069"), price,
             style.primary(), column.leading(), 0.65);
}

void board(QPainter& painter, Column& column, const TirakEntry& entry, WidgetFamily family, const QuoteStyle& style)
{
    const QFont headline = styleFont(TextStyle::headline, entry.persian);
    drawLine(painter, column.next(lineHeight(headline)), legacyBoardTitle(entry.persian), headline, style.primary(),
             column.leading());
    const QFont caption = styleFont(TextStyle::caption, entry.persian);
    if (entry.cards.empty()) {
        // An empty list has two causes, and the flag set by the provider tells them apart. The
        // loop below then has nothing to draw.
        drawLine(painter, column.next(lineHeight(caption)),
                 entry.taskReadFailed ? legacyTasksUnavailable(entry.persian) : legacyNoTasks(entry.persian), caption,
                 TirakColors::muted(style.dark), column.leading());
    }
    const QFont body = styleFont(TextStyle::body, entry.persian);
    const double height = lineHeight(body);
    // Two limits apply: the family's card count here, and the height left in the column inside the
    // loop.
    const std::size_t shown = std::min(entry.cards.size(), legacyCardLimit(family));
    for (std::size_t i = 0; i < shown; ++i) {
        if (column.y + height > column.rect.bottom() + 0.5) break;
        const BoardTask& card = entry.cards[i];
        const QRectF line = column.next(height);
        const QRectF mark = column.leadingPart(line, 0, height);
        // Only done cards get the tick; the other stages share the open circle.
        const QIcon icon = symbolIcon(card.column == TaskColumn::done ? "symbol-checkmark.circle" : "symbol-circle",
                                      style.primary(), static_cast<int>(height));
        // Without an icon the place stays blank and the title keeps its indent, so titles line up.
        if (!icon.isNull()) icon.paint(&painter, mark.adjusted(1, 1, -1, -1).toAlignedRect());
        drawLine(painter, column.leadingPart(line, height + 5, std::max(0.0, line.width() - height - 5)),
                 QString::fromStdString(card.title), body, style.primary(), column.leading());
    }
}

} // namespace

// Returns the height used, counting the gap after the last row. The clip cuts only the drawing, so
// the result can be larger than the height of `rect`.
double paintLegacyMonth(QPainter& painter, const QRectF& rect, const TirakEntry& entry, WidgetFamily family, bool dark)
{
    Column column{rect, entry.persian};
    column.y = rect.top();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    monthTitle(painter, column, entry, TirakColors::ink(dark));
    monthGrid(painter, column, entry, family, dark);
    painter.restore();
    return column.y - rect.top();
}

QString legacyBoardTitle(bool persian) { return pick(persian, "Task board", "کارها"); }
QString legacyTasksUnavailable(bool persian) { return pick(persian, "Tasks unavailable", "کارها در دسترس نیستند"); }
QString legacyNoTasks(bool persian) { return pick(persian, "No tasks yet", "هنوز کاری ثبت نشده"); }

std::size_t legacyCardLimit(WidgetFamily family) { return family == WidgetFamily::systemLarge ? 10 : 4; }

// Gives the link for the whole widget. The kinds that show one price open that instrument, so the
// link of a rotating widget changes from entry to entry.
QUrl legacyWidgetURL(LegacyKind kind, const TirakEntry& entry)
{
    switch (kind) {
    case LegacyKind::calendar:
    case LegacyKind::combined: return face::dayURL(entry.day);
    case LegacyKind::rows:
    case LegacyKind::market: return pricesURL();
    case LegacyKind::board: return QUrl(QStringLiteral("lomarin://board"));
    case LegacyKind::asset:
    case LegacyKind::rotating: return priceURL(entry.instrument);
    }
    return {};
}

FaceResult paintLegacyWidgetFace(QPainter& painter, LegacyKind kind, const TirakEntry& entry,
                                 const WidgetEnvironment& environment, const LegacyFaceOptions& options)
{
    const QRectF whole(QPointF(0, 0), QSizeF(familySize(environment.family)));
    QuoteStyle style;
    // A dark appearance in the entry wins, and `system` follows the host's colour scheme; any
    // other value paints light, even on a dark host.
    style.dark = entry.appearance == WidgetAppearance::dark
        || (entry.appearance == WidgetAppearance::system && environment.colorScheme == ColorScheme::dark);
    style.persian = entry.persian;

    painter.fillRect(whole, TirakColors::paper(style.dark));
    // The entry's own background choice comes first; the app's preference counts only under
    // `followApp`.
    const bool simple = entry.background == WidgetBackgroundStyle::simple
        || (entry.background == WidgetBackgroundStyle::followApp && options.simpleWidgets);
    // With reduced transparency, a simple background or no image to be had, the plain paper stays
    // as the background.
    if (!simple && !environment.reduceTransparency) {
        if (const auto scene = themeWidgetImage(options.theme, entry.when, TirakImages::shared())) {
            painter.save();
            // Drawn faintly over the paper so that the text stays readable. The save and restore
            // around it keep the opacity from reaching the content.
            painter.setOpacity(style.dark ? 0.46 : 0.42);
            painter.setClipRect(whole, Qt::IntersectClip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(placedRect(scene->size(), whole, ContentMode::fill), *scene);
            painter.restore();
        }
    }

    FaceResult result;
    const QUrl link = legacyWidgetURL(kind, entry);
    ClickRegion widget;
    widget.rect = whole;
    widget.url = link;
    widget.identifier = QStringLiteral("widget.legacy");
    // Has to be the first region: the rows are added after it, and the end of this function
    // reaches it through `front()`.
    result.regions.push_back(widget);

    const double pad = environment.family == WidgetFamily::systemSmall ? 10 : 14;
    Column column{whole.adjusted(pad, pad, -pad, -pad), entry.persian};
    column.y = column.rect.top();
    painter.save();
    painter.setLayoutDirection(entry.persian ? Qt::RightToLeft : Qt::LeftToRight);
    // Clips to the whole widget and not to the padded column, so content that is too tall may
    // enter the margin but not leave the widget.
    painter.setClipRect(whole, Qt::IntersectClip);
    switch (kind) {
    case LegacyKind::calendar: {
        monthTitle(painter, column, entry, style.primary());
        monthGrid(painter, column, entry, environment.family, style.dark);
        // The small size has no event titles; the larger ones list two at most, under the grid.
        if (environment.family != WidgetFamily::systemSmall) {
            const QFont caption = styleFont(TextStyle::caption, entry.persian);
            for (std::size_t i = 0; i < std::min<std::size_t>(2, entry.events.size()); ++i)
                drawLine(painter, column.next(lineHeight(caption)), QString::fromStdString(entry.events[i].title), caption,
                         style.primary(), column.leading());
        }
        break;
    }
    case LegacyKind::combined:
        monthTitle(painter, column, entry, style.primary());
        monthGrid(painter, column, entry, environment.family, style.dark);
        // Comes after the grid, so a month with more weeks leaves less height and may show fewer
        // prices.
        quoteRows(painter, column, entry, environment.family, style, result.regions, link);
        break;
    case LegacyKind::board: board(painter, column, entry, environment.family, style); break;
    case LegacyKind::asset:
    case LegacyKind::rotating: singlePrice(painter, column, entry, style); break;
    case LegacyKind::rows:
    case LegacyKind::market: quoteRows(painter, column, entry, environment.family, style, result.regions, link); break;
    }
    painter.restore();
    // These two kinds add no region of their own for the price, so the region of the whole widget
    // has to speak it.
    if (kind == LegacyKind::asset || kind == LegacyKind::rotating)
        result.regions.front().accessibilityText = WidgetQuote::of(entry, entry.instrument).spoken();
    return result;
}

} // namespace tirak::widgets
