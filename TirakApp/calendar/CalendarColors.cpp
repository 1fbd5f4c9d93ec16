/*
 * Picks the light or dark variant from the flag the caller passes; nothing here follows the
 * scheme, so a colour taken earlier stays as it was.
 */
#include "TirakApp/calendar/CalendarColors.h"

#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QPalette>

namespace tirak {

QColor indigo(bool dark) { return dark ? QColor(0x5E, 0x5C, 0xE6) : QColor(0x58, 0x56, 0xD6); }

QColor focusRingColor(bool dark)
{
    QColor color = dark ? QColor(0x1A, 0xA9, 0xFF) : QColor(0x00, 0x67, 0xF4);
    color.setAlphaF(0.5);
    return color;
}

QColor numberColor(DayNumberColor color, bool dark)
{
    switch (color) {
    case DayNumberColor::white:
        return Qt::white;
    case DayNumberColor::holiday:
        return TirakColors::holiday(dark);
    case DayNumberColor::muted:
        return TirakColors::muted(dark);
    // Ink shares the return below the switch, which also covers a value outside the enum.
    case DayNumberColor::ink:
        break;
    }
    return TirakColors::ink(dark);
}

} // namespace tirak
