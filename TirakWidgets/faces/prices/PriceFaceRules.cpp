/*
 * Works out, without painting, the numbers and choices the price faces draw from: the capped list,
 * the tile geometry, the place in the rotation and whether the small labels appear. The functions
 * share no state. rotationPosition and nextPriceIntent both look the entry's instrument up in its
 * selected prices and both fall back to the first one, so the button's text and its action agree.
 */
#include "TirakWidgets/faces/prices/PriceFaceRules.h"

#include <algorithm>
#include <cmath>

namespace tirak::widgets {

int priceCap(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return 3;
    case WidgetFamily::systemMedium: return 6;
    case WidgetFamily::systemLarge: return 5;
    }
    return 3;
}

std::vector<MarketInstrument> cappedPrices(const std::vector<MarketInstrument>& prices, WidgetFamily family)
{
    const auto cap = static_cast<std::size_t>(priceCap(family));
    // The front of the list is kept in the caller's order: with a cap of 3, a list of 7 loses its
    // last four.
    if (prices.size() <= cap) return prices;
    return {prices.begin(), prices.begin() + static_cast<std::ptrdiff_t>(cap)};
}

PriceGridShape priceGridShape(int count, double width, double height)
{
    PriceGridShape shape;
    // With no items the default shape goes back, because going on would divide by zero columns.
    if (count <= 0) return shape;
    shape.columns = std::min(count, 3);
    // Rounds up: 5 tiles in 3 columns give (5 + 2) / 3 = 2 rows, while 2 tiles get 2 columns and 1
    // row.
    shape.rows = (count + shape.columns - 1) / shape.columns;
    // The gap follows the height per row before gaps are taken off: 150 over 2 rows is 75, so 7
    // and tiles of 71.5; 130 gives 65, so 3 and tiles of 63.5.
    shape.spacing = height / shape.rows >= 70 ? 7 : 3;
    shape.tileHeight = std::max((height - shape.spacing * (shape.rows - 1)) / shape.rows, 0.0);
    shape.tileWidth = std::max((width - shape.spacing * (shape.columns - 1)) / shape.columns, 0.0);
    for (int i = 0; i < count; ++i) {
        const int row = i / shape.columns;
        const int column = i % shape.columns;
        shape.tiles.emplace_back(column * (shape.tileWidth + shape.spacing), row * (shape.tileHeight + shape.spacing),
                                 shape.tileWidth, shape.tileHeight);
    }
    return shape;
}

RotationPosition rotationPosition(const TirakEntry& entry)
{
    RotationPosition result;
    const auto& list = entry.selectedPrices;
    const auto found = std::find(list.begin(), list.end(), entry.instrument);
    result.position = found == list.end() ? 1 : static_cast<int>(found - list.begin()) + 1;
    result.total = static_cast<int>(list.size());
    result.showsButton = result.total > 1;
    return result;
}

NextWidgetPrice nextPriceIntent(const TirakEntry& entry)
{
    NextWidgetPrice intent(entry);
    // An empty list leaves current untouched, since front() needs an element.
    if (!intent.prices.isEmpty() && !intent.prices.contains(intent.current)) intent.current = intent.prices.front();
    return intent;
}

QString rotationButtonText(const RotationPosition& position, bool persian)
{
    return face::numeral(position.position, persian) + QLatin1Char('/') + face::numeral(position.total, persian);
}

QString rotationAccessibilityValue(const RotationPosition& position, bool persian)
{
    return face::numeral(position.position, persian) + (persian ? QStringLiteral(" از ") : QStringLiteral(" of "))
        + face::numeral(position.total, persian);
}

bool showsInstrumentCode(const WidgetQuote& quote)
{
    const auto& item = quote.item;
    if (item.id() == item.name(quote.persian)) return false;
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat:
    case MarketInstrument::Kind::crypto: return true;
    case MarketInstrument::Kind::metal: return item.asMetal() == MetalAsset::worldOunce;
    // Dereferencing asListed() relies on kind() having already answered listed.
    case MarketInstrument::Kind::listed: return item.asListed()->group != ListedGroup::commodity;
    }
    return false;
}

bool showsEstimateNote(const WidgetQuote& quote)
{
    return quote.item.kind() == MarketInstrument::Kind::crypto && quote.price.primaryNote.has_value();
}

} // namespace tirak::widgets
