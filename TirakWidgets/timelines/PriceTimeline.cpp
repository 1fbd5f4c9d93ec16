/*
 * Loads the price snapshots and works out when a price widget must redraw and reload. priceData
 * decides which of the two services a list of instruments needs and reads them through marketData
 * and fiatData. priceTimeline then takes the loaded entry, collects the future moments at which
 * its look changes, and copies the entry to each of them without fetching again. The reload date
 * comes from the last checks behind the shown prices, capped at midnight.
 */
#include "TirakWidgets/timelines/PriceTimeline.h"

#include "TirakCore/platform/Concurrency.h"
#include "TirakCore/widgetkit/WidgetPriceRefresh.h"
#include "TirakCore/kit/TirakTheme.h"

#include <set>

namespace tirak::widgets {

namespace {

using Kind = MarketInstrument::Kind;

Date::duration asDuration(std::chrono::seconds seconds) { return std::chrono::duration_cast<Date::duration>(seconds); }

} // namespace

MarketSnapshot marketData(const WidgetWorld& world, bool refresh)
{
    MarketSnapshot current = world.prices->cachedMarket();
    if (!refresh) return current;
    if (current.updatedAt) {
        const auto age = world.now() - *current.updatedAt;
        // A negative age, as after the clock was set back, does not count as young, or the
        // snapshot could be kept far too long. The upper limit is exclusive: at 299 s the cached
        // snapshot is returned, at 300 s it is refreshed.
        if (age >= Date::duration::zero() && age < asDuration(cryptoCacheFreshness)) return current;
    }
    auto source = world.prices;
    return WidgetPriceRefresh::snapshot([source] { return source->cachedMarket(); },
                                        [source](std::stop_token) { return source->refreshMarket(); });
}

FiatSnapshot fiatData(const WidgetWorld& world, bool refresh, bool includesListed)
{
    if (!refresh) return world.prices->cachedFiat();
    auto source = world.prices;
    return WidgetPriceRefresh::snapshot([source] { return source->cachedFiat(); },
                                        [source, includesListed](std::stop_token) {
                                            return source->refreshFiat(includesListed);
                                        });
}

PriceData priceData(const WidgetWorld& world, const std::vector<MarketInstrument>& instruments, bool refresh)
{
    bool needsCrypto = false;
    bool needsFiat = false;
    bool includesListed = false;
    for (const auto& instrument : instruments) {
        needsCrypto = needsCrypto || instrument.kind() == Kind::crypto;
        // Metals and listed instruments live in the fiat snapshot as well, so everything but
        // crypto needs it.
        needsFiat = needsFiat || instrument.kind() != Kind::crypto;
        includesListed = includesListed || instrument.kind() == Kind::listed;
    }
    // The lambdas borrow this function's locals, which works because runBoth hands back both
    // results before those go out of scope. A service that is not needed is not touched and gives
    // an empty snapshot.
    auto [market, fiat] = runBoth(
        [&] { return needsCrypto ? marketData(world, refresh) : MarketSnapshot::empty(); },
        [&] { return needsFiat ? fiatData(world, refresh, includesListed) : FiatSnapshot::empty(); });
    return {std::move(market), std::move(fiat)};
}

std::optional<Date> lastCheck(const TirakEntry& entry, const MarketInstrument& instrument)
{
    switch (instrument.kind()) {
    case Kind::fiat: {
        const auto row = entry.fiat.row(*instrument.asFiat());
        // checkedAt belongs to the whole snapshot, so a row that came just from the cache must not
        // claim it as its own check.
        return row && !row->cachedOnly ? entry.fiat.checkedAt : std::nullopt;
    }
    case Kind::metal: {
        const auto row = entry.fiat.metals().row(*instrument.asMetal());
        return row && !row->cachedOnly ? entry.fiat.checkedAt : std::nullopt;
    }
    case Kind::crypto: {
        const auto row = entry.market.row(*instrument.asCrypto());
        // Likewise, a crypto row without a fresh source reports no check, even if it still has a
        // price.
        return row && row->freshSources > 0 ? entry.market.updatedAt : std::nullopt;
    }
    case Kind::listed:
        return entry.fiat.listedQuote(instrument.id()) ? entry.fiat.listedCheckedAt : std::nullopt;
    }
    return std::nullopt;
}

Date priceReloadDate(const TirakEntry& entry, const std::vector<MarketInstrument>& instruments)
{
    std::vector<std::optional<Date>> checks;
    // A missing check stays in the list as an empty value instead of being skipped, because it
    // makes the reload count from the entry's date.
    for (const auto& instrument : instruments) checks.push_back(lastCheck(entry, instrument));
    return WidgetPriceRefresh::nextReload(checks, entry.when, priceReloadInterval);
}

EntryTimeline<TirakEntry> priceTimeline(const WidgetWorld& world, const TirakEntry& entry,
                                        const std::vector<MarketInstrument>& instruments, bool rotatesArtwork)
{
    const Date now = world.now();
    // Loading may have taken a while, even past midnight, so the entry is dated again before its
    // day is used.
    const TirakEntry first = entry.at(world, now);
    const Date dayEnd = first.day.interval(world.zone()).end;

    std::set<Date> moments{dayEnd};
    if (rotatesArtwork && drawsIllustratedBackground(first.background, world.simpleWidgets()))
        for (const Date change : TirakTheme::widgetBackgroundChanges(now, dayEnd)) moments.insert(change);

    const auto add = [&](std::optional<Date> instant) {
        if (!instant) return;
        // Each moment lies one second past the limit: a crypto quote of 12:00:00 gives 12:06:01.
        // Moments already passed are dropped, since the first entry shows that state.
        const Date moment = *instant + asDuration(stalenessOffset);
        if (moment > now) moments.insert(moment);
    };
    for (const auto& instrument : instruments) {
        switch (instrument.kind()) {
        case Kind::fiat:
            if (const auto row = first.fiat.row(*instrument.asFiat())) add(row->expiresAt());
            break;
        case Kind::metal:
            if (const auto row = first.fiat.metals().row(*instrument.asMetal())) {
                add(row->expiresAt());
                // A metal price can go stale in two ways, by its own quote or by its conversion,
                // so both limits get a redraw.
                add(row->conversionExpiresAt());
            }
            break;
        case Kind::crypto:
            if (const auto row = first.market.row(*instrument.asCrypto())) {
                add(row->quote.asOf + asDuration(cryptoStaleness));
                if (row->conversionAsOf) add(*row->conversionAsOf + asDuration(cryptoStaleness));
            }
            break;
        case Kind::listed:
            if (const auto quote = first.fiat.listedQuote(instrument.id())) add(quote->asOf + asDuration(listedStaleness));
            break;
        }
    }

    EntryTimeline<TirakEntry> result;
    result.entries.push_back(first);
    for (const Date moment : moments) result.entries.push_back(first.at(world, moment));
    // A check at 23:58 would put the reload at 00:03; the cap moves it to 00:00.
    result.reloadAfter = std::min(priceReloadDate(first, instruments), dayEnd);
    return result;
}

} // namespace tirak::widgets
