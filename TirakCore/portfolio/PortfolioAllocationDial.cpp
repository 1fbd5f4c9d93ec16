/*
 * Supplies the geometry, selection and wording of a ring chart of the allocation. The holdings are
 * first cut down to at most four wedges, which are then laid out as arcs measured in turns from 0
 * to 1. A pointer position goes the other way, from coordinates to turns and from turns to a
 * wedge's key. Stepping walks the full list of holdings instead of the wedges, so it can reach one
 * hidden in the remainder, and passing that choice back when building the wedges brings it into
 * view.
 */
#include "TirakCore/portfolio/PortfolioAllocationDial.h"

#include "TirakCore/market/MarketFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirak::PortfolioAllocationDial {

std::vector<Wedge> wedges(const std::vector<PortfolioAllocation>& allocation, const std::optional<Key>& choice)
{
    std::vector<Wedge> all;
    all.reserve(allocation.size());
    for (const auto& entry : allocation) all.push_back({Key::asset(entry.item), entry.fraction});
    // Four holdings fit without a remainder; five become three wedges and a remainder of two.
    if (all.size() <= 4) return all;

    // Relies on the allocation being sorted largest first. A chosen holding outside the top three
    // takes the third place: for index 7 the kept ones are 0, 1 and 7, and index 2 joins the
    // remainder.
    std::vector<std::size_t> kept{0, 1, 2};
    if (choice && !choice->isRemainder()) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const Wedge& w) { return w.id == *choice; });
        if (found != all.end() && found - all.begin() > 2) kept[2] = std::size_t(found - all.begin());
    }
    std::vector<Wedge> shown;
    Decimal rest;
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (std::find(kept.begin(), kept.end(), index) == kept.end()) rest += all[index].fraction;
    }
    for (const std::size_t index : kept) shown.push_back(all[index]);
    shown.push_back({Key::remainder(), rest});
    return shown;
}

std::vector<Arc> arcs(const std::vector<Wedge>& wedges)
{
    std::vector<Arc> result;
    double start = 0;
    for (const Wedge& wedge : wedges) {
        // Capped because the sum of rounded doubles can pass 1 slightly.
        const double end = std::min(start + wedge.fraction.toDouble(), 1.0);
        // The gap is cut from both ends of an arc: 0.004 for a wedge of 0.25, but 0.0012 for one
        // of 0.01, so a thin wedge keeps 76% of its length. A single wedge has no gap and closes
        // the ring.
        const double gap = wedges.size() == 1 ? 0 : std::min((end - start) * 0.12, 0.004);
        result.push_back({wedge, start + gap, end - gap});
        // The next wedge starts at the true end, not the shortened one, so the gaps do not add up.
        start = end;
    }
    return result;
}

std::string percent(const Decimal& fraction)
{
    // A small share must not read as nothing, nor a nearly full one as everything: 0.0004 gives
    // "<0.1%" and 0.9995 gives ">99.9%". Exactly 0 and exactly 1 pass both tests and are formatted
    // as numbers.
    if (fraction > Decimal(0) && fraction < *Decimal::parse("0.001")) return "<0.1%";
    if (fraction < Decimal(1) && fraction > *Decimal::parse("0.999")) return ">99.9%";
    return MarketFormat::number(fraction * Decimal(100), 1) + "%";
}

std::string name(const Key& key, bool fa)
{
    if (key.isRemainder()) return fa ? "\u0633\u0627\u06cc\u0631 \u062f\u0627\u0631\u0627\u06cc\u06cc\u200c\u0647\u0627" : "Other assets";
    return key.item->name(fa);
}

// None for listed instruments and for ids not named here, so the caller needs another color for
// those.
std::optional<AdaptiveColor> fixedColor(const MarketInstrument& item)
{
    using Colors = TirakPalette::Allocation;
    const std::string id = item.id();
    if (item.kind() == MarketInstrument::Kind::fiat) {
        if (id == "USD") return Colors::usd;
        if (id == "EUR") return Colors::eur;
    } else if (item.kind() == MarketInstrument::Kind::crypto) {
        if (id == "BTC") return Colors::btc;
        if (id == "ETH") return Colors::eth;
        if (id == "USDT") return Colors::usdt;
    } else if (item.kind() == MarketInstrument::Kind::metal) {
        if (id == "GOLD18K") return Colors::gold18k;
        if (id == "XAU") return Colors::ounce;
    }
    return std::nullopt;
}

// Depends only on the bytes of the id, so an instrument keeps its hue between runs; the result is
// 0 to 359. The id "GBP" goes 71, 107, 157.
int hue(const MarketInstrument& item)
{
    std::int64_t h = 0;
    for (const unsigned char byte : item.id()) h = (h * 31 + byte) % 360;
    return int(h);
}

// Adds up the fractions until the sum passes the position: with 0.5, 0.3 and 0.2, a position of
// 0.6 falls in the second wedge. A position exactly on a border belongs to the next wedge, and the
// gaps between arcs count as part of their wedges. The last wedge takes whatever rounding leaves
// over.
std::optional<Key> keyAt(double turns, const std::vector<Wedge>& wedges)
{
    if (wedges.empty()) return std::nullopt;
    double total = 0;
    for (const Wedge& wedge : wedges) {
        total += wedge.fraction.toDouble();
        if (total > turns) return wedge.id;
    }
    return wedges.back().id;
}

// With y growing downward, turns run clockwise from the top: straight right is 0.25 and straight
// left 0.75. Points closer to the centre than 0.31 of the side give none; there is no outer limit,
// so the corners of the square count too.
std::optional<double> turnsAt(double x, double y, double side)
{
    const double dx = x - side / 2;
    const double dy = y - side / 2;
    if (std::sqrt(dx * dx + dy * dy) < 0.31 * side) return std::nullopt;
    // atan2 gives -0.5 to 0.5 turns; adding 1 and dropping the whole part brings that into 0 up
    // to, but not including, 1.
    const double t = std::atan2(dx, -dy) / (2 * std::numbers::pi) + 1;
    return t - std::floor(t);
}

// Does not wrap around. Forward from no choice picks the first holding and stays on the last at
// the end; backward from the first, or from no choice, clears the selection. A choice that matches
// no holding is treated as no choice, except that direction 0 returns it unchanged.
std::optional<Key> stepped(const std::vector<PortfolioAllocation>& allocation, const std::optional<Key>& choice,
                           int direction)
{
    if (allocation.empty()) return choice;
    std::optional<std::size_t> current;
    for (std::size_t index = 0; index < allocation.size(); ++index)
        if (choice && choice->item == allocation[index].item) current = index;
    if (direction > 0) {
        const std::size_t next = current ? std::min(allocation.size() - 1, *current + 1) : 0;
        return Key::asset(allocation[next].item);
    }
    if (direction < 0) {
        if (!current || *current == 0) return std::nullopt;
        return Key::asset(allocation[*current - 1].item);
    }
    return choice;
}

std::optional<Wedge> selectedWedge(const std::vector<Wedge>& wedges, const std::optional<Key>& choice)
{
    if (!choice) return std::nullopt;
    for (const Wedge& wedge : wedges)
        if (wedge.id == *choice) return wedge;
    return std::nullopt;
}

std::string selectionDescription(const std::vector<Wedge>& wedges, const std::optional<Key>& choice, bool fa)
{
    // A choice that is not among the wedges shown reads as the whole portfolio.
    if (const auto wedge = selectedWedge(wedges, choice)) return name(wedge->id, fa) + " " + percent(wedge->fraction);
    return wholePortfolio(fa);
}

std::string countText(std::size_t count, bool fa)
{
    const std::string latin = std::to_string(count);
    if (!fa) return latin;
    static const char* const digits[] = {"\u06f0", "\u06f1", "\u06f2", "\u06f3", "\u06f4",
                                         "\u06f5", "\u06f6", "\u06f7", "\u06f8", "\u06f9"};
    std::string text;
    // The count is unsigned, so its text holds digits only and the index stays within 0 to 9.
    for (const char c : latin) text += digits[c - '0'];
    return text;
}

std::string countUnit(std::size_t count, bool fa)
{
    // Persian keeps the noun singular after a number, so the count matters only in English.
    if (fa) return "\u062f\u0627\u0631\u0627\u06cc\u06cc";
    return count == 1 ? "asset" : "assets";
}

std::string menuText(const PortfolioAllocation& entry, bool fa)
{
    // The percentage stands inside a left-to-right isolate (U+2066 to U+2069), so that its signs,
    // as in "<0.1%", keep their places within right-to-left text.
    return entry.item.name(fa) + "  \u00b7  \u2066" + percent(entry.fraction) + "\u2069";
}

std::string title(bool fa)
{
    return fa ? "\u062a\u0631\u06a9\u06cc\u0628 \u062f\u0627\u0631\u0627\u06cc\u06cc\u200c\u0647\u0627" : "Asset allocation";
}

std::string waitingNote(bool fa)
{
    return fa ? "\u062f\u0631 \u0627\u0646\u062a\u0638\u0627\u0631 \u0642\u06cc\u0645\u062a \u062f\u0627\u0631\u0627\u06cc\u06cc\u200c\u0647\u0627"
              : "Waiting for holding prices";
}

std::string wholePortfolio(bool fa) { return fa ? "\u06a9\u0644 \u0633\u0628\u062f" : "All holdings"; }

std::string legendHint(bool fa)
{
    return fa ? "\u0627\u0646\u062a\u062e\u0627\u0628 \u062f\u0627\u0631\u0627\u06cc\u06cc \u0628\u0631\u0627\u06cc "
                "\u0646\u0645\u0627\u06cc\u0634 \u0633\u0647\u0645 \u0622\u0646"
              : "Choose a holding to inspect its share";
}

} // namespace tirak::PortfolioAllocationDial
