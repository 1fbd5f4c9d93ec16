/*
 * Draws one line of text by a fixed chain: measure it at full size, derive a font scale from the
 * width, build the scaled font, then elide what is still too wide. The size hint, the queries and
 * painting share these steps, so what they report agrees with what is drawn. The setters return
 * early on an unchanged value, and the full-size width is kept until the text or the font changes.
 * Isolate characters are stripped for measuring and drawing but stay in the stored text.
 */
#include "TirakCore/views/common/ShrinkingLabel.h"

#include "TirakCore/views/common/TextWidths.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tirak {

QString withoutIsolates(QString text)
{
    text.remove(QChar(0x2066)).remove(QChar(0x2067)).remove(QChar(0x2068)).remove(QChar(0x2069));
    return text;
}

QString leftToRightIsolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

QString withoutMnemonic(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

ShrinkingLabel::ShrinkingLabel(qreal minScale, QWidget* parent) : QWidget(parent), minScale_(minScale)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkingLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    // A negative width marks it as unmeasured; naturalWidth() measures again when next asked.
    natural_ = -1;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ShrinkingLabel::setColor(const QColor& color)
{
    // Restyled with every new price: the same ink is no reason to paint.
    if (color == color_) return;
    color_ = color;
    update();
}

void ShrinkingLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == alignment_) return;
    alignment_ = alignment;
    update();
}

void ShrinkingLabel::setForceLeftToRight(bool ltr) { setTextDirection(ltr ? Qt::LeftToRight : Qt::LayoutDirectionAuto); }

void ShrinkingLabel::setTextDirection(Qt::LayoutDirection direction)
{
    if (direction == direction_) return;
    direction_ = direction;
    update();
}

void ShrinkingLabel::setElidesWholeWords(bool whole)
{
    if (whole == wholeWords_) return;
    wholeWords_ = whole;
    update();
}

void ShrinkingLabel::setBacking(const QColor& color)
{
    if (color == backing_) return;
    // The size hint changes only when the pill appears or goes; one valid colour replacing another
    // needs just a repaint.
    const bool padded = backing_.isValid() != color.isValid();
    backing_ = color;
    if (padded) updateGeometry();
    update();
}

Qt::LayoutDirection ShrinkingLabel::readingDirection() const
{
    if (direction_ != Qt::LayoutDirectionAuto) return direction_;
    return withoutIsolates(text_).isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Takes the label's whole width and subtracts the pill's padding itself. With a natural width of
// 200, no pill and a floor of 0.8, a width of 180 starts at 0.9, while 100 would need 0.5 and
// stops at 0.8.
qreal ShrinkingLabel::scaleFor(qreal width) const
{
    if (backing_.isValid()) width -= 2 * backingPadding;
    const qreal natural = naturalWidth();
    // Blank text measures 0, and leaving here also keeps the division below from dividing by zero.
    if (natural <= width || natural <= 0) return 1;
    qreal scale = std::max(minScale_, width / natural);
    // A scaled face is not exactly proportionally narrower (sizes snap to the
    // hinting grid): step down until the text really fits, or the floor.
    const QString shown = withoutIsolates(text_);
    while (scale > minScale_ && TextWidths::advance(scaledFont(scale), shown) > width)
        scale = std::max(minScale_, scale - 0.02);
    return scale;
}

QFont ShrinkingLabel::scaledFont(qreal scale) const
{
    QFont drawn = font();
    // A font sized in pixels reports a point size of -1. Its pixel size is scaled instead, rounded
    // down and held at 1 or more, because Qt refuses a pixel size of 0.
    if (font().pointSizeF() > 0)
        drawn.setPointSizeF(font().pointSizeF() * scale);
    else
        drawn.setPixelSize(std::max(1, int(std::floor(font().pixelSize() * scale))));
    return drawn;
}

QString ShrinkingLabel::drawnText(qreal width) const
{
    // scaleFor() removes the padding itself, while elided() expects the text's own room, so the
    // padding is subtracted here for the second one.
    return elided(scaledFont(scaleFor(width)), width - (backing_.isValid() ? 2 * backingPadding : 0));
}

QString ShrinkingLabel::elided(const QFont& font, qreal width) const
{
    const QString full = withoutIsolates(text_);
    // What fits whole is not shaped again to learn so.
    if (TextWidths::advance(font, full) <= width) return full;
    const QFontMetricsF metrics(font);
    const QString cut = metrics.elidedText(full, Qt::ElideRight, width);
    if (!wholeWords_ || cut == full) return cut;
    // Searching from the second last character skips the ellipsis. "Gold 18 ca…" has its last
    // space at 7, so the first seven characters are kept and the result is "Gold 18…".
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '), cut.size() - 2);
    const QString words = full.left(space).trimmed() + QChar(0x2026);
    // Without a space there is no word to go back to, and the cut inside the word stands.
    return space > 0 && metrics.horizontalAdvance(words) <= width ? words : cut;
}

qreal ShrinkingLabel::naturalWidth() const
{
    if (natural_ < 0) natural_ = TextWidths::advance(font(), withoutIsolates(text_));
    return natural_;
}

void ShrinkingLabel::changeEvent(QEvent* event)
{
    // Qt also sends this event when a font inherited from the parent changes, so the kept width
    // does not go stale there either.
    if (event->type() == QEvent::FontChange) natural_ = -1;
    QWidget::changeEvent(event);
}

QSize ShrinkingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int padding = backing_.isValid() ? 2 * backingPadding : 0;
    // Rounded up with a pixel to spare, so a label given its own hint draws at scale 1.
    return QSize(int(std::ceil(naturalWidth())) + 1 + padding,
                 int(std::ceil(metrics.height())));
}

QSize ShrinkingLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // A width of zero lets a layout squeeze the label below its text, which is when shrinking and
    // eliding take over.
    return QSize(0, int(std::ceil(metrics.height())));
}

// Repeats paintEvent()'s font, eliding and alignment without a painter; a change to one must be
// made in the other. In a box 100 wide, a text of 40 starts at 30 when centred and at 60 when
// right-aligned.
QRectF ShrinkingLabel::drawnArea() const
{
    const qreal padding = backing_.isValid() ? backingPadding : 0;
    const QRectF box = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    const QFont drawn = scaledFont(scaleFor(width()));
    const QString shown = elided(drawn, box.width());
    if (shown.isEmpty()) return {};
    const qreal advance = std::min(TextWidths::advance(drawn, shown), box.width());
    const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment_);
    qreal left = box.left();
    if (side & Qt::AlignRight)
        left = box.right() - advance;
    else if (side & Qt::AlignHCenter)
        left = box.left() + (box.width() - advance) / 2;
    return QRectF(left - padding, 0, advance + 2 * padding, height());
}

void ShrinkingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal padding = backing_.isValid() ? backingPadding : 0;
    const QRectF box = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    const QFont drawn = scaledFont(scaleFor(width()));
    painter.setFont(drawn);
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    const QString shown = elided(drawn, box.width());
    // The box's direction places the text; the text's own script orders it.
    const Qt::LayoutDirection direction = readingDirection();
    // visualAlignment() has already mirrored the side for the widget's direction. AlignAbsolute
    // keeps the text's own direction from mirroring it a second time.
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment_) | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    if (backing_.isValid() && !shown.isEmpty()) {
        const QRectF ink = painter.boundingRect(box, shown, option);
        const QRectF pill(ink.left() - padding, 0, ink.width() + 2 * padding, height());
        // The pill needs no pen and its own brush; restoring brings back the text's pen for
        // drawText().
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backing_);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.restore();
    }
    painter.drawText(box, shown, option);
}

} // namespace tirak
