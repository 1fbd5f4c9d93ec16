/*
 * Shows one price of a list at a time, chosen by the time passed since a stored anchor. The store
 * reads or creates the anchor for a list, and advance rewrites it, both under one lock. The
 * provider asks the store for the rotation first, loads prices for all its items, and picks the
 * instrument by the entry's date. The timeline repeats that pick for the coming turns with the
 * same prices.
 */
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"

#include "TirakWidgets/timelines/PriceProviders.h"

#include <cmath>

namespace tirak::widgets {

// Order counts: the same instruments in another order give another key and so have an anchor of
// their own.
std::string PriceRotationStore::key(const std::vector<MarketInstrument>& items)
{
    std::string key = keyPrefix;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) key += '.';
        key += items[i].id();
    }
    return key;
}

WidgetPriceRotation PriceRotationStore::rotation(const std::vector<MarketInstrument>& items, Date date)
{
    std::lock_guard lock(mutex_);
    return rotationLocked(items, date);
}

// The caller must hold mutex_, since this may both read and write the anchor.
WidgetPriceRotation PriceRotationStore::rotationLocked(const std::vector<MarketInstrument>& items, Date date)
{
    const WidgetPriceRotation fresh(items, date);
    // Built from the rotation's own items, as in advance, so that both reach the same stored
    // anchor even if the constructor adjusts the list.
    const std::string name = key(fresh.items());
    if (const auto stored = world_->defaults->doubleValue(name); stored && std::isfinite(*stored)) {
        const Date anchor = dateFromSecondsSinceReferenceDate(*stored);
        // An anchor equal to `date` is kept. A later one, as after the clock was set back, falls
        // through and is overwritten.
        if (anchor <= date) return WidgetPriceRotation(fresh.items(), anchor);
    }
    world_->defaults->set(name, secondsSinceReferenceDate(date));
    return fresh;
}

void PriceRotationStore::advance(const std::vector<MarketInstrument>& items, const MarketInstrument& current)
{
    std::lock_guard lock(mutex_);
    const Date now = world_->now();
    // Calls rotationLocked because rotation() would lock the same non-recursive mutex again.
    const WidgetPriceRotation advanced = rotationLocked(items, now).advancing(current, now);
    world_->defaults->set(key(advanced.items()), secondsSinceReferenceDate(advanced.anchor()));
}

std::pair<TirakEntry, WidgetPriceRotation> RotatingPriceProvider::load(const RotatingPricesIntent& configuration,
                                                                       bool refresh) const
{
    const WidgetPriceRotation rotation = store_->rotation(configuration.instruments(), world_->now());
    TirakEntry entry = priceEntryStart(*world_, configuration);
    auto data = priceData(*world_, rotation.items(), refresh);
    entry.market = std::move(data.market);
    entry.fiat = std::move(data.fiat);
    // Loading takes time, so the entry is dated again; otherwise the pick below could show a price
    // whose turn has already ended.
    entry = entry.at(*world_, world_->now());
    entry.selectedPrices = rotation.items();
    entry.instrument = rotation.items()[rotation.index(entry.when)];
    return {std::move(entry), rotation};
}

TirakEntry RotatingPriceProvider::snapshot(bool preview, const RotatingPricesIntent& configuration) const
{
    return preview ? sample(configuration) : load(configuration, false).first;
}

EntryTimeline<TirakEntry> RotatingPriceProvider::timeline(const RotatingPricesIntent& configuration) const
{
    const auto [entry, rotation] = load(configuration, true);
    EntryTimeline<TirakEntry> result;
    result.entries.push_back(entry);
    const Date next = rotation.nextChange(entry.when);
    for (int i = 0; i < turns; ++i) {
        // With the next change at 12:05:00, the 24 turns run from 12:05:00 to 14:00:00.
        TirakEntry turn = entry.at(*world_, next + std::chrono::seconds(300 * i));
        turn.instrument = rotation.items()[rotation.index(turn.when)];
        result.entries.push_back(std::move(turn));
    }
    result.reloadAfter = priceReloadDate(entry, rotation.items());
    return result;
}

TirakEntry RotatingPriceProvider::sample(const RotatingPricesIntent& configuration) const
{
    TirakEntry sample = TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
    sample.appearance = configuration.resolvedAppearance();
    sample.background = configuration.resolvedBackground();
    const WidgetPriceRotation rotation(configuration.instruments(), sample.when);
    sample.selectedPrices = rotation.items();
    // The rotation is anchored at the sample's own date, so it stands at its first item.
    sample.instrument = rotation.items().front();
    return sample;
}

} // namespace tirak::widgets
