/*
 * Checks the price widgets' timing and their use of the price services. The reload tests give an
 * entry rows with a chosen check time and quote time, then compare the resulting dates to the
 * second. The data and provider tests count the fake source's reads and refreshes, to show which
 * service was asked and whether a refresh was started. The clock tests cover the denser timeline
 * with one entry a minute, and its previews.
 */
#include "TirakWidgets/testing/WidgetTestWorld.h"
#include "TirakWidgets/timelines/ClockPriceTimeline.h"
#include "TirakWidgets/timelines/PriceProviders.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using testing::TestWorld;
using testing::utc;
using namespace std::chrono_literals;

// The result is dereferenced unchecked, so an id must be one that fromID knows.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

// The price is the same in every row because these tests look at times; `hasQuoteTime` marks
// `asOf` as a real quote time.
FiatRate rate(FiatCurrency currency, Date asOf, bool cachedOnly = false)
{
    FiatRate row{currency, *Decimal::parse("100000"), asOf};
    row.hasQuoteTime = true;
    row.cachedOnly = cachedOnly;
    return row;
}

// A board checked at `checkedAt` with fresh rows for the given currencies.
FiatSnapshot board(Date checkedAt, std::initializer_list<FiatCurrency> currencies, Date asOf)
{
    FiatSnapshot snapshot;
    snapshot.checkedAt = checkedAt;
    for (const auto currency : currencies) snapshot.rows.push_back(rate(currency, asOf));
    return snapshot;
}

// 10:00 in Tehran, far enough from midnight at 20:30 UTC that the day's end does not interfere.
const Date now = utc("2026-05-12T06:30:00");

// A reload is due 300 s after the last check: checked 100 s ago, it comes in 200 s. When that
// gives no usable date, the full 300 s count from now. This holds for a check exactly 300 s old,
// one in the future, none at all, or a wanted instrument without a row.
TEST(PriceReloadDate, FromTheOldestCheckWithinTheWindow)
{
    const std::vector<MarketInstrument> trio{instrument("USD"), instrument("EUR"), instrument("AED")};
    const struct {
        const char* name;
        std::optional<Date> checkedAt;
        std::vector<FiatCurrency> rows;
        Date expected;
    } cases[] = {
        {"all 100 s old", now - 100s, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 200s},
        {"one missing", now - 100s, {FiatCurrency::usd, FiatCurrency::eur}, now + 300s},
        {"299 s old", now - 299s, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 1s},
        {"300 s old", now - 300s, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 300s},
        {"30 s ahead", now + 30s, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 300s},
        {"31 s ahead", now + 31s, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 300s},
        {"never checked", std::nullopt, {FiatCurrency::usd, FiatCurrency::eur, FiatCurrency::aed}, now + 300s},
    };
    for (const auto& c : cases) {
        TirakEntry entry(now, CivilDay::from(now, TimeZoneID{"Asia/Tehran"}));
        entry.fiat.checkedAt = c.checkedAt;
        for (const auto currency : c.rows) entry.fiat.rows.push_back(rate(currency, now - 60s));
        EXPECT_EQ(priceReloadDate(entry, trio), c.expected) << c.name;
    }
    TirakEntry entry(now, CivilDay::from(now, TimeZoneID{"Asia/Tehran"}));
    // With no instruments there is no check to count from, so the full window applies.
    EXPECT_EQ(priceReloadDate(entry, {}), now + 300s);
    entry.fiat = board(now - 100s, {}, now);
    entry.fiat.rows.push_back(rate(FiatCurrency::usd, now - 60s, true)); // carried over: not a check
    EXPECT_EQ(priceReloadDate(entry, {instrument("USD")}), now + 300s);
}

// A price turns stale 360 s after its quote, and its entry comes one second later, when the face
// can already show it as stale. The dollar, quoted 240 s ago, therefore gets an entry at 121 s.
// The euro, quoted 400 s ago, is stale in the first entry and needs no other.
TEST(PriceTimeline, EntriesAtStalenessAndMidnightAndReloadCappedAtMidnight)
{
    TestWorld world;
    world.setNow(now);
    TirakEntry entry = TirakEntry::starting(*world.world, now);
    // Expires 360 s after its quote: 120 s from now.
    entry.fiat = board(now - 10s, {FiatCurrency::usd, FiatCurrency::eur}, now - 240s);
    entry.fiat.rows[1].asOf = now - 400s; // already expired: no entry
    const auto timeline = priceTimeline(*world.world, entry, {instrument("USD"), instrument("EUR")}, false);
    ASSERT_EQ(timeline.entries.size(), 3u);
    EXPECT_EQ(timeline.entries[0].when, now);
    EXPECT_EQ(timeline.entries[1].when, now + 121s);
    EXPECT_EQ(timeline.entries[2].when, utc("2026-05-12T20:30:00"));
    EXPECT_EQ(timeline.entries[2].day, entry.day.addingDays(1));
    // The board was checked 10 s ago, which leaves 290 of the 300 s.
    EXPECT_EQ(timeline.reloadAfter, now + 290s);

    // Two minutes before Tehran's midnight. The reload would fall at 20:32:50, so the day's end at
    // 20:30 takes its place.
    const Date late = utc("2026-05-12T20:28:00");
    world.setNow(late);
    TirakEntry lateEntry = TirakEntry::starting(*world.world, late);
    lateEntry.fiat = board(late - 10s, {FiatCurrency::usd}, late);
    EXPECT_EQ(priceTimeline(*world.world, lateEntry, {instrument("USD")}, false).reloadAfter, utc("2026-05-12T20:30:00"));
}

// Two entries are now and midnight; six add the scene changes at 09:00, 12:00, 15:00 and 18:00
// UTC. Both the caller's flag and a background with artwork are needed. Following the app counts
// as artwork here because the fresh world has not turned on simple widgets.
TEST(PriceTimeline, SceneCopiesOnlyWhenAskedAndIllustrated)
{
    const struct {
        bool rotates;
        WidgetBackgroundStyle background;
        std::size_t entries;
    } cases[] = {
        {false, WidgetBackgroundStyle::illustrated, 2},
        {true, WidgetBackgroundStyle::illustrated, 6},
        {true, WidgetBackgroundStyle::followApp, 6},
        {true, WidgetBackgroundStyle::simple, 2},
    };
    for (const auto& c : cases) {
        TestWorld world;
        world.setNow(utc("2026-05-12T08:59:59"));
        TirakEntry entry = TirakEntry::starting(*world.world, world.clock->now());
        entry.background = c.background;
        EXPECT_EQ(priceTimeline(*world.world, entry, {instrument("USD")}, c.rotates).entries.size(), c.entries)
            << c.rotates << " " << int(c.background);
    }
}

// Crypto needs the market service, the other instruments the fiat service. One listed instrument
// is enough to turn the board refresh into a full one, which replaces it and does not come on top
// of it.
TEST(PriceData, ReadsOnlyTheServicesItsInstrumentsNeed)
{
    const struct {
        const char* name;
        std::vector<const char*> ids;
        bool crypto, fiat;
        int boardRefreshes, fullRefreshes;
    } cases[] = {
        {"currencies", {"USD", "EUR"}, false, true, 1, 0},
        {"crypto", {"BTC", "ETH"}, true, false, 0, 0},
        {"listed", {"USD", "IR-TEDPIX"}, false, true, 0, 1},
        {"mixed", {"GOLD18K", "BTC"}, true, true, 1, 0},
    };
    for (const auto& c : cases) {
        TestWorld world;
        world.prices->refreshedMarket = MarketSnapshot::preview(world.clock->now());
        world.prices->refreshedFiat = FiatSnapshot::preview(world.clock->now());
        std::vector<MarketInstrument> list;
        for (const char* id : c.ids) list.push_back(instrument(id));
        const auto data = priceData(*world.world, list, true);
        // Reads and refreshes are added up, so a service that is not needed must not be touched in
        // either way.
        EXPECT_EQ(world.prices->marketReads + world.prices->marketRefreshes > 0, c.crypto) << c.name;
        EXPECT_EQ(world.prices->fiatReads + world.prices->boardRefreshes + world.prices->fullRefreshes > 0, c.fiat) << c.name;
        EXPECT_EQ(world.prices->boardRefreshes, c.boardRefreshes) << c.name;
        EXPECT_EQ(world.prices->fullRefreshes, c.fullRefreshes) << c.name;
        // The half that was not asked for stays the empty snapshot.
        EXPECT_EQ(data.market == MarketSnapshot::empty(), !c.crypto) << c.name;
        EXPECT_EQ(data.fiat == FiatSnapshot::empty(), !c.fiat) << c.name;
    }
}

// A snapshot is young from 0 to 299 s. At exactly 300 s it is refreshed, and so is one dated 5 s
// in the future, since its age cannot be relied on.
TEST(PriceData, YoungCryptoSnapshotIsNotRefreshed)
{
    const struct {
        std::chrono::seconds age;
        bool refreshed;
    } cases[] = {{299s, false}, {0s, false}, {300s, true}, {-5s, true}};
    for (const auto& c : cases) {
        TestWorld world;
        world.setNow(now);
        world.prices->market = MarketSnapshot::preview(now - c.age);
        world.prices->refreshedMarket = MarketSnapshot::preview(now);
        marketData(*world.world, true);
        EXPECT_EQ(world.prices->marketRefreshes, c.refreshed ? 1 : 0) << c.age.count();
    }
    TestWorld world;
    world.prices->market = MarketSnapshot::preview(now - 1000s);
    // With refreshing switched off even a snapshot this old is returned as it is.
    marketData(*world.world, false);
    fiatData(*world.world, false, true);
    EXPECT_EQ(world.prices->marketRefreshes + world.prices->boardRefreshes + world.prices->fullRefreshes, 0);
}

// A snapshot has to be answered at once, so it uses what is cached, while a preview uses the
// sample. Waiting for the network is left to timelines.
TEST(PriceProviders, PreviewsAndSnapshotsNeverRefresh)
{
    TestWorld world;
    world.setNow(now);
    AssetSelection asset;
    asset.asset = *WidgetAsset::fromRawValue(std::string_view("BTC"));
    const AssetProvider single(world.world);
    EXPECT_EQ(single.snapshot(true, asset).instrument.id(), "BTC");
    single.snapshot(false, asset);
    const ThreePriceProvider three(world.world);
    EXPECT_EQ(three.snapshot(true, ThreePricesIntent{}).selectedPrices.size(), 3u);
    three.snapshot(false, ThreePricesIntent{});
    EXPECT_EQ(world.prices->marketRefreshes + world.prices->boardRefreshes + world.prices->fullRefreshes, 0);
    // The two previews add nothing to this count.
    EXPECT_EQ(world.prices->marketReads + world.prices->fiatReads, 2); // the two real snapshots
}

// The 63 entries are the start, the 59 minute marks from 06:31 to 07:29, the staleness moment, and
// two later ones that do not use the scheduled time, the last of them at midnight.
TEST(ClockPriceTimeline, OneEntryAMinuteForAnHour)
{
    TestWorld world;
    const Date start = utc("2026-05-12T06:30:30");
    world.setNow(start);
    TirakEntry entry = TirakEntry::starting(*world.world, start);
    entry.selectedPrices = {instrument("USD")};
    // Turns stale inside the hour, at 06:45:11.
    entry.fiat = board(start - 10s, {FiatCurrency::usd}, utc("2026-05-12T06:39:10"));
    const auto timeline = clockPriceTimeline(*world.world, entry);
    ASSERT_EQ(timeline.entries.size(), 63u);
    EXPECT_EQ(timeline.entries[0].quote.when, start);
    EXPECT_EQ(timeline.entries[1].quote.when, utc("2026-05-12T06:31:00"));
    std::size_t scheduled = 0;
    for (const auto& clock : timeline.entries) {
        scheduled += clock.usesScheduledTime;
        EXPECT_FALSE(clock.isPreview);
        // From an hour after the first full minute's start at 06:30 the clock no longer shows the
        // entry's own date: the minute entries have run out, and a fixed time would stand still
        // until the reload.
        EXPECT_EQ(clock.usesScheduledTime, clock.quote.when < utc("2026-05-12T07:30:00"));
    }
    EXPECT_EQ(scheduled, 61u); // start, 59 minute marks and the staleness moment
    EXPECT_TRUE(std::any_of(timeline.entries.begin(), timeline.entries.end(),
                            [](const ClockPriceEntry& e) { return e.quote.when == utc("2026-05-12T06:45:11"); }));
    EXPECT_EQ(timeline.entries.back().quote.when, utc("2026-05-12T20:30:00"));
    EXPECT_EQ(timeline.reloadAfter, start + 290s);

    // Three prices rotate the artwork: four scene changes before midnight join in.
    entry.selectedPrices = {instrument("USD"), instrument("EUR"), instrument("AED")};
    // The euro and dirham have no rows in this board, so they bring no staleness moments and the
    // difference is exactly the four scenes.
    EXPECT_EQ(clockPriceTimeline(*world.world, entry).entries.size(), 67u);
}

// Without a configuration the widget shows the dollar alone; a preview takes its instruments from
// the intent. Both are marked as previews and are filled from sample prices, so neither service is
// read.
TEST(ClockPriceProvider, PreviewAndPlaceholder)
{
    TestWorld world;
    const ClockPriceProvider provider(world.world);
    const auto placeholder = provider.placeholder();
    EXPECT_TRUE(placeholder.isPreview);
    EXPECT_TRUE(placeholder.usesScheduledTime);
    ASSERT_EQ(placeholder.quote.selectedPrices.size(), 1u);
    EXPECT_EQ(placeholder.quote.selectedPrices[0].id(), "USD");
    const auto preview = provider.snapshot(true, ClockPricesIntent::from({{"prices", QJsonArray{"BTC", "XAU"}}}));
    EXPECT_TRUE(preview.isPreview);
    EXPECT_EQ(preview.quote.selectedPrices.size(), 2u);
    EXPECT_EQ(world.prices->marketReads + world.prices->fiatReads, 0);
}

} // namespace
} // namespace tirak::widgets
