/*
 * Turns a tile height or a point size into the sizes that the quote pieces are drawn with. The
 * functions keep no state, so measuring and painting get equal numbers from equal arguments.
 */
#include "TirakWidgets/faces/quotes/QuoteMetrics.h"

#include "TirakCore/market/MarketFormat.h"

#include <algorithm>
#include <cmath>

namespace tirak::widgets {

TileMetrics tileMetrics(double height, bool standalone)
{
    // A standalone tile overrides the artwork, text and header sizes only; corners, spacing and
    // insets still follow the height. At 60 points high it has artwork of 26 but a corner radius
    // of 6 and side insets of 4.
    TileMetrics m;
    m.large = height >= 70;
    m.compact = height < 47;
    m.cornerRadius = m.large ? 10 : 6;
    m.artworkSize = standalone ? 26 : m.large ? 20 : m.compact ? 11 : 14;
    m.nameSize = standalone ? 12 : m.large ? 11 : 10;
    m.amountSize = standalone ? 25 : m.large ? 22 : m.compact ? 16 : 19;
    m.secondarySize = standalone ? 11.5 : m.large ? 10.5 : 9;
    m.headerHeight = standalone ? 27 : m.large ? 22 : m.compact ? 11 : 15;
    m.headerSpacing = m.compact ? 2 : 3;
    m.horizontalInset = m.large ? 7 : 4;
    m.verticalInset = m.large ? 7 : m.compact ? 1 : 3;
    return m;
}

// A main amount of 22 gets a unit of 12.54; a secondary one of 10.5 would get 8.925 and is raised
// to 9.
double amountUnitSize(double pointSize, bool secondary) { return std::max(pointSize * (secondary ? 0.85 : 0.57), 9.0); }

AmountRuns amountRuns(const QString& text, double pointSize, bool secondary)
{
    const auto parts = MarketFormat::amountParts(text.toStdString());
    return {QString::fromStdString(parts.number), QString::fromStdString(parts.unit), pointSize,
            amountUnitSize(pointSize, secondary)};
}

// Rounded up to whole points: 22 gives 27.28 and so a frame of 28.
double amountLineHeight(double pointSize) { return std::ceil(pointSize * 1.24); }

} // namespace tirak::widgets
