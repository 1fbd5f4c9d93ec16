/*
 * Draws one glyph as a stroked path on a 24-unit grid that is scaled and centred in the given
 * rectangle, leaving the painter's state as it was.
 */
#include "TirakApp/campaigns/SupportGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace tirak {

void paintSupportGlyph(QPainter& painter, const QRectF& rect, SupportGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size, so the glyph stays square and is centred along the longer
    // one.
    const qreal side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The width is in grid units and grows with the glyph: a 48-pixel side doubles the scale, so
    // the stroke is 4 pixels wide.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (glyph) {
    case SupportGlyph::envelope:
        path.addRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        path.moveTo(3, 7);
        path.lineTo(12, 13);
        path.lineTo(21, 7);
        break;
    case SupportGlyph::close:
        path.moveTo(18, 6);
        path.lineTo(6, 18);
        path.moveTo(6, 6);
        path.lineTo(18, 18);
        break;
    case SupportGlyph::check:
        path.moveTo(5, 12);
        path.lineTo(10, 17);
        path.lineTo(20, 7);
        break;
    case SupportGlyph::send:
        path.moveTo(10, 14);
        path.lineTo(21, 3);
        path.moveTo(21, 3);
        path.lineTo(14.5, 21);
        path.lineTo(10, 14);
        path.lineTo(3, 9.5);
        path.lineTo(21, 3);
        break;
    case SupportGlyph::checkCircle:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(9, 12);
        path.lineTo(11, 14);
        path.lineTo(15, 10);
        break;
    case SupportGlyph::alertCircle:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(12, 8);
        path.lineTo(12, 12);
        path.moveTo(12, 16);
        // A line this short is drawn by its round caps alone, which makes the dot of the mark.
        path.lineTo(12.01, 16);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace tirak
