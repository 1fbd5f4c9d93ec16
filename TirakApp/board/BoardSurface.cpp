/*
 * Paints the board's rounded surface in two separate passes and names its lanes. The fill and the
 * outline take the same rectangle and radius, so their outer edges match when the caller passes
 * the same values to both. Each pass gets its opacity from a small function that also takes the
 * desktop's setting. The lane functions map a column to its text or symbol name.
 */
#include "TirakApp/board/BoardSurface.h"

#include "TirakCore/views/kit/TirakColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tirak {
namespace {

constexpr qreal outlineWidth = 0.6;

} // namespace

qreal boardSurfaceFillOpacity(const BoardSurfaceStyle& style, bool reduceTransparency)
{
    return reduceTransparency ? 1.0 : style.opacity;
}

qreal boardSurfaceOutlineOpacity(bool increasedContrast)
{
    return increasedContrast ? 0.8 : 0.23;
}

void paintBoardSurfaceFill(QPainter& painter, const QRectF& rect, const BoardSurfaceStyle& style,
                           bool reduceTransparency)
{
    QColor fill = style.fill;
    // Multiplies the colour's own alpha: 0.5 with a style opacity of 0.8 gives 0.4. Under reduced
    // transparency the factor is 1, so the 0.5 stays.
    fill.setAlphaF(fill.alphaF() * boardSurfaceFillOpacity(style, reduceTransparency));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, style.radius, style.radius);
    // Saved and restored so that the antialiasing hint does not carry over to what the caller
    // draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
    painter.restore();
}

void paintBoardSurfaceOutline(QPainter& painter, const QRectF& rect, const BoardSurfaceStyle& style, bool dark,
                              bool increasedContrast)
{
    // The line inside the edge, filled as a ring: stroking a hairline round
    // a rounded rectangle costs the raster engine several times as much,
    // and every card draws one.
    const QRectF inner = rect.adjusted(outlineWidth, outlineWidth, -outlineWidth, -outlineWidth);
    // A radius of 10 becomes 9.4, which keeps the ring equally wide round the corners; one under
    // 0.6 stops at 0.
    const qreal innerRadius = std::max<qreal>(0, style.radius - outlineWidth);
    QColor line = TirakColors::line(dark);
    // Replaces the line colour's alpha, where the fill multiplies its own.
    line.setAlphaF(boardSurfaceOutlineOpacity(increasedContrast));
    QPainterPath ring;
    // The inner area lies within both rectangles, so odd-even counts it twice and leaves it empty;
    // a winding fill would cover the whole card.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect, style.radius, style.radius);
    ring.addRoundedRect(inner, innerRadius, innerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ring, line);
    painter.restore();
}

QString laneTitle(TaskColumn column, bool fa)
{
    switch (column) {
    case TaskColumn::todo:
        return fa ? QStringLiteral("برای انجام") : QStringLiteral("To Do");
    case TaskColumn::inProgress:
        return fa ? QStringLiteral("در حال انجام") : QStringLiteral("In Progress");
    case TaskColumn::done:
        // The escape is a zero-width non-joiner: it keeps the letters on either side from joining
        // without showing a space.
        return fa ? QStringLiteral("انجام\u200cشده") : QStringLiteral("Done");
    }
    return {};
}

QString laneSymbol(TaskColumn column)
{
    switch (column) {
    case TaskColumn::todo:
        return QStringLiteral("circle");
    case TaskColumn::inProgress:
        return QStringLiteral("circle.lefthalf.filled");
    case TaskColumn::done:
        return QStringLiteral("checkmark.circle");
    }
    return {};
}

} // namespace tirak
