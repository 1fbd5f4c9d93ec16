/*
 * Shows a popup frame next to its anchor widget. present settles the size first, gathers the
 * anchor's rectangle and the screen's available area in global coordinates, and leaves the
 * arithmetic to the static placement. The rounded shape is painted by hand on a translucent
 * window.
 */
#include "TirakCore/views/common/AnchoredPopover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace tirak {

AnchoredPopover::AnchoredPopover(QWidget* anchor) : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), anchor_(anchor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setLayoutDirection(anchor->layoutDirection());
    setLocale(anchor->locale());
}

QPoint AnchoredPopover::placement(const QRect& anchorGlobal, const QSize& size, const QRect& screen, bool rightToLeft)
{
    constexpr int gap = 6;
    // QRect::right() is left + width - 1, hence the + 1. With an anchor at 100, 80 wide, and a
    // popover 200 wide, right to left gives 179 + 1 - 200 = -20, which the clamp below moves to 0
    // on a screen starting there.
    int x = rightToLeft ? anchorGlobal.right() + 1 - size.width() : anchorGlobal.left();
    int y = anchorGlobal.bottom() + 1 + gap;
    if (!screen.isEmpty()) {
        if (y + size.height() > screen.bottom() + 1 && anchorGlobal.top() - gap - size.height() >= screen.top())
            y = anchorGlobal.top() - gap - size.height();
        // The inner max keeps the upper bound from falling below the lower one when the popover is
        // wider than the screen; std::clamp needs them in order.
        x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
        y = std::max(y, screen.top());
    }
    return {x, y};
}

void AnchoredPopover::present()
{
    if (!anchor_) return;
    adjustSize();
    const QRect anchorGlobal(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    QScreen* screen = anchor_->screen() ? anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    move(placement(anchorGlobal, size(), available, layoutDirection() == Qt::RightToLeft));
    show();
    raise();
}

void AnchoredPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void AnchoredPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the outline's stroke inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, palette().color(QPalette::Window));
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.8));
    painter.drawPath(shape);
}

} // namespace tirak
