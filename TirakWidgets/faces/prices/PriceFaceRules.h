#pragma once

// What the price faces decide before drawing: how many prices a family has
// room for, the grid of tiles, the rotating face's position and button, and
// the single-price face's code and estimate note.

#include "TirakWidgets/faces/chrome/Numeral.h"
#include "TirakWidgets/faces/quotes/WidgetQuote.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/intents/WidgetIntents.h"

#include <QRectF>

#include <vector>

namespace tirak::widgets {

// The most prices a grid or a list of rows shows in a family: three rows on
// a small face, two rows of three tiles on a medium one, five row cards on a
// large one. More would leave no room to read them.
int priceCap(WidgetFamily family);
std::vector<MarketInstrument> cappedPrices(const std::vector<MarketInstrument>& prices, WidgetFamily family);

struct PriceGridShape {
    int columns = 0;
    int rows = 0;
    double spacing = 0;
    double tileWidth = 0;
    double tileHeight = 0;
    std::vector<QRectF> tiles; // in item order, left to right (mirror for right to left)
};

// Rows of up to three tiles in a W × H space; the last row, when not full,
// keeps to the leading side.
PriceGridShape priceGridShape(int count, double width, double height);

struct RotationPosition {
    int position = 1; // 1-based; 1 when the shown instrument is not in the list
    int total = 0;
    bool showsButton = false; // only when there is another price to turn to
};
RotationPosition rotationPosition(const TirakEntry& entry);

// The arrow's intent: the selected ids and the shown one, or the first id
// when the shown instrument is not in the list (the face then reads "1 of n").
NextWidgetPrice nextPriceIntent(const TirakEntry& entry);

// "2/5" and "2 of 5" in the entry's digits.
QString rotationButtonText(const RotationPosition& position, bool persian);
QString rotationAccessibilityValue(const RotationPosition& position, bool persian);

// The medium single-price face's code under the name: for currencies, coins,
// the world ounce and listed instruments other than commodities, when the id
// differs from the full name.
bool showsInstrumentCode(const WidgetQuote& quote);
// The coin estimate note: a crypto price that carries a primary note.
bool showsEstimateNote(const WidgetQuote& quote);

} // namespace tirak::widgets
