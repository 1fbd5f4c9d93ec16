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
    fill.setAlphaF(fill.alphaF() * boardSurfaceFillOpacity(style, reduceTransparency));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, style.radius, style.radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
    painter.restore();
}

void paintBoardSurfaceOutline(QPainter& painter, const QRectF& rect, const BoardSurfaceStyle& style, bool dark,
                              bool increasedContrast)
{
    // Stroked inside the edge: the path is inset by half the line width.
    const qreal half = outlineWidth / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const qreal radius = std::max<qreal>(0, style.radius - half);
    QColor line = TirakColors::line(dark);
    line.setAlphaF(boardSurfaceOutlineOpacity(increasedContrast));
    QPen pen(line, outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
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
