#pragma once

// Colours of the calendar pages beyond the palette: the desktop's indigo for
// personal items, the keyboard-focus ring, and a day number's colour.

#include "TirakApp/calendar/DayMarks.h"

#include <QColor>

namespace tirak {

QColor indigo(bool dark);
QColor focusRingColor(bool dark);
QColor numberColor(DayNumberColor color, bool dark);

} // namespace tirak
