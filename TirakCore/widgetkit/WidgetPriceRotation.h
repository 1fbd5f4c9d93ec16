#pragma once

// Which instrument the rotating-price widget shows at a moment. Slots of
// `interval` seconds start at whole multiples after the anchor, at which item
// 0 was first shown.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"

#include <cstddef>
#include <vector>

namespace tirak {

class WidgetPriceRotation {
public:
    static constexpr double interval = 300; // seconds each item stays on screen

    // Keeps the first five distinct items and tops up to three with the US
    // dollar, Tether and Bitcoin.
    WidgetPriceRotation(const std::vector<MarketInstrument>& items, Date anchor);

    const std::vector<MarketInstrument>& items() const { return items_; }
    Date anchor() const { return anchor_; }

    // The item shown at `date`; item 0 before the anchor.
    std::size_t index(Date date) const;
    // The next slot boundary after `date`.
    Date nextChange(Date after) const;
    // A rotation that shows the item after `instrument` from `at` on, for a full
    // slot; unchanged when the instrument is not in rotation.
    WidgetPriceRotation advancing(const MarketInstrument& instrument, Date at) const;

    bool operator==(const WidgetPriceRotation&) const = default;

private:
    std::vector<MarketInstrument> items_;
    Date anchor_;
};

} // namespace tirak
