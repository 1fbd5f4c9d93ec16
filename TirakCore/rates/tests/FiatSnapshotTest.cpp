/*
 * Pins down the snapshot's file form and its read-only queries: revision, upgrade flags, single
 * rows, metals, and the choice between two sources of a listed quote. Decoding yields either a
 * full snapshot or nothing. The query tests build a snapshot field by field, since the answers
 * depend on which optional parts are present as well as on their values. Quote ages are measured
 * from the snapshot's own revision, so the tests that compare ages set a check time first.
 */
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/tests/RateTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace ratetest;
using std::chrono::milliseconds;

// Leaves the quote on time unless a case asks for a delayed one, because delay alone can decide
// the choice between two quotes.
ListedQuote quote(const char* value, Date asOf, bool delayed = false)
{
    ListedQuote q{dec(value), asOf};
    q.sourceDelayed = delayed;
    return q;
}

TEST(FiatSnapshot, EmptySnapshotFileForm)
{
    // Absent optional parts leave no key, while rows and history are written even when empty,
    // because decode requires both.
    EXPECT_EQ(FiatSnapshot::empty().encode(), R"({"rows":[],"history":[]})");
    EXPECT_EQ(FiatSnapshot::decode(R"({"rows":[],"history":[]})"), FiatSnapshot::empty());
    EXPECT_EQ(FiatSnapshot::empty().revision(), std::nullopt);
    EXPECT_FALSE(FiatSnapshot::empty().needsCatalogUpgrade());
    EXPECT_FALSE(FiatSnapshot::empty().needsMetalsUpgrade());
}

TEST(FiatSnapshot, PreviewRoundTripsThroughItsFileForm)
{
    FiatSnapshot snapshot = FiatSnapshot::preview(noon);
    // Both maps are given real entries, since preview leaves them empty and the round trip would
    // otherwise not cover a listed quote.
    snapshot.storedListed = ListedQuotes{{"IR-TEDPIX", quote("3100000", noon)}};
    snapshot.commodityBulletin = ListedQuotes{{"BRENT", quote("71.2", noon)}};
    const auto decoded = FiatSnapshot::decode(snapshot.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, snapshot);
}

TEST(FiatSnapshot, DecodingFailsAsAWhole)
{
    // One bad element spoils the whole text: an unknown currency, an observation without toman, a
    // listed quote without its time, or a count of 19.5 where a whole number is needed. Text that
    // is not JSON gives the same empty optional, so a caller has one kind of failure to handle.
    const char* const failing[] = {
        R"({"rows":[]})",
        R"({"history":[]})",
        R"({"rows":{},"history":[]})",
        R"({"rows":[{"currency":"XYZ","toman":1,"asOf":0,"hasQuoteTime":true,"cachedOnly":false}],"history":[]})",
        R"({"rows":[],"history":[{"currency":"EUR","at":0}]})",
        R"({"rows":[],"history":[],"checkedAt":"today"})",
        R"({"rows":[],"history":[],"storedMetals":{"rows":[{"asset":"silver"}]}})",
        R"({"rows":[],"history":[],"storedListed":{"BRENT":{"value":1}}})",
        R"({"rows":[],"history":[],"commodityBulletin":[]})",
        R"({"rows":[],"history":[],"checkedCurrencyCount":19.5})",
        R"([])",
        "not json",
    };
    for (const char* text : failing) EXPECT_EQ(FiatSnapshot::decode(text), std::nullopt) << text;

    // Null and unknown keys are tolerated, so the result equals the empty snapshot.
    const auto lenient = FiatSnapshot::decode(
        R"({"rows":[],"history":[],"checkedAt":null,"storedMetals":null,"somethingNew":[1,2]})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(*lenient, FiatSnapshot::empty());
}

TEST(FiatSnapshot, UpgradeFlags)
{
    // This snapshot has been checked but holds no metals, listings or currency count, so both
    // flags are raised.
    const auto checkedOnly = FiatSnapshot::decode(R"({"checkedAt":789739200,"rows":[],"history":[]})");
    ASSERT_TRUE(checkedOnly);
    EXPECT_TRUE(checkedOnly->needsMetalsUpgrade());
    EXPECT_TRUE(checkedOnly->needsCatalogUpgrade());

    FiatSnapshot complete = *checkedOnly;
    complete.storedMetals = MetalSnapshot::empty();
    complete.storedListed = ListedQuotes{};
    // The count must reach 20: with 19 the catalogue still needs an upgrade even though listings
    // are present.
    complete.checkedCurrencyCount = 19;
    EXPECT_FALSE(complete.needsMetalsUpgrade());
    EXPECT_TRUE(complete.needsCatalogUpgrade());
    complete.checkedCurrencyCount = 20;
    EXPECT_FALSE(complete.needsCatalogUpgrade());
    // With the count in order, losing the listings is enough to raise the flag again.
    complete.storedListed.reset();
    EXPECT_TRUE(complete.needsCatalogUpgrade());

    // Never checked: nothing to upgrade, whatever it lacks.
    FiatSnapshot listedOnly;
    // A listings check does not count as a check for this flag; checkedAt is what matters.
    listedOnly.listedCheckedAt = noon;
    EXPECT_FALSE(listedOnly.needsCatalogUpgrade());
}

TEST(FiatSnapshot, RevisionIsTheLaterCheck)
{
    FiatSnapshot snapshot;
    // An absent time is passed over, and of two times the later one wins, whichever field holds
    // it.
    snapshot.listedCheckedAt = noon;
    EXPECT_EQ(snapshot.revision(), noon);
    snapshot.checkedAt = noon - seconds(5);
    EXPECT_EQ(snapshot.revision(), noon);
    snapshot.checkedAt = noon + seconds(5);
    EXPECT_EQ(snapshot.revision(), noon + seconds(5));
}

TEST(FiatSnapshot, StoredListedQuoteAgainstTheBulletin)
{
    // The bulletin replaces a stored quote when the stored one is stale or delayed and the
    // bulletin is newer, on time and itself fresh. The limit is 1200 s: a stored 30 that is 1200.5
    // s old loses to a 31 that is 10 s old, but at exactly 1200 s the 30 stays. A quote without a
    // rival is used even when it is 5000 s old.
    struct Case {
        const char* name;
        std::optional<ListedQuote> stored;
        std::optional<ListedQuote> bulletin;
        std::optional<const char*> expected;
    };
    // The revision is `noon`.
    const Case cases[] = {
        {"stored exactly 1200 s old still wins", quote("30", noon - seconds(1200)), quote("31", noon - seconds(10)), "30"},
        {"stored 1200.5 s old loses to a fresh newer bulletin", quote("30", noon - milliseconds(1'200'500)),
         quote("31", noon - seconds(10)), "31"},
        {"an older bulletin never wins", quote("30", noon - seconds(5000)), quote("31", noon - seconds(6000)), "30"},
        {"a stale bulletin never wins", quote("30", noon - seconds(5000)), quote("31", noon - seconds(1300)), "30"},
        {"a delayed stored quote loses to a fresh newer bulletin", quote("30", noon - seconds(20), true),
         quote("31", noon - seconds(10)), "31"},
        {"a delayed bulletin never wins", quote("30", noon - seconds(5000)), quote("31", noon, true), "30"},
        {"only stored", quote("30", noon - seconds(5000)), std::nullopt, "30"},
        {"only the bulletin", std::nullopt, quote("31", noon - seconds(5000)), "31"},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        FiatSnapshot snapshot;
        snapshot.checkedAt = noon;
        // Both maps are present even when they stay empty, so the cases test an absent quote and
        // not an absent map.
        snapshot.storedListed = ListedQuotes{};
        snapshot.commodityBulletin = ListedQuotes{};
        if (c.stored) snapshot.storedListed->emplace("XAG", *c.stored);
        if (c.bulletin) snapshot.commodityBulletin->emplace("XAG", *c.bulletin);
        const auto chosen = snapshot.listedQuote("XAG");
        // Compares decimals rather than C string pointers, and keeps "no quote" distinct from any
        // value.
        EXPECT_EQ(chosen ? std::optional<Decimal>(chosen->value) : std::nullopt,
                  c.expected ? std::optional<Decimal>(dec(*c.expected)) : std::nullopt)
            << c.name;
        // The joined map has to agree with the single lookup, both on presence and on the whole
        // quote, not just its value.
        const ListedQuotes all = snapshot.listed();
        EXPECT_EQ(all.contains("XAG"), c.expected.has_value()) << c.name;
        if (chosen) {
            EXPECT_EQ(all.at("XAG"), *chosen) << c.name;
        }
    }
}

TEST(FiatSnapshot, ListedJoinsBothMaps)
{
    FiatSnapshot snapshot;
    // Supplies the revision through the listings check alone, as checkedAt stays empty.
    snapshot.listedCheckedAt = noon;
    snapshot.storedListed = ListedQuotes{{"IR-TEDPIX", quote("3100000", noon)}};
    snapshot.commodityBulletin = ListedQuotes{{"BRENT", quote("71.2", noon)}};
    const ListedQuotes all = snapshot.listed();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(snapshot.listedQuote("BRENT")->value, dec("71.2"));
    EXPECT_EQ(snapshot.listedQuote("XAU"), std::nullopt);
    EXPECT_EQ(FiatSnapshot::empty().listed().size(), 0u);
}

TEST(FiatSnapshot, RowAndMetalsReaders)
{
    FiatSnapshot snapshot;
    snapshot.rows = {rate(FiatCurrency::eur, "123000", noon), rate(FiatCurrency::usd, "105000", noon)};
    EXPECT_EQ(snapshot.row(FiatCurrency::usd)->toman, dec("105000"));
    EXPECT_EQ(snapshot.row(FiatCurrency::gbp), std::nullopt);
    // Without stored metals the reader returns an empty snapshot, so a caller need not test for
    // absence. The storedMetals field itself still tells the two apart for the upgrade flag.
    EXPECT_EQ(snapshot.metals(), MetalSnapshot::empty());
    snapshot.storedMetals = MetalSnapshot::preview(noon);
    EXPECT_EQ(snapshot.metals().rows.size(), 5u);
}

} // namespace
} // namespace tirak
