#include "TirakCore/views/prices/MarketAmount.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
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

QString unavailableText(bool fa) { return fa ? QString::fromUtf8("در دسترس نیست") : QStringLiteral("Unavailable"); }

} // namespace

MarketAmount::MarketAmount(const QString& text, bool available, bool fa, qreal size, QWidget* parent)
    : QWidget(parent), text_(text), available_(available), fa_(fa), size_(size)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(available_ ? isolatedText() : unavailableText(fa_));
}

void MarketAmount::setAmount(const QString& text, bool available)
{
    if (text == text_ && available == available_) return;
    text_ = text;
    available_ = available;
    setAccessibleName(available_ ? isolatedText() : unavailableText(fa_));
    updateGeometry();
    update();
}

void MarketAmount::setRightAligned(bool right)
{
    right_ = right;
    update();
}

MarketAmount::Runs MarketAmount::styledAmount() const
{
    const MarketFormat::AmountParts parts = MarketFormat::amountParts(withoutIsolates(text_).toStdString());
    return {QString::fromStdString(parts.number), QString::fromStdString(parts.unit), size_,
            std::max(size_ * 0.51, 9.0)};
}

QString MarketAmount::isolatedText() const { return leftToRightIsolated(withoutIsolates(text_)); }

QString MarketAmount::shownText() const { return available_ ? withoutIsolates(text_) : unavailableText(fa_); }

QFont MarketAmount::numberFont(qreal scale) const
{
    return TirakFonts::font(styledAmount().numberSize * scale, QFont::DemiBold, false);
}

QFont MarketAmount::unitFont(qreal scale) const
{
    // Persian unit words need the Persian face.
    return TirakFonts::font(styledAmount().unitSize * scale, QFont::Medium, fa_);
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
    while (QFontMetricsF(font).horizontalAdvance(words) > width && scale > 0.6) {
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
    if (!available_) return QFontMetricsF(unavailableFont()).horizontalAdvance(unavailableText(fa_));
    const Runs runs = styledAmount();
    return QFontMetricsF(numberFont(1)).horizontalAdvance(runs.number)
           + (runs.unit.isEmpty() ? 0 : QFontMetricsF(unitFont(1)).horizontalAdvance(runs.unit));
}

QSize MarketAmount::sizeHint() const
{
    const qreal height = available_ ? QFontMetricsF(numberFont(1)).height() : QFontMetricsF(unavailableFont()).height();
    return {int(std::ceil(naturalWidth())) + 1, int(std::ceil(height))};
}

QSize MarketAmount::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MarketAmount::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void MarketAmount::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = isDarkPalette(*this);
    const Qt::Alignment side = (right_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    if (!available_) {
        painter.setFont(fittedUnavailableFont(width()));
        painter.setPen(TirakColors::muted(dark));
        QTextOption option(side | Qt::AlignVCenter);
        option.setTextDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(rect()), drawnUnavailable(width()), option);
        return;
    }
    const qreal natural = naturalWidth();
    const qreal scale = natural > width() && natural > 0 ? std::max(minimumScale, width() / natural) : 1.0;
    const Runs runs = styledAmount();
    const QFont number = numberFont(scale);
    const QFont unit = unitFont(scale);
    const QFontMetricsF numberMetrics(number);
    const QFontMetricsF unitMetrics(unit);
    const qreal baseline = (height() + numberMetrics.ascent() - numberMetrics.descent()) / 2;
    qreal available = width();
    QString numberText = runs.number;
    QString unitText = runs.unit;
    // Beyond the floor: drop the unit's last words first (never half a
    // word), then elide the number.
    const qreal numberWidth = numberMetrics.horizontalAdvance(numberText);
    if (numberWidth + unitMetrics.horizontalAdvance(unitText) > available) {
        const qreal room = available - numberWidth;
        QStringList words = unitText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        unitText.clear();
        while (!words.isEmpty()) {
            words.removeLast();
            const QString shorter = QLatin1Char(' ') + words.join(QLatin1Char(' ')) + QChar(0x2026);
            if (!words.isEmpty() && unitMetrics.horizontalAdvance(shorter) <= room) {
                unitText = shorter;
                break;
            }
        }
        if (numberWidth > available) numberText = numberMetrics.elidedText(numberText, Qt::ElideRight, available);
    }
    const qreal drawn = numberMetrics.horizontalAdvance(numberText)
                        + (unitText.isEmpty() ? 0 : unitMetrics.horizontalAdvance(unitText));
    const qreal x = right_ ? std::max<qreal>(0, width() - drawn) : 0;
    QTextOption ltr(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignBottom);
    ltr.setTextDirection(Qt::LeftToRight);
    ltr.setWrapMode(QTextOption::NoWrap);
    painter.setFont(number);
    painter.setPen(TirakColors::ink(dark));
    painter.drawText(QPointF(x, baseline), numberText);
    if (!unitText.isEmpty()) {
        painter.setFont(unit);
        painter.setPen(TirakColors::muted(dark));
        painter.drawText(QRectF(x + numberMetrics.horizontalAdvance(numberText), 0, width(), baseline + unitMetrics.descent()),
                         unitText, ltr);
    }
}

QString spokenPrice(const MarketPriceDisplay& quote, const MarketInstrument& item, bool fa)
{
    if (!quote.asOf) return unavailableText(fa);
    QStringList parts;
    parts << QString::fromStdString(quote.accessibilityPrimary());
    if (quote.primaryNote) parts << QString::fromStdString(*quote.primaryNote);
    if (const auto& secondary = quote.accessibilitySecondary()) parts << QString::fromStdString(*secondary);
    if (quote.isStale)
        parts << (fa ? QString::fromUtf8("نرخ قدیمی") : QStringLiteral("Delayed price"));
    else if (quote.secondaryIsStale)
        parts << (fa ? QString::fromUtf8("نرخ تبدیل قدیمی") : QStringLiteral("Delayed conversion rate"));
    if (quote.change) parts << marketChangeLabel(item, quote, fa) + QLatin1Char(' ') + QString::fromStdString(*quote.change);
    return parts.join(fa ? QString::fromUtf8("، ") : QStringLiteral(", "));
}

} // namespace tirak
