/*
 * Draws a heart and runs the button that asks for an instrument to be added to or taken from the
 * favourites. heartPath() gives the one outline that both heartIcon() and paintEvent() use, so a
 * change of shape reaches both. A click only emits toggleRequested(); the look changes once
 * setFavorite() stores the new state in on_, from which the wording and the colour are taken.
 */
#include "TirakCore/views/prices/MarketFavoriteButton.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace tirak {

// Runs from the bottom tip up to the left lobe at 27% of the width, down to the notch at 20% of
// the height, then back mirrored. The horizontal factors pair up to 1 (0.27 with 0.73, -0.05 with
// 1.05), so changing one side alone makes the heart lopsided.
QPainterPath heartPath(const QRectF& box)
{
    QPainterPath heart;
    const qreal w = box.width();
    const qreal h = box.height();
    heart.moveTo(box.left() + w / 2, box.bottom());
    heart.cubicTo(box.left() + w * 0.1, box.top() + h * 0.62, box.left() - w * 0.05, box.top() + h * 0.2,
                  box.left() + w * 0.27, box.top());
    heart.cubicTo(box.left() + w * 0.4, box.top() - h * 0.06, box.left() + w * 0.48, box.top() + h * 0.1,
                  box.left() + w / 2, box.top() + h * 0.2);
    heart.cubicTo(box.left() + w * 0.52, box.top() + h * 0.1, box.left() + w * 0.6, box.top() - h * 0.06,
                  box.left() + w * 0.73, box.top());
    heart.cubicTo(box.left() + w * 1.05, box.top() + h * 0.2, box.left() + w * 0.9, box.top() + h * 0.62,
                  box.left() + w / 2, box.bottom());
    return heart;
}

QIcon heartIcon(const QColor& color, bool filled, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Logical units: a side of 16 gives a 32-pixel pixmap and a 14 by 12.6 box, leaving room
    // around it for half of the 1.4 outline.
    const QPainterPath heart = heartPath(QRectF(1, 1.5, side - 2, (side - 2) * 0.9));
    if (filled)
        painter.fillPath(heart, color);
    else
        painter.strokePath(heart, QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.end();
    return QIcon(pixmap);
}

MarketFavoriteButton::MarketFavoriteButton(MarketInstrument item, bool fa, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), fa_(fa)
{
    setFixedSize(29, 29);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("markets.favorite.") + QString::fromStdString(item_.id()));
    // Qt flips a checkable button before it emits clicked, so describe() afterwards sets the
    // checked state back to on_.
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT toggleRequested(item_);
        // The owner's answer decides; a click alone never flips the state.
        describe();
    });
    describe();
}

void MarketFavoriteButton::setFavorite(bool on)
{
    if (on == on_) return;
    on_ = on;
    describe();
    update();
}

QString MarketFavoriteButton::actionText() const
{
    if (on_) return fa_ ? QString::fromUtf8("حذف از علاقه\u200cمندی\u200cها") : QStringLiteral("Remove from favorites");
    return fa_ ? QString::fromUtf8("افزودن به علاقه\u200cمندی\u200cها") : QStringLiteral("Add to favorites");
}

void MarketFavoriteButton::describe()
{
    setAccessibleName(actionText() + QStringLiteral(" \u00B7 ") + QString::fromStdString(item_.name(fa_)));
    setToolTip(actionText());
    // The selected trait: a checked state while on.
    setCheckable(on_);
    // Has an effect only while the button is checkable, so it must follow setCheckable().
    setChecked(on_);
}

void MarketFavoriteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkPalette(*this);
    const QColor color = on_ ? TirakColors::gold(dark) : TirakColors::muted(dark);
    // A 12.5-point heart in the middle of the square.
    const qreal side = 12.5;
    // In the 29-pixel square the box starts at (8.25, 8.75) and is 11.25 high; the extra 0.5 makes
    // up for the heart being lower than it is wide.
    const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2 + 0.5, side, side * 0.9);
    const QPainterPath heart = heartPath(box);
    if (on_) {
        painter.fillPath(heart, color);
    } else {
        painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(heart);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace tirak
