/*
 * Builds the entries of the clock widgets by laying a one-minute grid over the price timeline.
 * Loading fills one TirakEntry with the configured instruments and their snapshots; the timeline
 * asks for a refresh, while a snapshot outside previews reads just the cache. That entry is then
 * copied to each date, so the copies share the same prices and differ in date and day.
 */
#include "TirakWidgets/timelines/ClockPriceTimeline.h"

#include "TirakWidgets/timelines/PriceProviders.h"

#include <set>

namespace tirak::widgets {

EntryTimeline<ClockPriceEntry> clockPriceTimeline(const WidgetWorld& world, const TirakEntry& entry)
{
    // Three prices also bring in the background's scene changes; one or two do not.
    const auto prices = priceTimeline(world, entry, entry.selectedPrices, entry.selectedPrices.size() == 3);
    const Date start = prices.entries.empty() ? entry.when : prices.entries.front().when;
    const Date minute = std::chrono::floor<std::chrono::minutes>(start);
    const Date horizon = minute + std::chrono::seconds(3600);

    // The set sorts the dates and merges equal ones, so a price moment on a full minute yields one
    // entry.
    std::set<Date> dates;
    for (const auto& priced : prices.entries) dates.insert(priced.when);
    // The first price entry covers the rest of the current minute: a start of 10:07:20 gives
    // 10:08:00 to 11:07:00.
    for (int i = 1; i <= 60; ++i) dates.insert(minute + std::chrono::seconds(60 * i));

    EntryTimeline<ClockPriceEntry> result;
    for (const Date date : dates) {
        ClockPriceEntry clock(entry.at(world, date));
        // False from the last grid minute on: after a start of 10:07:20, that is the entry at
        // 11:07:00 and later ones such as midnight.
        clock.usesScheduledTime = date < horizon;
        clock.isPreview = false;
        result.entries.push_back(std::move(clock));
    }
    result.reloadAfter = prices.reloadAfter;
    return result;
}

ClockPriceEntry ClockPriceProvider::placeholder() const
{
    TirakEntry sample = TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
    sample.selectedPrices = {MarketInstrument::fiat(FiatCurrency::usd)};
    ClockPriceEntry entry(std::move(sample));
    entry.isPreview = true;
    return entry;
}

ClockPriceEntry ClockPriceProvider::snapshot(bool preview, const ClockPricesIntent& configuration) const
{
    if (preview) {
        TirakEntry sample = TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
        sample.selectedPrices = configuration.instruments();
        sample.appearance = configuration.resolvedAppearance();
        sample.background = configuration.resolvedBackground();
        ClockPriceEntry entry(std::move(sample));
        entry.isPreview = true;
        return entry;
    }
    return ClockPriceEntry(load(configuration, false));
}

TirakEntry ClockPriceProvider::load(const ClockPricesIntent& configuration, bool refresh) const
{
    TirakEntry entry = priceEntryStart(*world_, configuration);
    entry.selectedPrices = configuration.instruments();
    auto data = priceData(*world_, entry.selectedPrices, refresh);
    entry.market = std::move(data.market);
    entry.fiat = std::move(data.fiat);
    return entry;
}

EntryTimeline<ClockPriceEntry> ClockPriceProvider::timeline(const ClockPricesIntent& configuration) const
{
    return clockPriceTimeline(*world_, load(configuration, true));
}

} // namespace tirak::widgets
