#pragma once

// The price plumbing of every price widget: which snapshots are loaded (and
// refreshed within the budget) for a set of instruments, when the host should
// ask again, and at which moments the faces must redraw without new data.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakWidgets/timelines/TirakEntry.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <optional>
#include <vector>

namespace tirak::widgets {

inline constexpr double priceReloadInterval = 300;
inline constexpr std::chrono::seconds cryptoCacheFreshness{300};
inline constexpr std::chrono::seconds cryptoStaleness{360};
inline constexpr std::chrono::seconds listedStaleness{1200};
inline constexpr std::chrono::seconds stalenessOffset{1};

struct PriceData {
    MarketSnapshot market;
    FiatSnapshot fiat;
};

// Only the services the instruments need are read; with `refresh`, each is
// refreshed within the budget (crypto only when its snapshot is not young).
PriceData priceData(const WidgetWorld& world, const std::vector<MarketInstrument>& instruments, bool refresh);
MarketSnapshot marketData(const WidgetWorld& world, bool refresh);
FiatSnapshot fiatData(const WidgetWorld& world, bool refresh, bool includesListed);

// The time of the last check behind one instrument's shown price.
std::optional<Date> lastCheck(const TirakEntry& entry, const MarketInstrument& instrument);
// 300 s after the oldest check, or after the entry's date when a check is
// missing or aged outside [-30 s, 300 s).
Date priceReloadDate(const TirakEntry& entry, const std::vector<MarketInstrument>& instruments);
// The entry now, and copies at midnight, at each price's staleness and (when
// asked and the background is illustrated) at each scene change; reloaded
// at the reload date, never after midnight.
EntryTimeline<TirakEntry> priceTimeline(const WidgetWorld& world, const TirakEntry& entry,
                                        const std::vector<MarketInstrument>& instruments, bool rotatesArtwork);

} // namespace tirak::widgets
