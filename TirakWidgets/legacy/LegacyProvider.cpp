/*
 * Supplies the entries behind the legacy widgets. `LegacyProvider::entry` is the centre: it starts
 * from the world's state at a given time and adds tasks, events or prices as the kind needs, and
 * `timeline` builds on its result to plan later entries and the next reload. The clock provider
 * does the same through `load`. In both, only `timeline` asks for a price refresh, while real
 * snapshots pass false and previews use sample data.
 */
#include "TirakWidgets/legacy/LegacyProvider.h"

#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakWidgets/timelines/PriceProviders.h"

#include <algorithm>
#include <exception>

namespace tirak::widgets {

namespace {

constexpr auto small = WidgetFamily::systemSmall;
constexpr auto medium = WidgetFamily::systemMedium;
constexpr auto large = WidgetFamily::systemLarge;

MarketInstrument tether() { return MarketInstrument::crypto(CryptoAsset::usdt); }

} // namespace

// The switch has no default, so compilers that check enum switches can point here when a kind is
// added; the same goes for the sizes and names below.
std::string_view legacyKindID(LegacyKind kind)
{
    switch (kind) {
    case LegacyKind::calendar: return TirakWidgetKind::calendar;
    case LegacyKind::asset: return TirakWidgetKind::asset;
    case LegacyKind::rows: return TirakWidgetKind::priceRows;
    case LegacyKind::rotating: return TirakWidgetKind::rotatingPrice;
    case LegacyKind::market: return TirakWidgetKind::prices;
    case LegacyKind::combined: return TirakWidgetKind::combined;
    case LegacyKind::board: return TirakWidgetKind::board;
    }
    return {};
}

std::vector<WidgetFamily> legacyKindSizes(LegacyKind kind)
{
    switch (kind) {
    case LegacyKind::calendar: return {small, medium, large};
    case LegacyKind::asset: return {small, medium};
    case LegacyKind::rows:
    case LegacyKind::rotating: return {small};
    case LegacyKind::market:
    case LegacyKind::board: return {medium, large};
    case LegacyKind::combined: return {large};
    }
    return {};
}

QString legacyDisplayName(LegacyKind kind)
{
    switch (kind) {
    case LegacyKind::calendar: return QStringLiteral("Lomarin! Calendar");
    case LegacyKind::asset: return QStringLiteral("Single Price");
    case LegacyKind::rows: return QStringLiteral("Price List");
    case LegacyKind::rotating: return QStringLiteral("Rotating Prices");
    case LegacyKind::market: return QStringLiteral("Market Prices");
    case LegacyKind::combined: return QStringLiteral("Calendar and Markets");
    case LegacyKind::board: return QStringLiteral("Task Board");
    }
    return {};
}

// Defined by exclusion: a new kind counts as a price kind unless it is named here.
bool isPriceKind(LegacyKind kind) { return kind != LegacyKind::calendar && kind != LegacyKind::board; }

// Keeps the user's order. Favourites {B} with defaults {A, B, C} give {B, A, C}.
std::vector<MarketInstrument> legacyCandidates(const std::vector<MarketInstrument>& favorites)
{
    std::vector<MarketInstrument> candidates = favorites;
    for (const auto& item : MarketFavorites::initial().items)
        if (std::find(favorites.begin(), favorites.end(), item) == favorites.end()) candidates.push_back(item);
    return candidates;
}

LegacyProvider::LegacyProvider(LegacyKind kind, std::shared_ptr<const WidgetWorld> world,
                               std::shared_ptr<PriceRotationStore> rotations)
    : kind_(kind)
    , world_(std::move(world))
    , rotations_(std::move(rotations))
{
}

TirakEntry LegacyProvider::placeholder() const { return TirakEntry::sample(*world_, tether()); }

TirakEntry LegacyProvider::snapshot(bool preview) const
{
    return preview ? placeholder() : entry(world_->now(), false);
}

TirakEntry LegacyProvider::entry(Date at, bool refresh) const
{
    TirakEntry entry = TirakEntry::starting(*world_, at);
    // Catches everything, so a failed read still gives an entry. The cards are cleared and the
    // flag set, which lets the face tell a failed read from an empty board.
    const auto readTasks = [&] {
        try {
            entry.takeTasks(world_->tasks());
        } catch (...) {
            entry.cards.clear();
            entry.taskReadFailed = true;
        }
    };
    if (kind_ == LegacyKind::board) readTasks();
    if (kind_ == LegacyKind::calendar) {
        // Events are asked for the entry's own day, so the entry made for midnight gets those of
        // the new day.
        entry.takeEvents(world_->events(entry.day));
        readTasks();
    }
    if (isPriceKind(kind_)) {
        auto selection = legacyCandidates(entry.favorites);
        // The single price takes one candidate and the other price kinds three, or fewer when the
        // list is shorter. Five candidates for the price list leave the first three.
        const std::size_t count = std::min<std::size_t>(selection.size(), kind_ == LegacyKind::asset ? 1 : 3);
        selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(count), selection.end());
        if (kind_ == LegacyKind::rotating) {
            const auto rotation = rotations_->rotation(selection, at);
            // The items are taken from the rotation and not from `selection`, because `index`
            // counts in the rotation's own list.
            entry.selectedPrices = rotation.items();
            entry.instrument = rotation.items()[rotation.index(at)];
        } else {
            entry.selectedPrices = selection;
            if (!selection.empty()) entry.instrument = selection.front();
        }
        // Runs after the selection is settled, so data is requested for just the prices the entry
        // will show.
        auto data = priceData(*world_, entry.selectedPrices, refresh);
        entry.market = std::move(data.market);
        entry.fiat = std::move(data.fiat);
    }
    return entry;
}

EntryTimeline<TirakEntry> LegacyProvider::timeline() const
{
    // Read once, so the first entry and the reload time start from the same moment.
    const Date now = world_->now();
    const TirakEntry first = entry(now, true);
    if (kind_ == LegacyKind::calendar || kind_ == LegacyKind::board) {
        const Date dayEnd = first.day.interval(world_->zone()).end;
        EntryTimeline<TirakEntry> timeline;
        timeline.entries.push_back(first);
        // A second entry at the end of the day turns the date over at midnight even if no reload
        // has come by then.
        timeline.entries.push_back(entry(dayEnd, false));
        // Whichever comes first: at 10:00 the reload is due at 10:30, but at 23:50 it is due at
        // midnight and not at 00:20.
        timeline.reloadAfter = std::min(now + dayRefresh, dayEnd);
        return timeline;
    }
    if (kind_ == LegacyKind::rotating) {
        // Built from the first entry's prices and time, so the later turns continue the sequence
        // that entry began.
        const auto rotation = rotations_->rotation(first.selectedPrices, first.when);
        const Date next = rotation.nextChange(first.when);
        EntryTimeline<TirakEntry> timeline;
        timeline.entries.push_back(first);
        // Adds 24 copies, 300 seconds apart from the next change on. The last one stands at `next`
        // plus 23 × 300 = 6900 seconds, or 115 minutes.
        for (int i = 0; i < turns; ++i) {
            TirakEntry copy = first.at(*world_, next + std::chrono::seconds(300 * i));
            // The copy still carries the instrument of the first entry, so it is chosen again for
            // the copy's own time.
            copy.instrument = rotation.items()[rotation.index(copy.when)];
            timeline.entries.push_back(std::move(copy));
        }
        timeline.reloadAfter = priceReloadDate(first, rotation.items());
        return timeline;
    }
    // Left for the kinds with fixed prices: asset, rows, market and combined.
    return priceTimeline(*world_, first, first.selectedPrices, true);
}

// ---- Clocks ---------------------------------------------------------------------

ClockPriceEntry LegacyClockPriceProvider::placeholder() const
{
    TirakEntry sample = TirakEntry::sample(*world_, tether());
    // Must come before the move below, which empties `sample` into the clock entry.
    sample.selectedPrices = ThreePricesIntent::defaults(sample.favorites);
    ClockPriceEntry entry(std::move(sample));
    entry.isPreview = true;
    return entry;
}

ClockPriceEntry LegacyClockPriceProvider::snapshot(bool preview) const
{
    if (preview) return placeholder();
    return ClockPriceEntry(load(false));
}

// Shared by `snapshot` and `timeline`, which differ only in `refresh`. The prices are worked out
// from the favourites on each call, so a change of favourites shows at the next load.
TirakEntry LegacyClockPriceProvider::load(bool refresh) const
{
    TirakEntry entry = TirakEntry::starting(*world_, world_->now());
    entry.selectedPrices = ThreePricesIntent::defaults(entry.favorites);
    auto data = priceData(*world_, entry.selectedPrices, refresh);
    entry.market = std::move(data.market);
    entry.fiat = std::move(data.fiat);
    return entry;
}

EntryTimeline<ClockPriceEntry> LegacyClockPriceProvider::timeline() const
{
    return clockPriceTimeline(*world_, load(true));
}

} // namespace tirak::widgets
