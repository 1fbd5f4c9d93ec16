#pragma once

// A fixed snapshot pair with every kind of price the views must draw: fresh
// with a rise, a fall and no move, stale, only carried over, estimated from
// an older conversion rate, closing-date only, published bulletins, index
// points, each listed unit, and instruments with no price at all. Used by
// the views' tests, the screenshot scenes and the benchmarks.

#include "TirakCore/views/prices/MarketPriceTile.h"

#include <memory>

namespace tirak::pricefixture {

// 2026-12-14 10:00:00 UTC.
Date moment();
std::shared_ptr<const PriceSnapshots> snapshots(Date now = moment());

} // namespace tirak::pricefixture
