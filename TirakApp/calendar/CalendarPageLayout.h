#pragma once

// The calendar page's measures for the area the window gives it.

namespace tirak {

struct CalendarPageLayout {
    static constexpr double wideFrom = 630;
    static constexpr double narrowWeekHeight = 55;
    static constexpr double tallestWeek = 77;

    // Side by side from 630 points on; stacked below.
    static bool wide(double width) { return width >= wideFrom; }
    // The week-row height of the wide body: (H - 185) / weeks within 55 ... 77.
    static double weekHeight(double height, int weeks);
    // The side column of the wide body: a quarter of the width within 179 ... 250.
    static double sideColumnWidth(double width);
};

} // namespace tirak
