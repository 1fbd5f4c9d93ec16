/*
 * Checks which items a rotation keeps, where its slots begin and end, and how advancing moves it
 * on. A fixed anchor makes each expected time an exact offset.
 */
#include "TirakCore/widgetkit/WidgetPriceRotation.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tirak {
namespace {

using std::chrono::microseconds;

const Date anchor = dateFromSecondsSince1970(1'800'000'000);

std::vector<MarketInstrument> instruments(std::initializer_list<const char*> ids)
{
    std::vector<MarketInstrument> result;
    // The lookup is dereferenced unchecked, so the ids passed in must be ones fromID knows.
    for (const char* id : ids) result.push_back(*MarketInstrument::fromID(id));
    return result;
}

TEST(WidgetPriceRotation, KeepsThreeToFiveDistinctItems)
{
    struct Case {
        std::vector<MarketInstrument> given;
        std::vector<MarketInstrument> kept;
    };
    // Duplicates do not use up places: five EUR and one GBP leave two items, and USD fills the
    // third.
    const Case cases[] = {
        {instruments({"BTC", "BTC", "ETH"}), instruments({"BTC", "ETH", "USD"})},
        {instruments({"USDT"}), instruments({"USDT", "USD", "BTC"})},
        {{}, instruments({"USD", "USDT", "BTC"})},
        {instruments({"USD", "EUR", "AED", "TRY", "CNY", "GBP", "CAD"}), instruments({"USD", "EUR", "AED", "TRY", "CNY"})},
        {instruments({"EUR", "EUR", "EUR", "EUR", "EUR", "GBP"}), instruments({"EUR", "GBP", "USD"})},
    };
    for (const Case& c : cases) {
        const WidgetPriceRotation rotation(c.given, anchor);
        EXPECT_EQ(rotation.items(), c.kept);
        EXPECT_EQ(rotation.anchor(), anchor);
    }
}

TEST(WidgetPriceRotation, SlotsStartAtWholeIntervalsAfterTheAnchor)
{
    const WidgetPriceRotation rotation(instruments({"USD", "EUR", "BTC"}), anchor);
    struct Case {
        Date at;
        std::size_t index;
        Date nextChange;
    };
    // A boundary belongs to the slot it opens: at 300 s the index is 1 and the next change is 600
    // s. At 900 s, slot 3 wraps to item 0.
    const Case cases[] = {
        {anchor - seconds(5000), 0, anchor + seconds(300)},
        {anchor, 0, anchor + seconds(300)},
        {anchor + seconds(300) - microseconds(1), 0, anchor + seconds(300)},
        {anchor + seconds(300), 1, anchor + seconds(600)},
        {anchor + seconds(600), 2, anchor + seconds(900)},
        {anchor + seconds(900), 0, anchor + seconds(1200)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rotation.index(c.at), c.index) << secondsBetween(anchor, c.at);
        EXPECT_EQ(rotation.nextChange(c.at), c.nextChange) << secondsBetween(anchor, c.at);
    }
}

TEST(WidgetPriceRotation, AdvancingShowsTheNextItemForAFullSlot)
{
    const WidgetPriceRotation rotation(instruments({"USD", "EUR", "BTC", "XAU"}), anchor);
    // 1234 s falls 34 s into a slot, so the old boundary at 1500 s would give a shorter stay than
    // the full 300 s expected below.
    const Date tap = anchor + seconds(1234);

    const WidgetPriceRotation afterLast = rotation.advancing(*MarketInstrument::fromID("XAU"), tap);
    // XAU is at position 3, so (3 + 1) % 4 = 0 and the new anchor is the tap itself.
    EXPECT_EQ(afterLast.index(tap), 0u);
    EXPECT_EQ(afterLast.nextChange(tap), tap + seconds(300));
    EXPECT_EQ(afterLast.index(tap + seconds(300)), 1u);

    const WidgetPriceRotation afterFirst = rotation.advancing(*MarketInstrument::fromID("USD"), tap);
    EXPECT_EQ(afterFirst.index(tap), 1u);
    // USD leads to item 1, which needs an anchor one slot before the tap.
    EXPECT_EQ(afterFirst.anchor(), tap - seconds(300));
    EXPECT_EQ(afterFirst.items(), rotation.items());

    EXPECT_EQ(rotation.advancing(*MarketInstrument::fromID("GBP"), tap), rotation);
}

} // namespace
} // namespace tirak
