#pragma once

// What the allocation ring shows, without drawing it: at most four wedges
// (three holdings and the rest together once there are five or more), their
// arcs, names, colours and share texts, which wedge a click hits, the
// assistive steps through the holdings and the texts of the ring's centre.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioAllocation.h"

#include <optional>
#include <string>
#include <vector>

namespace tirak::PortfolioAllocationDial {

// One holding, or every holding without a wedge of its own (no instrument).
struct Key {
    std::optional<MarketInstrument> item;

    static Key remainder() { return {}; }
    static Key asset(MarketInstrument item) { return {std::move(item)}; }
    bool isRemainder() const { return !item; }
    bool operator==(const Key&) const = default;
};

struct Wedge {
    Key id;
    Decimal fraction;

    bool operator==(const Wedge&) const = default;
};

// Turns from twelve o'clock, clockwise.
struct Arc {
    Wedge wedge;
    double start = 0;
    double end = 0;
};

// The allocation's holdings as wedges; from five holdings the first three,
// the chosen one in place of the third, and the rest summed as a fourth.
std::vector<Wedge> wedges(const std::vector<PortfolioAllocation>& allocation, const std::optional<Key>& choice);

// Each wedge gives up 12 % of its span at both ends, at most 0.004 turn; a lone wedge is a full ring.
std::vector<Arc> arcs(const std::vector<Wedge>& wedges);

// "25%", "25.3%", "<0.1%", ">99.9%": Latin digits, one fraction digit at most, halves up.
std::string percent(const Decimal& fraction);

std::string name(const Key& key, bool fa);

// The fixed pair of the seven known holdings, else none.
std::optional<AdaptiveColor> fixedColor(const MarketInstrument& item);
// The hue (0 to 359) of every other holding, from its id's bytes.
int hue(const MarketInstrument& item);

// The wedge at a position of the ring in turns (0 ≤ t < 1): the first whose
// running total exceeds t, else the last; none without wedges.
std::optional<Key> keyAt(double turns, const std::vector<Wedge>& wedges);

// Where a click lands, in the ring's square of side `side` (y down): none
// near the centre (closer than 0.31 of the side), else the position in turns.
std::optional<double> turnsAt(double x, double y, double side);

// One assistive step through all holdings: +1 to the next (the first when
// nothing or the rest is chosen), −1 to the previous or to the whole portfolio.
std::optional<Key> stepped(const std::vector<PortfolioAllocation>& allocation, const std::optional<Key>& choice,
                           int direction);

// The wedge chosen among `wedges`.
std::optional<Wedge> selectedWedge(const std::vector<Wedge>& wedges, const std::optional<Key>& choice);

// "Bitcoin 25%", or "All holdings" when no wedge is chosen.
std::string selectionDescription(const std::vector<Wedge>& wedges, const std::optional<Key>& choice, bool fa);

// The number of holdings in the app's language ("3", "۳") and the word under it.
std::string countText(std::size_t count, bool fa);
std::string countUnit(std::size_t count, bool fa);

// "Bitcoin  ·  ⁦25%⁩": a holding in the legend's menu.
std::string menuText(const PortfolioAllocation& entry, bool fa);

std::string title(bool fa);
std::string waitingNote(bool fa);
std::string wholePortfolio(bool fa);
std::string legendHint(bool fa);

} // namespace tirak::PortfolioAllocationDial
