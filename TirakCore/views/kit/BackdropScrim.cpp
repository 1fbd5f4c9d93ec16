#include "TirakCore/views/kit/BackdropScrim.h"

#include "TirakCore/views/common/TextWidths.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tirak {

QColor BackdropScrim::paper(bool dark)
{
    QColor paper = TirakColors::card(dark);
    paper.setAlphaF(0.9f);
    return paper;
}

void BackdropScrim::paint(QPainter& painter, const std::vector<QRectF>& areas, qreal width, qreal bottom,
                          const QColor& paper)
{
    qreal top = bottom;
    for (const QRectF& area : areas)
        if (!area.isEmpty()) top = std::min(top, area.top());
    top -= margin;
    if (top >= bottom) return;
    const qreal from = std::max<qreal>(0, top - fade);
    QLinearGradient band(0, from, 0, top);
    QColor clear = paper;
    clear.setAlpha(0);
    band.setColorAt(0, clear);
    band.setColorAt(1, paper);
    painter.save();
    painter.fillRect(QRectF(0, from, width, top - from), band);
    painter.fillRect(QRectF(0, top, width, bottom - top), paper);
    painter.restore();
}

QRectF BackdropScrim::textArea(const QLabel& label, const QWidget& ancestor)
{
    if (!label.isVisibleTo(&ancestor) || label.text().isEmpty()) return {};
    const QRect box = label.contentsRect();
    const qreal advance = std::min<qreal>(TextWidths::advance(label.font(), label.text()), box.width());
    // A label sets plain text by the text's own direction, not its layout's.
    const Qt::LayoutDirection direction = label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment side = QStyle::visualAlignment(direction, label.alignment());
    qreal left = box.left();
    if (side & Qt::AlignRight)
        left = box.right() + 1 - advance;
    else if (side & Qt::AlignHCenter)
        left = box.left() + (box.width() - advance) / 2;
    return QRectF(left, box.top(), advance, box.height()).translated(label.mapTo(&ancestor, QPoint(0, 0)));
}

QRectF BackdropScrim::widgetArea(const QWidget& widget, const QWidget& ancestor)
{
    if (!widget.isVisibleTo(&ancestor)) return {};
    return QRectF(QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size()));
}

} // namespace tirak
