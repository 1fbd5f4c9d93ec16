/*
 * Draws a symbol in one colour, from the bundle's glyph if there is one and otherwise from lines
 * and curves. paintSymbol does the work: it fits a square into the box, settles the chevron's
 * direction, tries paintGlyph and falls back to its own switch. symbolPixmap and symbolIcon wrap
 * it for callers that need an image. No state is kept between calls.
 */
#include "TirakApp/calendar/CalendarSymbols.h"

#include "TirakCore/views/kit/TirakImages.h"

#include <QPainter>
#include <QPainterPath>

namespace tirak {
namespace {

// The Tabler glyph of a symbol in the bundle; none for the plain dot.
const char* bundleName(CalendarSymbol symbol, bool backward)
{
    switch (symbol) {
    case CalendarSymbol::chevronBackward:
    case CalendarSymbol::chevronForward:
        // The flag decides, not the symbol, because paintSymbol has already mirrored it for right
        // to left.
        return backward ? "symbol-chevron.backward" : "symbol-chevron.forward";
    case CalendarSymbol::chevronDown:
        return "symbol-chevron.down";
    case CalendarSymbol::flag:
        return "symbol-flag.fill";
    case CalendarSymbol::globe:
        return "symbol-globe";
    case CalendarSymbol::dot:
        // Makes paintGlyph return false, so the dot is always drawn by paintSymbol.
        return nullptr;
    case CalendarSymbol::calendar:
        return "symbol-calendar";
    case CalendarSymbol::circle:
        return "symbol-circle";
    case CalendarSymbol::checkmarkCircle:
        return "symbol-checkmark.circle.fill";
    case CalendarSymbol::exclamationCircle:
        return "symbol-exclamationmark.circle";
    case CalendarSymbol::checkmark:
        return "symbol-checkmark";
    case CalendarSymbol::copy:
        return "symbol-doc.on.doc";
    }
    return nullptr;
}

// Draws the bundle's glyph tinted in one colour; false when it is missing.
bool paintGlyph(QPainter& painter, const QRectF& box, const char* name, const QColor& color)
{
    if (!name)
        return false;
    const auto art = TirakImages::shared().image(name, "svg");
    if (!art)
        return false;
    // Rendered at three times the box, so a 12-point symbol becomes 36 by 36 pixels and stays
    // sharp on dense screens.
    const qreal scale = 3;
    QImage image(QSize(qCeil(box.width() * scale), qCeil(box.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter tint(&image);
        tint.setRenderHint(QPainter::Antialiasing);
        art->paint(tint, placedRect(art->size(), QRectF(image.rect()), ContentMode::fit));
        // SourceIn keeps the glyph's coverage and replaces its colour. It works only because the
        // image began transparent; on an opaque ground the fill would colour the whole square.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, image);
    painter.restore();
    return true;
}

} // namespace

void paintSymbol(QPainter& painter, const QRectF& box, CalendarSymbol symbol, const QColor& color, bool rightToLeft)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The largest centred square: a box of 20 by 12 gives a side of 12, starting 4 from the left.
    const qreal s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // A ninth of the side but at least 1: 18 gives 2, and anything up to 9 gives 1.
    const qreal stroke = qMax(1.0, s / 9);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Maps fractions of the square to points, so the shapes below are written once for every size.
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };

    bool backward = symbol == CalendarSymbol::chevronBackward;
    // Only the two sideways chevrons have a direction to mirror.
    if (rightToLeft && (symbol == CalendarSymbol::chevronBackward || symbol == CalendarSymbol::chevronForward))
        backward = !backward;
    if (paintGlyph(painter, r, bundleName(symbol, backward), color)) {
        // Balances the save() above on the early way out.
        painter.restore();
        return;
    }

    switch (symbol) {
    case CalendarSymbol::chevronBackward:
    case CalendarSymbol::chevronForward: {
        pen.setWidthF(qMax(1.2, s / 7));
        painter.setPen(pen);
        // Each pair adds up to 1, so the two directions are exact mirror images.
        const qreal tip = backward ? 0.32 : 0.68;
        const qreal tail = backward ? 0.64 : 0.36;
        painter.drawPolyline(QPolygonF{at(tail, 0.18), at(tip, 0.5), at(tail, 0.82)});
        break;
    }
    case CalendarSymbol::chevronDown:
        pen.setWidthF(qMax(1.2, s / 7));
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF{at(0.2, 0.36), at(0.5, 0.66), at(0.8, 0.36)});
        break;
    case CalendarSymbol::flag: {
        painter.setPen(pen);
        painter.drawLine(at(0.22, 0.1), at(0.22, 0.92));
        QPainterPath cloth;
        cloth.moveTo(at(0.22, 0.12));
        cloth.cubicTo(at(0.45, 0.02), at(0.6, 0.24), at(0.86, 0.12));
        cloth.lineTo(at(0.86, 0.58));
        cloth.cubicTo(at(0.6, 0.7), at(0.45, 0.48), at(0.22, 0.58));
        cloth.closeSubpath();
        // The outline pen is still set, so the cloth is both filled and stroked in the same
        // colour.
        painter.setBrush(color);
        painter.drawPath(cloth);
        break;
    }
    case CalendarSymbol::globe: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = r.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08);
        painter.drawEllipse(ring);
        // A narrower ellipse inside the ring is the meridian, and the line after it the equator.
        painter.drawEllipse(QRectF(ring.center().x() - ring.width() * 0.22, ring.top(), ring.width() * 0.44,
                                   ring.height()));
        painter.drawLine(QPointF(ring.left(), ring.center().y()), QPointF(ring.right(), ring.center().y()));
        break;
    }
    case CalendarSymbol::dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r);
        break;
    case CalendarSymbol::calendar: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF page(at(0.1, 0.18), at(0.9, 0.9));
        painter.drawRoundedRect(page, s * 0.12, s * 0.12);
        painter.drawLine(at(0.1, 0.4), at(0.9, 0.4));
        painter.drawLine(at(0.32, 0.08), at(0.32, 0.26));
        painter.drawLine(at(0.68, 0.08), at(0.68, 0.26));
        break;
    }
    case CalendarSymbol::circle:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the inset keeps the outline within the square.
        painter.drawEllipse(r.adjusted(stroke, stroke, -stroke, -stroke));
        break;
    case CalendarSymbol::checkmarkCircle: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        // The tick is white whatever the colour, since the disc beneath is filled with that
        // colour.
        QPen check(Qt::white, qMax(1.2, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(check);
        painter.drawPolyline(QPolygonF{at(0.29, 0.52), at(0.44, 0.67), at(0.72, 0.37)});
        break;
    }
    case CalendarSymbol::exclamationCircle:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r.adjusted(stroke, stroke, -stroke, -stroke));
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.56));
        // With the round cap a point becomes a dot as wide as the stroke.
        painter.drawPoint(at(0.5, 0.72));
        break;
    case CalendarSymbol::checkmark:
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF{at(0.18, 0.52), at(0.4, 0.74), at(0.82, 0.28)});
        break;
    case CalendarSymbol::copy:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(at(0.34, 0.3), at(0.88, 0.9)), s * 0.08, s * 0.08);
        // The sheet behind is left open where the front one covers it.
        painter.drawPolyline(QPolygonF{at(0.66, 0.16), at(0.66, 0.12), at(0.14, 0.12), at(0.14, 0.7), at(0.2, 0.7)});
        break;
    }
    painter.restore();
}

QPixmap symbolPixmap(CalendarSymbol symbol, const QColor& color, qreal size, bool rightToLeft, qreal devicePixelRatio)
{
    // Rounded up so that a fractional ratio loses no edge: 11 at 1.25 gives 14 pixels.
    const int pixels = qCeil(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // Set before the painter starts, which then works in points, so the box below is given in size
    // and not in pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    paintSymbol(painter, QRectF(0, 0, size, size), symbol, color, rightToLeft);
    // Ended explicitly so that the pixmap is no longer being painted on when it is returned.
    painter.end();
    return pixmap;
}

// The icon holds this one pixmap, at the default device pixel ratio; a new colour or direction
// needs a new icon.
QIcon symbolIcon(CalendarSymbol symbol, const QColor& color, qreal size, bool rightToLeft)
{
    return QIcon(symbolPixmap(symbol, color, size, rightToLeft));
}

} // namespace tirak
