#include "TirakCore/views/kit/BackdropScrim.h"

#include "TirakCore/views/common/TextWidths.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace tirak {

QColor BackdropScrim::paper(bool dark)
{
    QColor paper = TirakColors::card(dark);
    paper.setAlphaF(0.9f);
    return paper;
}

void BackdropScrim::paint(QPainter& painter, const std::vector<QRectF>& areas, const QColor& paper)
{
    QPainterPath patches;
    patches.setFillRule(Qt::WindingFill);
    for (const QRectF& area : areas) {
        if (area.isEmpty()) continue;
        const QRectF patch = area.adjusted(-margin, -margin / 2, margin, margin / 2);
        const qreal radius = std::min<qreal>(patch.height() / 2, 10);
        patches.addRoundedRect(patch, radius, radius);
    }
    if (patches.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled once by winding, so where patches overlap the paper is no denser.
    painter.fillPath(patches, paper);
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
