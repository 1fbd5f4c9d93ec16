/*
 * Pins how a rotating price widget chooses the instrument to show. The store keeps one start time,
 * the anchor, in the world's defaults under a key built from the instrument ids; the provider
 * divides the time since that anchor by 300 s to pick an item and lay out the coming turns.
 * NextWidgetPrice changes what shows by moving the same anchor, so the tests follow values from
 * the defaults through store, provider and intent. Tests that need a certain position write the
 * anchor and set the clock before asking for a timeline.
 */
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"

#include <gtest/gtest.h>

#include <set>

namespace tirak::widgets {
namespace {

using testing::TestWorld;
using testing::utc;
using namespace std::chrono_literals;

// The lookup's result is dereferenced unchecked, so pass only ids the catalogue holds.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }
// The key of the default choice in its default order; tests that seed it rely on
// RotatingPricesIntent{} giving this same list.
const std::string defaultKey = "widget.priceRotation.USD.USDT.BTC";
const Date anchor = utc("2026-05-12T06:00:00");

TEST(PriceRotationStore, KeysKeepTheirFormatAndNeverCollide)
{
    EXPECT_EQ(PriceRotationStore::key({instrument("USD"), instrument("USDT"), instrument("BTC")}), defaultKey);
    EXPECT_EQ(PriceRotationStore::key({instrument("BRK.B"), instrument("USD")}), "widget.priceRotation.BRK.B.USD");
    // A key names one list only when no id splits at a dot into other ids,
    // nor two ids joined by a dot form a third.
    std::set<std::string> ids;
    // A set, so the prefix checks below are plain lookups by id.
    for (const auto& item : MarketInstrument::allCases()) ids.insert(item.id());
    for (const auto& id : ids) {
        // For BRK.B the part before the dot is BRK, which must not be an id itself. With no id a
        // dotted prefix of another, a key read from the left can be split in one way only.
        for (std::size_t dot = id.find('.'); dot != std::string::npos; dot = id.find('.', dot + 1)) {
            EXPECT_FALSE(ids.count(id.substr(0, dot)) && ids.count(id.substr(dot + 1))) << id;
            EXPECT_FALSE(ids.count(id.substr(0, dot))) << id;
        }
    }
    std::set<std::string> keys;
    const auto& all = MarketInstrument::allCases();
    // Ordered pairs, so a list and its reverse must also get different keys; insert reports false
    // on a repeat.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j)
            if (i != j) { EXPECT_TRUE(keys.insert(PriceRotationStore::key({all[i], all[j]})).second); }
}

TEST(PriceRotationStore, AnchorIsKeptCreatedOrRepaired)
{
    TestWorld world;
    PriceRotationStore store(world.world);
    const std::vector<MarketInstrument> items{instrument("USD"), instrument("USDT"), instrument("BTC")};

    EXPECT_EQ(store.rotation(items, anchor).anchor(), anchor); // created
    EXPECT_EQ(world.defaults().doubleValue(defaultKey), secondsSinceReferenceDate(anchor));
    EXPECT_EQ(store.rotation(items, anchor + 650s).anchor(), anchor); // kept
    EXPECT_EQ(store.rotation(items, anchor - 10s).anchor(), anchor - 10s); // a later anchor is replaced
    // Text where a number belongs must count as no anchor, and the current time takes its place.
    world.defaults().set(defaultKey, "yesterday");
    EXPECT_EQ(store.rotation(items, anchor).anchor(), anchor); // not a date
    // Items are normalised before the key is made.
    const auto same = store.rotation({instrument("USD"), instrument("USD")}, anchor + 10s);
    // The repeated USD is topped up to the same three items and so finds the stored anchor; a key
    // of its own would have started at anchor + 10 s.
    EXPECT_EQ(same.anchor(), anchor);
    EXPECT_EQ(same.items(), items);
}

TEST(RotatingPriceProvider, TwentyFourTurnsFiveMinutesApartFromTheAnchor)
{
    TestWorld world;
    world.defaults().set(defaultKey, secondsSinceReferenceDate(anchor));
    // 650 / 300 gives 2 whole turns, so the third item is showing, 50 s into its turn.
    world.setNow(anchor + 650s);
    auto store = std::make_shared<PriceRotationStore>(world.world);
    const auto timeline = RotatingPriceProvider(world.world, store).timeline(RotatingPricesIntent{});
    // The entry for now plus 24 turns.
    ASSERT_EQ(timeline.entries.size(), 25u);
    EXPECT_EQ(timeline.entries[0].when, anchor + 650s);
    EXPECT_EQ(timeline.entries[0].instrument.id(), "BTC"); // index 2 of 3
    const char* order[] = {"USD", "USDT", "BTC"};
    for (std::size_t i = 1; i < timeline.entries.size(); ++i) {
        // Turns fall on multiples of 300 s from the anchor, not from now: the first after 650 s is
        // at 900 s, turn 3, which wraps round to USD.
        EXPECT_EQ(timeline.entries[i].when, anchor + 900s + (i - 1) * 300s) << i;
        EXPECT_EQ(timeline.entries[i].instrument.id(), order[(i - 1) % 3]) << i;
        EXPECT_EQ(timeline.entries[i].selectedPrices.size(), 3u);
    }
    // No data: 300 s after the entry, not capped at the day's end.
    EXPECT_EQ(timeline.reloadAfter, anchor + 950s);
    // The entries now run from 20:28 to 22:25 UTC, and the day must change on the way, so each
    // entry needs its own day.
    world.setNow(utc("2026-05-12T20:28:00"));
    const auto late = RotatingPriceProvider(world.world, store).timeline(RotatingPricesIntent{});
    EXPECT_EQ(late.reloadAfter, utc("2026-05-12T20:33:00"));
    EXPECT_EQ(late.entries.back().day, late.entries.front().day.addingDays(1));
}

TEST(RotatingPriceProvider, RepeatedChoicesAreToppedUpAndSamplesWriteNoAnchor)
{
    TestWorld world;
    auto store = std::make_shared<PriceRotationStore>(world.world);
    const RotatingPriceProvider provider(world.world, store);
    // The two repeats of BTC are dropped and the gaps filled from the default order.
    const auto sample = provider.snapshot(true, RotatingPricesIntent::from({{"first", "BTC"}, {"second", "BTC"}, {"third", "BTC"}}));
    std::vector<std::string> ids;
    for (const auto& item : sample.selectedPrices) ids.push_back(item.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"BTC", "USD", "USDT"}));
    EXPECT_EQ(sample.instrument.id(), "BTC");
    // Called only for its side effects, which the next checks show to be none.
    provider.placeholder();
    EXPECT_TRUE(world.defaults().keys().empty());
    EXPECT_EQ(world.prices->marketReads + world.prices->fiatReads, 0);
}

TEST(NextWidgetPrice, ShowsTheFollowingItemAtOnce)
{
    TestWorld world;
    world.defaults().set(defaultKey, secondsSinceReferenceDate(anchor));
    world.setNow(anchor + 400s); // the second item shows
    auto store = std::make_shared<PriceRotationStore>(world.world);
    NextWidgetPrice next;
    next.prices = {QStringLiteral("USD"), QStringLiteral("USDT"), QStringLiteral("BTC")};
    next.current = QStringLiteral("USDT");
    EXPECT_TRUE(next.perform(*store).succeeded);
    const Date moved = dateFromSecondsSinceReferenceDate(*world.defaults().doubleValue(defaultKey));
    // BTC is at index 2, so the anchor goes 2 x 300 s before now: BTC starts a full turn instead
    // of taking over the 100 s already spent on USDT.
    EXPECT_EQ(moved, anchor + 400s - 600s);
    const auto entry = RotatingPriceProvider(world.world, store).snapshot(false, RotatingPricesIntent{});
    EXPECT_EQ(entry.instrument.id(), "BTC");
}

TEST(NextWidgetPrice, UnknownOrAbsentCurrentWritesNothing)
{
    for (const char* current : {"EUR", "NOPE", ""}) {
        // A fresh world for each case, so a key written by one cannot be blamed on another.
        TestWorld world;
        PriceRotationStore store(world.world);
        NextWidgetPrice next;
        next.prices = {QStringLiteral("USD"), QStringLiteral("USDT"), QStringLiteral("BTC")};
        next.current = QString::fromUtf8(current);
        EXPECT_TRUE(next.perform(store).succeeded);
        EXPECT_TRUE(world.defaults().keys().empty()) << current;
    }
    // The intent round-trips through the host's form.
    TestWorld world;
    TirakEntry entry = TirakEntry::starting(*world.world, anchor);
    // BRK.B sits in the middle to show that an id with a dot survives the trip and the order is
    // kept.
    entry.selectedPrices = {instrument("USD"), instrument("BRK.B"), instrument("BTC")};
    entry.instrument = instrument("BRK.B");
    const auto back = NextWidgetPrice::from(NextWidgetPrice(entry).intent());
    EXPECT_EQ(back.prices, (QStringList{"USD", "BRK.B", "BTC"}));
    EXPECT_EQ(back.current, QStringLiteral("BRK.B"));
}

} // namespace
} // namespace tirak::widgets
