#pragma once

// What every part of the task board shares: the rounded surface with a thin
// inset outline that lanes, cards and the composer sit on, and each lane's
// title and symbol.

#include "TirakCore/tasks/TaskColumn.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tirak {

struct BoardSurfaceStyle {
    QColor fill;
    qreal opacity = 1;
    qreal radius = 0;
};

// Opacity of the fill and of the outline under the desktop's wishes.
qreal boardSurfaceFillOpacity(const BoardSurfaceStyle& style, bool reduceTransparency);
qreal boardSurfaceOutlineOpacity(bool increasedContrast);

// Behind the content: the fill. Draw before the content.
void paintBoardSurfaceFill(QPainter& painter, const QRectF& rect, const BoardSurfaceStyle& style,
                           bool reduceTransparency);
// Over the content: the outline, 0.6 px inside the edge in the line colour.
void paintBoardSurfaceOutline(QPainter& painter, const QRectF& rect, const BoardSurfaceStyle& style, bool dark,
                              bool increasedContrast);

QString laneTitle(TaskColumn column, bool fa);
// The symbol's name ("circle", "circle.lefthalf.filled", "checkmark.circle").
QString laneSymbol(TaskColumn column);

} // namespace tirak
