/*
 * Draws a price as a share picture and delivers it as an image, PNG bytes or a file.
 * writeForSharing() builds on pngData(), that on render(), and that on paint(), which scales the
 * painter so that paintCanvas() can work in one fixed design width. paintCanvas() sets the header
 * from the top and the footer from the bottom, then measures the blocks between them before
 * drawing any, because their starting point depends on their total height. Most text goes through
 * Run, whose height() and draw() must be given the same width to agree.
 */
#include "TirakCore/views/tools/MarketShareCard.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/tools/SharePictureFolder.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/tools/ShareCardArtwork.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>

namespace tirak {

namespace {

// The design's width in its own units. Lengths and font sizes in paintCanvas() are in these units,
// not in pixels of the target.
constexpr qreal canvasWidth = 360;
// Margin at the left and right; 360 - 2 * 23 leaves 314 for the content.
constexpr qreal sideInset = 23;

// The values that differ between the formats, in design units except photoFraction, a share of the
// height. measures() fills them by position, so the order of the fields and of both lists must
// match.
struct Measures {
    qreal height;
    qreal photoFraction;
    qreal topShade;
    qreal topInset;
    qreal bottomInset;
    qreal blockSpacing;
    qreal emblem;
    qreal nameSize;
    qreal priceSize;
    qreal footerInset;
};

// The photograph ends at 0.76 * 360 = 273.6 in the square and at 0.64 * 640 = 409.6 in the tall
// layout, which any format other than square gets.
Measures measures(MarketShareFormat format)
{
    if (format == MarketShareFormat::square) return {360, 0.76, 86, 19, 16, 5, 33, 21, 47, 13};
    return {640, 0.64, 155, 65, 79, 8, 39, 25, 52, 20};
}

QColor white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One run of text with its font and colour, laid out in a given width.
struct Run {
    QString text;
    QFont font;
    QColor color;
    // 1 turns wrapping off; a larger number wraps and caps the height.
    int maxLines = 1;
    // The paragraph's base direction only; the side the text sits on is passed to draw().
    bool rtl = false;

    qreal lineHeight() const { return QFontMetricsF(font).height(); }
    qreal naturalWidth() const { return QFontMetricsF(font).horizontalAdvance(text); }

    // Wraps the text in `width` under a height limit of 1e4, then caps the outcome. A text of
    // three lines with maxLines 2 is given the height of two, and the clip in draw() cuts off the
    // third.
    qreal height(qreal width) const
    {
        if (maxLines <= 1) return lineHeight();
        const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e4), Qt::TextWordWrap, text);
        return std::min(bounds.height(), lineHeight() * maxLines);
    }

    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment horizontal) const
    {
        painter.save();
        painter.setFont(font);
        painter.setPen(color);
        // Without AlignAbsolute Qt swaps left and right for right to left text, and the callers
        // have already picked the side by language.
        QTextOption option(horizontal | Qt::AlignTop | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(maxLines > 1 ? QTextOption::WordWrap : QTextOption::NoWrap);
        // Leaves 2 units at the sides for glyphs that reach past their advance, but none above or
        // below, where surplus lines must be cut. This replaces the canvas clip until restore().
        painter.setClipRect(rect.adjusted(-2, 0, 2, 0));
        painter.drawText(rect, text, option);
        painter.restore();
    }
};

// The font of `size` shrunk, down to `minScale`, until the text fits `width` on one line.
QFont fitted(const QString& text, qreal size, int weight, bool persian, qreal width, qreal minScale)
{
    QFont font = TirakFonts::font(size, weight, persian);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // Also covers empty text, whose width of 0 must not become the divisor below.
    if (natural <= width || natural <= 0) return font;
    // A text 400 wide in 320 gets 0.8. One 640 wide would need 0.5 but stops at a `minScale` of
    // 0.75 and stays too wide, so the caller still has to wrap or clip it.
    const qreal scale = std::max(minScale, width / natural);
    return TirakFonts::font(size * scale, weight, persian);
}

// Looks for a strong right to left character, so one letter among digits is enough, and other
// right to left scripts count too.
bool containsPersian(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirAL || c.direction() == QChar::DirR;
    });
}

// Expects a painter already scaled to design units with the origin at the card's top left. Drawing
// order is layer order: photograph and shade first, then the texts over them.
void paintCanvas(QPainter& p, const MarketShareContent& content, MarketShareFormat format)
{
    const Measures m = measures(format);
    const bool fa = content.persian();
    const MarketPriceDisplay& quote = content.quote();
    const qreal left = sideInset;
    const qreal width = canvasWidth - 2 * sideInset;
    const QRectF canvas(0, 0, canvasWidth, m.height);

    p.save();
    p.setClipRect(canvas);

    // Background: ink, the instrument's photograph fading out downwards, the top shade.
    p.fillRect(canvas, MarketShareCard::ink());
    const QRectF photoFrame(0, 0, canvasWidth, m.height * m.photoFraction);
    paintShareCardPhotograph(p, photoFrame, content.item());
    QLinearGradient shade(0, 0, 0, m.topShade);
    // 0.44 * 255 rounds to an alpha of 112 at the top edge, fading to clear at topShade behind the
    // white header.
    shade.setColorAt(0, QColor(0, 0, 0, qRound(0.44 * 255)));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, canvasWidth, m.topShade), shade);

    // Header: the Latin brand plate and the website's host.
    const QRectF header(left, m.topInset, width, 24);
    paintShareCardWordmark(p, QRectF(left, m.topInset, 88, 24));
    if (const auto host = MarketShareContent::websiteHost()) {
        const Run run{qt(*host), TirakFonts::font(12, QFont::DemiBold, false), white(0.88)};
        // 96 is the brand plate's width of 88 plus a gap of 8, so a long host is clipped before it
        // reaches the plate.
        run.draw(p, QRectF(header.left() + 96, header.top() + (header.height() - run.lineHeight()) / 2,
                           header.width() - 96, run.lineHeight()),
                 Qt::AlignRight);
    }

    // Footer, from the bottom up: the rule, then the quote time and the status.
    const qreal footerWidth = width;
    Run timestamp{qt(content.timestamp()), TirakFonts::font(10.5, QFont::Medium, fa), white(0.82), 2, fa};
    std::optional<Run> status;
    if (const auto text = content.status())
        status = Run{qt(*text), TirakFonts::font(10.5, QFont::Medium, fa), white(0.82), 2, fa};
    // The status takes its natural width up to half the row and the time gets the rest less a gap
    // of 8. A status 60 wide leaves 314 - 60 - 8 = 246; one 200 wide is held to 157 and leaves
    // 149.
    const qreal statusWidth = status ? std::min(status->naturalWidth(), footerWidth * 0.5) : 0;
    const qreal timeWidth = footerWidth - statusWidth - (status ? 8 : 0);
    // Either text may wrap to a second line, so the taller one decides how far the rule and all
    // above it move up.
    const qreal footerText = std::max(timestamp.height(timeWidth), status ? status->height(statusWidth) : 0);
    const qreal bottom = m.height - m.bottomInset;
    const qreal footerTextTop = bottom - footerText;
    // 7 is the gap above the text and 2 the height of the accent. In the square with a text height
    // of 13: bottom 344, text top 331, rule 322, footerTop 309.
    const qreal ruleTop = footerTextTop - 7 - 2;
    const qreal footerTop = ruleTop - m.footerInset;

    p.setPen(Qt::NoPen);
    p.setBrush(TirakColors::brandCyan());
    p.drawRoundedRect(QRectF(left, ruleTop, 27, 2), 1, 1);
    // (2 - 0.7) / 2 = 0.65 centres the thin line on the accent.
    p.fillRect(QRectF(left + 27, ruleTop + 0.65, width - 27, 0.7), white(0.25));
    // Right to left in Persian: the time at the right edge, the status at the left.
    const QRectF timeRect = fa ? QRectF(left + width - timeWidth, footerTextTop, timeWidth, footerText)
                               : QRectF(left, footerTextTop, timeWidth, footerText);
    timestamp.draw(p, timeRect, fa ? Qt::AlignRight : Qt::AlignLeft);
    if (status) {
        const QRectF statusRect = fa ? QRectF(left, footerTextTop, statusWidth, footerText)
                                     : QRectF(left + width - statusWidth, footerTextTop, statusWidth, footerText);
        status->draw(p, statusRect, fa ? Qt::AlignLeft : Qt::AlignRight);
    }

    // The price block, stacked upwards from the footer.
    struct Block {
        qreal height;
        // Called in the loop at the end, once the top edge of the block is known.
        std::function<void(qreal top)> draw;
    };
    // The order of insertion is the order from top to bottom. A block whose content is missing is
    // not added, so it leaves no gap.
    std::vector<Block> blocks;

    // Identity: emblem, name and details; right to left in Persian.
    {
        const qreal emblem = m.emblem;
        const qreal textWidth = width - emblem - 9;
        const QString name = qt(content.name());
        // A card in English can still carry a Persian name, so the text itself is checked as well.
        const bool nameRtl = fa || containsPersian(name);
        // The name shrinks first, to no less than 0.75 of its size, and wraps to the second line
        // allowed below only if that is not enough.
        QFont nameFont = fitted(name, m.nameSize, QFont::Bold, fa, textWidth, 0.75);
        const Run nameRun{name, nameFont, Qt::white, 2, nameRtl};
        QStringList detailList;
        for (const std::string& detail : content.instrumentDetails()) detailList << qt(detail);
        const Run details{detailList.join(QStringLiteral(" · ")), TirakFonts::font(11, QFont::DemiBold, fa),
                          white(0.82), 1, fa};
        const qreal nameHeight = nameRun.height(textWidth);
        const qreal textHeight = nameHeight + 1 + details.lineHeight();
        const qreal height = std::max(emblem, textHeight);
        // The locals are copied because this scope has ended when the block is drawn. The painter
        // and `content` are held by reference, which works since the drawing loop runs inside this
        // same function.
        blocks.push_back({height, [=, &p, &content](qreal top) {
                              const qreal emblemX = fa ? left + width - emblem : left;
                              const qreal textX = fa ? left : left + emblem + 9;
                              // A soft shadow keeps the row legible over bright photographs.
                              p.save();
                              // The black copy goes first, one unit lower and partly transparent;
                              // restore() ends shift and opacity before the emblem and the white
                              // name are drawn.
                              p.translate(0, 1);
                              p.setOpacity(0.76);
                              const Run shadowName{nameRun.text, nameRun.font, Qt::black, 2, nameRtl};
                              const qreal textTop = top + (height - textHeight) / 2;
                              shadowName.draw(p, QRectF(textX, textTop, textWidth, nameHeight),
                                              fa ? Qt::AlignRight : Qt::AlignLeft);
                              p.restore();
                              paintShareCardEmblem(p, QRectF(emblemX, top + (height - emblem) / 2, emblem, emblem),
                                                   content.item());
                              nameRun.draw(p, QRectF(textX, textTop, textWidth, nameHeight),
                                           fa ? Qt::AlignRight : Qt::AlignLeft);
                              details.draw(p, QRectF(textX, textTop + nameHeight + 1, textWidth, details.lineHeight()),
                                           fa ? Qt::AlignRight : Qt::AlignLeft);
                          }});
    }

    // Price: large digits, then the unit cut from them; always left to right.
    {
        const MarketFormat::AmountParts parts = MarketFormat::amountParts(quote.primary);
        const QString digits = qt(parts.number);
        const QString suffix = qt(parts.unit).trimmed();
        QFont digitFont = TirakFonts::font(m.priceSize, QFont::DemiBold, false);
        digitFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.8);
        QFont suffixFont = TirakFonts::font(16, QFont::Medium, containsPersian(suffix));
        // 6 is the gap between digits and unit, counted only when there is a unit.
        const qreal natural = QFontMetricsF(digitFont).horizontalAdvance(digits)
                              + (suffix.isEmpty() ? 0 : 6 + QFontMetricsF(suffixFont).horizontalAdvance(suffix));
        if (natural > width) {
            // Digits, letter spacing and unit shrink by one factor, so their proportions hold. A
            // row 392.5 wide in 314 gives 0.8: in the square the digits go from 47 to 37.6 and the
            // unit from 16 to 12.8. Below half size the clip takes over.
            const qreal scale = std::max(0.5, width / natural);
            digitFont = TirakFonts::font(m.priceSize * scale, QFont::DemiBold, false);
            // The new font starts without letter spacing, so it has to be set again.
            digitFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.8 * scale);
            suffixFont = TirakFonts::font(16 * scale, QFont::Medium, containsPersian(suffix));
        }
        const QFontMetricsF digitMetrics(digitFont);
        const QFontMetricsF suffixMetrics(suffixFont);
        const qreal height = digitMetrics.height();
        blocks.push_back({height, [=, &p](qreal top) {
                              p.save();
                              p.setClipRect(QRectF(left - 2, top - 4, width + 4, height + 8));
                              p.setPen(Qt::white);
                              p.setFont(digitFont);
                              // drawText() with a point takes the baseline, not the top edge. The
                              // unit is drawn in a rectangle, so its own ascent is taken off the
                              // same baseline below.
                              const qreal baseline = top + digitMetrics.ascent();
                              p.drawText(QPointF(left, baseline), digits);
                              if (!suffix.isEmpty()) {
                                  // Baselines aligned, as the first text baseline of the row.
                                  p.setFont(suffixFont);
                                  p.setPen(white(0.85));
                                  p.setLayoutDirection(Qt::LeftToRight);
                                  const qreal x = left + digitMetrics.horizontalAdvance(digits) + 6;
                                  QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
                                  option.setTextDirection(containsPersian(suffix) ? Qt::RightToLeft : Qt::LeftToRight);
                                  // QTextOption wraps at words by default; the 2 units of slack
                                  // keep a unit of several words from breaking at an exact fit.
                                  const qreal w = suffixMetrics.horizontalAdvance(suffix) + 2;
                                  p.drawText(QRectF(x, baseline - suffixMetrics.ascent(), w, suffixMetrics.height()),
                                             suffix, option);
                              }
                              p.restore();
                          }});
    }

    // The toman equivalent, kept left to right inside an isolate.
    if (const auto equivalent = content.equivalent()) {
        const QString text = qt(*equivalent);
        // A single line: past the smallest scale of 0.7 the rest is clipped.
        const Run run{text, fitted(text, 18, QFont::Medium, fa, width, 0.7), white(0.86), 1, false};
        blocks.push_back({run.lineHeight(), [=, &p](qreal top) {
                              run.draw(p, QRectF(left, top, width, run.lineHeight()), Qt::AlignLeft);
                          }});
    }

    // The change as a coloured pill.
    if (quote.change) {
        const QColor color = quote.movementColor ? TirakColors::resolve(*quote.movementColor, true) : white(0.6);
        const Run run{qt(*quote.change), TirakFonts::font(15, QFont::DemiBold, false), color, 1,
                      containsPersian(qt(*quote.change))};
        // 18 is the padding of 9 at both ends and 2 is slack for the text. A change 60 wide makes
        // a pill of 80, which leaves 62 for the text.
        const qreal pillWidth = std::min(width, run.naturalWidth() + 18 + 2);
        const qreal height = run.lineHeight() + 6;
        blocks.push_back({height, [=, &p](qreal top) {
                              QColor fill = color;
                              fill.setAlphaF(0.14f);
                              p.setPen(Qt::NoPen);
                              p.setBrush(fill);
                              p.drawRoundedRect(QRectF(left, top, pillWidth, height), height / 2, height / 2);
                              run.draw(p, QRectF(left + 9, top + 3, pillWidth - 18, run.lineHeight()), Qt::AlignHCenter);
                          }});
    }

    // The note, never for a listing; aligned trailing.
    if (const auto note = content.note()) {
        const Run run{qt(*note), TirakFonts::font(11, QFont::Medium, fa), white(0.82), 2, fa};
        const qreal height = run.height(width);
        blocks.push_back({height, [=, &p](qreal top) {
                              run.draw(p, QRectF(left, top, width, height), fa ? Qt::AlignRight : Qt::AlignLeft);
                          }});
    }

    qreal total = 0;
    for (const Block& block : blocks) total += block.height;
    // Spacing counts only between blocks, so three blocks at 5 add 10. Identity and price are
    // added unconditionally, which keeps the unsigned size() - 1 from wrapping around.
    total += m.blockSpacing * static_cast<qreal>(blocks.size() - 1);
    // The block sits on the footer; the spacer above it never goes below 10.
    qreal y = std::max(footerTop - total, header.bottom() + 10);
    for (const Block& block : blocks) {
        block.draw(y);
        y += block.height + m.blockSpacing;
    }
    p.restore();
}

} // namespace

QColor MarketShareCard::ink() { return QColor::fromRgbF(0.022f, 0.056f, 0.102f); }

// One factor serves both axes and comes from the width alone: a target 1080 wide scales by 3. The
// target's height is not consulted, so the caller must pass a rectangle in the format's
// proportions.
void MarketShareCard::paint(QPainter& painter, const QRectF& target, const MarketShareContent& content,
                            MarketShareFormat format)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.topLeft());
    const qreal scale = target.width() / canvasWidth;
    painter.scale(scale, scale);
    paintCanvas(painter, content, format);
    painter.restore();
}

// The picture has three pixels per unit of shareCanvas(). The proportions given there must match
// the heights in measures(), as paint() scales by width.
QImage MarketShareCard::render(const MarketShareContent& content, MarketShareFormat format)
{
    const MarketShareCanvas canvas = shareCanvas(format);
    QImage image(canvas.width * 3, canvas.height * 3, QImage::Format_RGB32);
    // Font sizes are logical pixels at 96 dpi, whatever the screen says.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // A new QImage holds undefined pixels, so they are all set before painting.
    image.fill(ink());
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, image.width(), image.height()), content, format);
    // Painting has to finish before the image is handed out.
    painter.end();
    return image;
}

// Empty when the image could not be created, for instance for lack of memory, or when encoding
// fails.
std::optional<QByteArray> MarketShareCard::pngData(const MarketShareContent& content, MarketShareFormat format)
{
    const QImage image = render(content, format);
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
    return bytes;
}

// The id keeps instruments apart and the suffix the two formats. Neither price nor time is part of
// the name, so repeated calls for one pair give the same stem.
QString MarketShareCard::fileStem(const MarketShareContent& content, MarketShareFormat format)
{
    return QStringLiteral("Lomarin-") + QString::fromStdString(content.item().id())
           + (format == MarketShareFormat::story ? QStringLiteral("-Story") : QString());
}

std::optional<std::filesystem::path> MarketShareCard::writeForSharing(const MarketShareContent& content,
                                                                      MarketShareFormat format)
{
    const auto png = pngData(content, format);
    if (!png) return std::nullopt;
    // The view only borrows the bytes, so `png` must outlive the call.
    return SharePictureFolder::write(fileStem(content, format).toStdString(), std::string_view(png->constData(), static_cast<std::size_t>(png->size())));
}

} // namespace tirak
