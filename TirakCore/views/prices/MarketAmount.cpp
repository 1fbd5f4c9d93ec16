/*
 * Lays out and paints a price as a number and a smaller unit on one line, or the word for a
 * missing price, fitted to the widget's width. The text is kept as given and split again whenever
 * it is needed; the font methods size the two runs for a scale. drawn() settles scale, eliding and
 * position, and painting, drawnText() and drawnArea() go through it, so they agree. The width at
 * full size is cached until the amount changes. spokenPrice() is separate and builds its sentence
 * straight from a quote.
 */
#include "TirakCore/views/prices/MarketAmount.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/common/TextWidths.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/PriceLabels.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tirak {

namespace {

// The smallest font size a unit gets, both at full size and when the amount shrinks.
constexpr qreal unitFloor = 9;

QString unavailableText(bool fa) { return fa ? QString::fromUtf8("در دسترس نیست") : QStringLiteral("Unavailable"); }

} // namespace

MarketAmount::MarketAmount(const QString& text, bool available, bool fa, qreal size, QWidget* parent)
    : QWidget(parent), text_(text), available_(available), fa_(fa), size_(size)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks and hovers go through to the card or row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(available_ ? isolatedText() : unavailableText(fa_));
}

void MarketAmount::setAmount(const QString& text, bool available)
{
    // An unchanged amount costs no new layout or repaint.
    if (text == text_ && available == available_) return;
    text_ = text;
    available_ = available;
    // Marks the cached width as unknown; otherwise sizeHint() would go on reporting the old
    // amount's width.
    natural_ = -1;
    setAccessibleName(available_ ? isolatedText() : unavailableText(fa_));
    updateGeometry();
    update();
}

void MarketAmount::setRightAligned(bool right)
{
    // The side changes where the text starts, not its size, so a repaint is enough.
    right_ = right;
    update();
}

MarketAmount::Runs MarketAmount::styledAmount() const
{
    // Isolate marks are taken off before the split. At size 20 the unit gets 10.2; at size 14 it
    // would get 7.14 and is raised to 9.
    const MarketFormat::AmountParts parts = MarketFormat::amountParts(withoutIsolates(text_).toStdString());
    return {QString::fromStdString(parts.number), QString::fromStdString(parts.unit), size_,
            std::max(size_ * 0.51, unitFloor)};
}

// Old marks are stripped first, so text that comes with isolates isn't wrapped twice.
QString MarketAmount::isolatedText() const { return leftToRightIsolated(withoutIsolates(text_)); }

QString MarketAmount::shownText() const { return available_ ? withoutIsolates(text_) : unavailableText(fa_); }

QFont MarketAmount::numberFont(qreal scale) const
{
    return TirakFonts::font(styledAmount().numberSize * scale, QFont::DemiBold, false);
}

QFont MarketAmount::unitFont(qreal scale) const
{
    // Persian unit words need the Persian face. A number shrunk to fit keeps
    // its unit at the smallest size that still reads.
    const qreal size = styledAmount().unitSize;
    // At size 20 and scale 0.73 the unit would be 7.4 and stays at 9, so it shrinks less than the
    // number does.
    return TirakFonts::font(std::max(size * scale, std::min(size, unitFloor)), QFont::Medium, fa_);
}

QFont MarketAmount::unavailableFont() const { return TirakFonts::font(std::min(size_, 15.0), QFont::Normal, fa_); }

QFont MarketAmount::fittedUnavailableFont(qreal width) const
{
    // Words, not a number: allowed a little smaller than an amount. A scaled
    // face is not exactly proportionally narrower, so the scale is stepped
    // down until the words fit.
    const QString words = unavailableText(fa_);
    const qreal size = std::min(size_, 15.0);
    qreal scale = 1;
    QFont font = unavailableFont();
    // The step is clamped to exactly 0.6, which ends the loop even if the words are still too
    // wide; drawnUnavailable() then elides them.
    while (TextWidths::advance(font, words) > width && scale > 0.6) {
        scale = std::max(0.6, scale - 0.02);
        font = TirakFonts::font(size * scale, QFont::Normal, fa_);
    }
    return font;
}

QString MarketAmount::drawnUnavailable(qreal width) const
{
    return QFontMetricsF(fittedUnavailableFont(width)).elidedText(unavailableText(fa_), Qt::ElideRight, width);
}

qreal MarketAmount::naturalWidth() const
{
    // Any value from 0 up is a finished measurement. Both branches below store theirs.
    if (natural_ >= 0) return natural_;
    if (!available_) return natural_ = TextWidths::advance(unavailableFont(), unavailableText(fa_));
    const Runs runs = styledAmount();
    natural_ = TextWidths::advance(numberFont(1), runs.number)
               + (runs.unit.isEmpty() ? 0 : TextWidths::advance(unitFont(1), runs.unit));
    return natural_;
}

QSize MarketAmount::sizeHint() const
{
    const qreal height = available_ ? QFontMetricsF(numberFont(1)).height() : QFontMetricsF(unavailableFont()).height();
    // Rounded up with a pixel to spare, so at this width the amount is drawn at full size.
    return {int(std::ceil(naturalWidth())) + 1, int(std::ceil(height))};
}

// A minimum width of zero lets a layout squeeze the amount; drawn() then does the fitting.
QSize MarketAmount::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MarketAmount::changeEvent(QEvent* event)
{
    // The colours are picked from the palette while painting, so a new palette needs a repaint.
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

MarketAmount::Drawn MarketAmount::drawn() const
{
    Drawn drawn;
    if (!available_) {
        drawn.unitFont = fittedUnavailableFont(width());
        drawn.unit = drawnUnavailable(width());
        drawn.width = QFontMetricsF(drawn.unitFont).horizontalAdvance(drawn.unit);
    } else {
        const qreal natural = naturalWidth();
        // Down to the usual floor first; a number and unit still too wide
        // shrink on rather than lose the unit that says what they mean.
        qreal scale = natural > width() && natural > 0 ? std::max(minimumScale, width() / natural) : 1.0;
        if (natural * scale > width() && natural > 0) scale = std::max(lastResortScale, width() * 0.98 / natural);
        const Runs runs = styledAmount();
        // A face is not exactly proportionally narrower when scaled (sizes
        // snap to the hinting grid): step down until the runs really fit.
        const auto advanceAt = [&](qreal at) {
            return TextWidths::advance(numberFont(at), runs.number)
                   + (runs.unit.isEmpty() ? 0 : TextWidths::advance(unitFont(at), runs.unit));
        };
        // Skipped at full size. The lower bound ends it at 0.5 whether or not the runs fit.
        while (scale < 1 && scale > lastResortScale && advanceAt(scale) > width())
            scale = std::max(lastResortScale, scale - 0.02);
        drawn.numberFont = numberFont(scale);
        drawn.unitFont = unitFont(scale);
        const QFontMetricsF numberMetrics(drawn.numberFont);
        const QFontMetricsF unitMetrics(drawn.unitFont);
        const qreal available = width();
        drawn.number = runs.number;
        drawn.unit = runs.unit;
        // Beyond even that: the number is elided, never its unit.
        const qreal unitWidth = drawn.unit.isEmpty() ? 0 : unitMetrics.horizontalAdvance(drawn.unit);
        // The unit's width is set aside first and the number gets the rest, or zero when the unit
        // alone is too wide.
        if (numberMetrics.horizontalAdvance(drawn.number) + unitWidth > available)
            drawn.number = numberMetrics.elidedText(drawn.number, Qt::ElideRight, std::max<qreal>(0, available - unitWidth));
        // Measured again because eliding may have shortened the number, and the right-aligned
        // start depends on it.
        drawn.width = numberMetrics.horizontalAdvance(drawn.number)
                      + (drawn.unit.isEmpty() ? 0 : unitMetrics.horizontalAdvance(drawn.unit));
    }
    // Text wider than the widget starts at 0, not at a negative x.
    drawn.x = right_ ? std::max<qreal>(0, width() - drawn.width) : 0;
    return drawn;
}

QString MarketAmount::drawnText() const
{
    const Drawn text = drawn();
    return text.number + text.unit;
}

QRectF MarketAmount::drawnArea() const
{
    const Drawn text = drawn();
    return {text.x, 0, std::min<qreal>(text.width, width()), qreal(height())};
}

void MarketAmount::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = isDarkPalette(*this);
    const Drawn text = drawn();
    if (!available_) {
        painter.setFont(text.unitFont);
        painter.setPen(TirakColors::muted(dark));
        // AlignAbsolute keeps left and right as they are; without it Qt would swap them for
        // right-to-left text.
        QTextOption option((right_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        option.setTextDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(rect()), text.unit, option);
        return;
    }
    const QFontMetricsF numberMetrics(text.numberFont);
    const QFontMetricsF unitMetrics(text.unitFont);
    // Centres the number's ascent and descent: with height 20, ascent 12 and descent 4 the
    // baseline is at 14, leaving 2 above and below.
    const qreal baseline = (height() + numberMetrics.ascent() - numberMetrics.descent()) / 2;
    QTextOption ltr(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignBottom);
    ltr.setTextDirection(Qt::LeftToRight);
    ltr.setWrapMode(QTextOption::NoWrap);
    painter.setFont(text.numberFont);
    painter.setPen(TirakColors::ink(dark));
    painter.drawText(QPointF(text.x, baseline), text.number);
    if (!text.unit.isEmpty()) {
        painter.setFont(text.unitFont);
        painter.setPen(TirakColors::muted(dark));
        // The box ends at the baseline plus the unit's own descent, so bottom alignment puts both
        // runs on one baseline despite their different sizes.
        painter.drawText(QRectF(text.x + numberMetrics.horizontalAdvance(text.number), 0, width(),
                                baseline + unitMetrics.descent()),
                         text.unit, ltr);
    }
}

QString spokenPrice(const MarketPriceDisplay& quote, const MarketInstrument& item, bool fa)
{
    // Without a time there is no quote, and nothing else is read out.
    if (!quote.asOf) return unavailableText(fa);
    QStringList parts;
    parts << QString::fromStdString(quote.accessibilityPrimary());
    if (quote.primaryNote) parts << QString::fromStdString(*quote.primaryNote);
    if (const auto& secondary = quote.accessibilitySecondary()) parts << QString::fromStdString(*secondary);
    // One delay is spoken at most, and an old price takes precedence over an old conversion rate.
    if (quote.isStale)
        parts << (fa ? QString::fromUtf8("نرخ قدیمی") : QStringLiteral("Delayed price"));
    else if (quote.secondaryIsStale)
        parts << (fa ? QString::fromUtf8("نرخ تبدیل قدیمی") : QStringLiteral("Delayed conversion rate"));
    if (quote.change) parts << marketChangeLabel(item, quote, fa) + QLatin1Char(' ') + QString::fromStdString(*quote.change);
    return parts.join(fa ? QString::fromUtf8("، ") : QStringLiteral(", "));
}

} // namespace tirak
