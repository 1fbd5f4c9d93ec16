/*
 * Lists scene changes by stepping through whole multiples of the interval.
 */
#include "TirakWidgets/timelines/BackgroundChanges.h"

#include <cmath>

namespace tirak::widgets {

std::vector<Date> widgetBackgroundChanges(Date after, Date through)
{
    std::vector<Date> changes;
    if (through <= after) return changes;
    const double start = secondsSinceReferenceDate(after);
    // The floor also holds before 2001: -5000 s gives step 0, the reference instant itself, where
    // truncation would skip to 10800 s.
    auto step = static_cast<long long>(std::floor(start / backgroundSceneInterval)) + 1;
    for (;; ++step) {
        const Date change = Date(referenceEpochOffset) + std::chrono::seconds(step * static_cast<long long>(backgroundSceneInterval));
        if (change > through) break;
        if (change > after) changes.push_back(change);
    }
    return changes;
}

} // namespace tirak::widgets
