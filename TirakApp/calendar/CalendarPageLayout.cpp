/*
 * Derives measures from the window's area and clamps them to fixed limits.
 */
#include "TirakApp/calendar/CalendarPageLayout.h"

#include <algorithm>

namespace tirak {

double CalendarPageLayout::weekHeight(double height, int weeks)
{
    // Keeps the division below from a zero count.
    if (weeks <= 0)
        return narrowWeekHeight;
    return std::clamp((height - 185) / weeks, narrowWeekHeight, tallestWeek);
}

// A width of 800 gives 204.
double CalendarPageLayout::sideColumnWidth(double width) { return std::clamp(width * 0.255, 179.0, 250.0); }

} // namespace tirak
