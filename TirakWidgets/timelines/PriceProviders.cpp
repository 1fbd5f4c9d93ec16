/*
 * Turns widget configurations into price entries and timelines. Both providers work alike: a start
 * entry takes the date, appearance and favourites, the configuration adds the instruments, and
 * priceData then fills the two snapshots for just those instruments. A timeline loads with a
 * refresh and hands the entry to priceTimeline, whereas a snapshot outside previews loads from the
 * cache. Previews skip loading and dress up the built-in sample with the same configuration.
 */
#include "TirakWidgets/timelines/PriceProviders.h"

namespace tirak::widgets {

// Both snapshots are still empty here; the caller has to fill them through priceData.
TirakEntry priceEntryStart(const WidgetWorld& world, const WidgetAppearanceIntent& configuration)
{
    TirakEntry entry = TirakEntry::starting(world, world.now());
    entry.appearance = configuration.resolvedAppearance();
    entry.background = configuration.resolvedBackground();
    return entry;
}

TirakEntry AssetProvider::placeholder() const
{
    return TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
}

TirakEntry AssetProvider::snapshot(bool preview, const AssetSelection& configuration) const
{
    if (!preview) return entry(configuration, false);
    TirakEntry sample = TirakEntry::sample(*world_, configuration.instrument());
    sample.appearance = configuration.resolvedAppearance();
    sample.background = configuration.resolvedBackground();
    return sample;
}

TirakEntry AssetProvider::entry(const AssetSelection& configuration, bool refresh) const
{
    TirakEntry entry = priceEntryStart(*world_, configuration);
    entry.instrument = configuration.instrument();
    auto data = priceData(*world_, {entry.instrument}, refresh);
    entry.market = std::move(data.market);
    entry.fiat = std::move(data.fiat);
    return entry;
}

EntryTimeline<TirakEntry> AssetProvider::timeline(const AssetSelection& configuration) const
{
    const TirakEntry loaded = entry(configuration, true);
    // Just this instrument's staleness adds redraw moments, and the false keeps scene changes out.
    return priceTimeline(*world_, loaded, {loaded.instrument}, false);
}

TirakEntry ThreePriceProvider::snapshot(bool preview, const ThreePricesIntent& configuration) const
{
    return preview ? sample(configuration) : entry(configuration, false);
}

TirakEntry ThreePriceProvider::entry(const ThreePricesIntent& configuration, bool refresh) const
{
    TirakEntry entry = priceEntryStart(*world_, configuration);
    // The selection takes the favourites as an argument, so it must come after priceEntryStart,
    // which sets them, and before priceData, which needs the finished list.
    entry.selectedPrices = configuration.instruments(entry.favorites);
    auto data = priceData(*world_, entry.selectedPrices, refresh);
    entry.market = std::move(data.market);
    entry.fiat = std::move(data.fiat);
    return entry;
}

EntryTimeline<TirakEntry> ThreePriceProvider::timeline(const ThreePricesIntent& configuration) const
{
    const TirakEntry loaded = entry(configuration, true);
    return priceTimeline(*world_, loaded, loaded.selectedPrices, true);
}

TirakEntry ThreePriceProvider::sample(const ThreePricesIntent& configuration) const
{
    TirakEntry sample = TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
    sample.appearance = configuration.resolvedAppearance();
    sample.background = configuration.resolvedBackground();
    // The sample carries the shared favourites, not the constructor's initial list, so a preview
    // picks from the same favourites as a loaded entry.
    sample.selectedPrices = configuration.instruments(sample.favorites);
    return sample;
}

} // namespace tirak::widgets
