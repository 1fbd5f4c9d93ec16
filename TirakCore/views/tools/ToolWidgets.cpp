/*
 * Draws the price tools' small widgets and badges directly with QPainter. The setters store text,
 * colours or an instrument and ask for a repaint; the paint events then work from the stored
 * values and the current size, font and palette. The badge widget chooses between two free
 * painting functions, one for instruments and one for toman. These take a painter and a rectangle,
 * so the share card draws its emblem through the same code.
 */
#include "TirakCore/views/tools/ToolWidgets.h"

#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tirak {

bool isDarkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

FittedText::FittedText(qreal minScale, QWidget* parent) : QWidget(parent), minScale_(minScale)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FittedText::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    // Both size hints are measured from the text, so the layout has to be told as well as the
    // painter; the early return above spares that work when the same text is set again.
    updateGeometry();
    update();
}

void FittedText::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void FittedText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QSize FittedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounding up and two spare pixels keep a fractional advance from triggering the shrinking in
    // paintEvent: 40.3 becomes 43. Empty text still takes a full line's height.
    return QSize(qCeil(metrics.horizontalAdvance(text_)) + 2, qCeil(metrics.height()));
}

QSize FittedText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(text_) * minScale_) + 2, qCeil(metrics.height()));
}

void FittedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont drawn = font();
    const qreal natural = QFontMetricsF(drawn).horizontalAdvance(text_);
    if (natural > width() && natural > 0) {
        // A text 200 wide in a width of 150 is drawn at 0.75. With a minimum of 0.5 and a width of
        // 80, the ratio 0.4 is raised to 0.5 and the line is then wider than the widget.
        const qreal scale = std::max(minScale_, width() / natural);
        drawn.setPointSizeF(font().pointSizeF() * scale);
    }
    painter.setFont(drawn);
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    // AlignAbsolute keeps left and right as given, where a right-to-left layout would mirror them.
    QTextOption option(alignment_ | Qt::AlignVCenter | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(QRectF(rect()), text_, option);
}

InstrumentBadge::InstrumentBadge(QWidget* parent) : QWidget(parent)
{
    setFixedSize(23, 23);
    // Decorative: the unit label beside it says the same.
    setAccessibleName({});
}

void InstrumentBadge::setInstrument(const std::optional<MarketInstrument>& item)
{
    item_ = item;
    update();
}

// Looks for a picture before painting, because the artwork painter is called only when there is
// one; the disc with letters covers the rest. A listed backdrop counts as a picture even if the
// chosen file is absent.
void paintInstrumentEmblem(QPainter& painter, const QRectF& rect, const MarketInstrument& item, bool dark)
{
    TirakImages& images = TirakImages::shared();
    const MarketArtworkChoice choice = MarketArtwork::choose(item);
    // asCrypto is dereferenced unchecked, which relies on the coin fit being chosen for crypto
    // instruments alone.
    const bool hasArtwork = choice.fit == ArtworkFit::coin
                                ? images.image(MarketArtwork::coinLogoName(*item.asCrypto()), "png") != nullptr
                                : images.image(choice.file.name, choice.file.extension) != nullptr
                                      || (choice.listedBackdrop && images.backdrop(*choice.listedBackdrop));
    if (hasArtwork) {
        paintMarketArtwork(painter, rect, item, dark, images);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 0.8));
    painter.setBrush(QColor(0x0B, 0x3D, 0x47));
    painter.drawEllipse(rect.adjusted(0.4, 0.4, -0.4, -0.4));
    const QString code = QString::fromStdString(item.id()).left(3);
    // A 22-pixel circle gives 7.04; below a height of 18.75 the floor of 6 takes over.
    painter.setFont(TirakFonts::font(std::max<qreal>(rect.height() * 0.32, 6), QFont::Bold, false));
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, code);
    painter.restore();
}

void paintTomanBadge(QPainter& painter, const QRectF& circle, const QColor& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    TirakImages& images = TirakImages::shared();
    auto flag = images.image("flag-ir", "png");
    if (!flag) flag = images.image("flag-ir", "svg");
    if (flag) {
        flag->paint(painter, placedRect(flag->size(), circle, ContentMode::fill));
    } else {
        // The flag's three bands, should the bundle lack it.
        const qreal band = circle.height() / 3;
        painter.fillRect(QRectF(circle.left(), circle.top(), circle.width(), band), QColor(0x23, 0x9F, 0x40));
        painter.fillRect(QRectF(circle.left(), circle.top() + band, circle.width(), band), Qt::white);
        // One pixel more than a third, so that rounding leaves no gap at the bottom; the clip
        // trims the excess.
        painter.fillRect(QRectF(circle.left(), circle.top() + 2 * band, circle.width(), band + 1),
                         QColor(0xDA, 0x00, 0x00));
    }
    // The clip goes first, or its edge could cut into the ring, which is inset by half its pen
    // width to stay inside the circle.
    painter.setClipping(false);
    painter.setPen(QPen(ring, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.3, 0.3, -0.3, -0.3));
    painter.restore();
}

void InstrumentBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.5, 0.5, width() - 1, height() - 1);
    if (item_) {
        paintInstrumentEmblem(painter, circle, *item_, isDarkPalette(*this));
        return;
    }
    QColor ring = palette().color(QPalette::WindowText);
    ring.setAlphaF(0.12f);
    paintTomanBadge(painter, circle, ring);
}

CapsuleKey::CapsuleKey(const QString& title, Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph)
{
    setText(title);
    // A click must not take the keyboard focus away from the widget that receives typed digits.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(56);
}

void CapsuleKey::setColors(const QColor& face, const QColor& fill)
{
    face_ = face;
    fill_ = fill;
    update();
}

void CapsuleKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = fill_;
    // A pressed light key gets darker and a pressed dark one lighter, so the press shows on both
    // kinds of fill.
    if (isDown()) fill = fill.lightness() > 128 ? fill.darker(112) : fill.lighter(130);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QPointF c = capsule.center();
    QPen pen(face_, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    switch (glyph_) {
    case Glyph::none:
        painter.setFont(font());
        painter.drawText(capsule, Qt::AlignCenter, text());
        break;
    case Glyph::deleteLeft: {
        // A key cap pointing left with a cross in it.
        QPainterPath cap;
        cap.moveTo(c.x() - 11, c.y());
        cap.lineTo(c.x() - 5, c.y() - 7);
        cap.lineTo(c.x() + 11, c.y() - 7);
        cap.lineTo(c.x() + 11, c.y() + 7);
        cap.lineTo(c.x() - 5, c.y() + 7);
        cap.closeSubpath();
        painter.drawPath(cap);
        // The cross is centred 3 right of the middle, where the cap's rectangular part from -5 to
        // 11 has its centre.
        painter.drawLine(QPointF(c.x() - 0.5, c.y() - 3.5), QPointF(c.x() + 6.5, c.y() + 3.5));
        painter.drawLine(QPointF(c.x() + 6.5, c.y() - 3.5), QPointF(c.x() - 0.5, c.y() + 3.5));
        break;
    }
    case Glyph::swapVertical:
        painter.drawLine(QPointF(c.x() - 4, c.y() + 8), QPointF(c.x() - 4, c.y() - 8));
        painter.drawLine(QPointF(c.x() - 8, c.y() - 4), QPointF(c.x() - 4, c.y() - 8));
        painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x() - 4, c.y() - 8));
        painter.drawLine(QPointF(c.x() + 4, c.y() - 8), QPointF(c.x() + 4, c.y() + 8));
        painter.drawLine(QPointF(c.x(), c.y() + 4), QPointF(c.x() + 4, c.y() + 8));
        painter.drawLine(QPointF(c.x() + 8, c.y() + 4), QPointF(c.x() + 4, c.y() + 8));
        break;
    case Glyph::equal:
        pen.setWidthF(2.2);
        // The painter holds its own copy of the pen, so the new width counts only once it is set
        // again.
        painter.setPen(pen);
        painter.drawLine(QPointF(c.x() - 7, c.y() - 3.5), QPointF(c.x() + 7, c.y() - 3.5));
        painter.drawLine(QPointF(c.x() - 7, c.y() + 3.5), QPointF(c.x() + 7, c.y() + 3.5));
        break;
    }
}

} // namespace tirak
