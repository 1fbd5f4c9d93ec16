#pragma once

// The small symbols of the calendar pages, drawn as tinted vector shapes at
// any size. Direction-aware chevrons mirror under a right-to-left layout.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tirak {

enum class CalendarSymbol {
    chevronBackward,
    chevronForward,
    chevronDown,
    flag,          // a public holiday
    globe,         // an international occasion
    dot,           // another occasion
    calendar,      // a personal event
    circle,        // an open task
    checkmarkCircle, // a done task (filled)
    exclamationCircle,
    checkmark,
    copy,
};

void paintSymbol(QPainter& painter, const QRectF& box, CalendarSymbol symbol, const QColor& color,
                 bool rightToLeft = false);
QPixmap symbolPixmap(CalendarSymbol symbol, const QColor& color, qreal size, bool rightToLeft = false,
                     qreal devicePixelRatio = 2);
QIcon symbolIcon(CalendarSymbol symbol, const QColor& color, qreal size, bool rightToLeft = false);

} // namespace tirak
