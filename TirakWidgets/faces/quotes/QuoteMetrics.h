#pragma once

// The sizes of the quote pieces as functions of their place: tiles by height,
// amount texts by point size and the narrower variants tried when an amount
// does not fit.

#include <QString>

#include <array>

namespace tirak::widgets {

struct TileMetrics {
    bool large = false;   // 70 points high or more
    bool compact = false; // under 47 points high
    double cornerRadius = 0;
    double artworkSize = 0;
    double nameSize = 0;
    double amountSize = 0;
    double secondarySize = 0;
    double headerHeight = 0;
    double headerSpacing = 0;
    double horizontalInset = 0;
    double verticalInset = 0;
};

// A tile of that height; a standalone tile (the market widget's own grid)
// is drawn larger.
TileMetrics tileMetrics(double height, bool standalone);

// The unit after an amount: smaller, never below 9 points.
double amountUnitSize(double pointSize, bool secondary);

// An amount text split into its number and its unit suffix (with its
// leading space; empty when the text ends in no known unit), with their sizes.
struct AmountRuns {
    QString number;
    QString unit;
    double numberSize = 0;
    double unitSize = 0;
};
AmountRuns amountRuns(const QString& text, double pointSize, bool secondary);

// The three tries of an amount text: the scale of its point size, and how far
// the last one may shrink further.
struct AmountVariant {
    double scale;
    double minimumShrink; // 1: never compressed
};
inline constexpr std::array<AmountVariant, 3> amountVariants{{{1.0, 1.0}, {0.87, 1.0}, {0.75, 0.8}}};

// An amount line stands in a frame this high.
double amountLineHeight(double pointSize);

} // namespace tirak::widgets
