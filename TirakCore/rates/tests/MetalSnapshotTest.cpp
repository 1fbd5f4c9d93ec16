/*
 * Pins down how a stored set of metal prices takes in a batch of new ones. A merge combines the
 * previous rows with the batch, given a dollar rate and the time of the merge; a row that no new
 * price replaces stays, but with cachedOnly set, which makes it stale. The dollar goes to the
 * ounce alone and is set anew at each merge. The preview rows and the JSON form are checked as
 * well.
 */
#include "TirakCore/rates/MetalSnapshot.h"
#include "TirakCore/rates/tests/RateTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tirak {
namespace {

using namespace ratetest;

// One wanted row. The amount is text because both sides are compared as printed strings, so it
// must be spelled just as the stream prints the decimal.
struct Expected {
    MetalAsset asset;
    const char* amount;
    bool cachedOnly;
};

// Turns the rows into one string, such as "gold18k=8200000 (carried); ", so that a mismatch is
// readable and the row order counts. Quote time, source and conversion are left out, so the merge
// table does not check them.
std::string describe(const MetalSnapshot& snapshot)
{
    std::ostringstream out;
    for (const MetalRate& rate : snapshot.rows)
        out << rate.asset.rawValue() << '=' << rate.amount << (rate.cachedOnly ? " (carried)" : "") << "; ";
    return out.str();
}

// Must keep the same format as the overload above, since the two strings are compared directly. No
// rows give an empty string.
std::string describe(const std::vector<Expected>& rows)
{
    std::ostringstream out;
    for (const Expected& e : rows) out << e.asset.rawValue() << '=' << e.amount << (e.cachedOnly ? " (carried)" : "") << "; ";
    return out.str();
}

// Takes the row by value, so the caller's row stays as it was and the changed copy can sit inside
// a table entry.
MetalRate delayed(MetalRate rate)
{
    rate.sourceDelayed = true;
    return rate;
}

const auto nerkhAraSite = std::optional<LocalRateSource>(LocalRateSource::nerkhAra);
// A board price is one with no local source.
const auto board = std::optional<LocalRateSource>();

// Between two sites a fresh price beats a stale one, NerkhAra wins when both are fresh, and the
// later quote wins when both are stale. Within one site an older quote loses. A price without a
// time of day is weighed by its day.
TEST(MetalSnapshot, MergeTable)
{
    struct Case {
        const char* name;
        std::vector<MetalRate> previous;
        std::vector<MetalRate> rates;
        Date at;
        std::vector<Expected> expected;
    };
    // 09:00 and 12:00 Tehran on one day, and 09:00 on the day before.
    const Date morning = noon - seconds(6 * 3600 + 1800);
    // A full day back keeps the clock time, so only the calendar day tells the two apart.
    const Date dayBefore = morning - seconds(86400);
    // Freshness is judged at the merge time: a board quote from noon - 60 s is 90 s old at noon +
    // 30 s and gets in, while one from noon - 400 s is 430 s old, past its 360 s, and does not. A
    // spot ounce 100 s old holds off a board ounce, but at 400 s the later of the two wins.
    const Case cases[] = {
        {"a first price is taken", {}, {metal(MetalAsset::gold18k, "8200000", noon, nerkhAraSite)}, noon,
         {{MetalAsset::gold18k, "8200000", false}}},
        {"nothing new carries the row",
         {metal(MetalAsset::gold18k, "8200000", noon, nerkhAraSite)}, {}, noon + seconds(10),
         {{MetalAsset::gold18k, "8200000", true}}},
        {"an untimed repeat of the same price keeps the timed row of its day",
         {metal(MetalAsset::emami, "85000000", morning)},
         {metal(MetalAsset::emami, "85000000", morning - seconds(3600), board, false)}, noon,
         {{MetalAsset::emami, "85000000", true}}},
        {"an untimed new price of the same day replaces it",
         {metal(MetalAsset::emami, "85000000", morning)},
         {metal(MetalAsset::emami, "86000000", morning - seconds(3600), board, false)}, noon,
         {{MetalAsset::emami, "86000000", false}}},
        {"an untimed price of an earlier day is dropped",
         {metal(MetalAsset::emami, "85000000", morning)},
         {metal(MetalAsset::emami, "86000000", dayBefore, board, false)}, noon,
         {{MetalAsset::emami, "85000000", true}}},
        {"an older quote of the same site is dropped",
         {metal(MetalAsset::gold18k, "8200000", noon, nerkhAraSite)},
         {metal(MetalAsset::gold18k, "8100000", noon - seconds(60), nerkhAraSite)}, noon + seconds(30),
         {{MetalAsset::gold18k, "8200000", true}}},
        {"a fresh quote of the other site gets its chance though older",
         {metal(MetalAsset::gold18k, "8200000", noon, nerkhAraSite)},
         {metal(MetalAsset::gold18k, "8150000", noon - seconds(60))}, noon + seconds(30),
         {{MetalAsset::gold18k, "8150000", false}}},
        {"a stale quote of the other site does not",
         {metal(MetalAsset::gold18k, "8200000", noon, nerkhAraSite)},
         {metal(MetalAsset::gold18k, "8150000", noon - seconds(400))}, noon + seconds(30),
         {{MetalAsset::gold18k, "8200000", true}}},
        {"both fresh: NerkhAra wins over a later board price", {},
         {metal(MetalAsset::halfCoin, "45000000", noon - seconds(100), nerkhAraSite),
          metal(MetalAsset::halfCoin, "44000000", noon)}, noon,
         {{MetalAsset::halfCoin, "45000000", false}}},
        {"a delayed NerkhAra price loses to a fresh board price", {},
         {delayed(metal(MetalAsset::halfCoin, "45000000", noon, nerkhAraSite)),
          metal(MetalAsset::halfCoin, "44000000", noon - seconds(100))}, noon,
         {{MetalAsset::halfCoin, "44000000", false}}},
        {"both stale: the later wins", {},
         {delayed(metal(MetalAsset::quarterCoin, "25000000", noon, nerkhAraSite)),
          metal(MetalAsset::quarterCoin, "24000000", noon - seconds(500))}, noon,
         {{MetalAsset::quarterCoin, "25000000", false}}},
        {"a live spot ounce keeps a board ounce out",
         {spotOunce("4000", noon - seconds(100))}, {metal(MetalAsset::worldOunce, "4100", noon)}, noon,
         {{MetalAsset::worldOunce, "4000", true}}},
        {"an aged spot ounce gives way to a later board ounce",
         {spotOunce("4000", noon - seconds(400))}, {metal(MetalAsset::worldOunce, "4100", noon)}, noon,
         {{MetalAsset::worldOunce, "4100", false}}},
        {"an aged spot ounce keeps an older board ounce out",
         {spotOunce("4000", noon - seconds(400))}, {metal(MetalAsset::worldOunce, "4100", noon - seconds(500))}, noon,
         {{MetalAsset::worldOunce, "4000", true}}},
        {"a live spot ounce replaces a board ounce",
         {metal(MetalAsset::worldOunce, "4100", noon)}, {spotOunce("4000", noon - seconds(300))}, noon,
         {{MetalAsset::worldOunce, "4000", false}}},
        {"the live spot ounce beats a later board ounce in one batch", {},
         {metal(MetalAsset::worldOunce, "4100", noon), spotOunce("4000", noon - seconds(100))}, noon,
         {{MetalAsset::worldOunce, "4000", false}}},
        {"on equal times the spot ounce wins", {},
         {metal(MetalAsset::worldOunce, "4100", noon - seconds(500)), spotOunce("4000", noon - seconds(500))}, noon,
         {{MetalAsset::worldOunce, "4000", false}}},
        {"30 s ahead is accepted", {}, {metal(MetalAsset::gold18k, "8200000", noon + seconds(30))}, noon,
         {{MetalAsset::gold18k, "8200000", false}}},
        {"31 s ahead is ignored", {}, {metal(MetalAsset::gold18k, "8200000", noon + seconds(31))}, noon, {}},
        {"a price of 0 is ignored", {metal(MetalAsset::gold18k, "8200000", noon)},
         {metal(MetalAsset::gold18k, "0", noon + seconds(5))}, noon + seconds(5),
         {{MetalAsset::gold18k, "8200000", true}}},
        {"rows come in asset order and no asset is lost",
         {metal(MetalAsset::quarterCoin, "25000000", noon)},
         {spotOunce("4000", noon), metal(MetalAsset::halfCoin, "45000000", noon),
          metal(MetalAsset::gold18k, "8200000", noon)}, noon,
         {{MetalAsset::gold18k, "8200000", false}, {MetalAsset::halfCoin, "45000000", false},
          {MetalAsset::quarterCoin, "25000000", true}, {MetalAsset::worldOunce, "4000", false}}},
    };
    for (const Case& c : cases) {
        // The previous rows go into the snapshot without a merge, so they start just as the case
        // gives them. No dollar is passed, as the conversion has its own test below.
        const MetalSnapshot merged = MetalSnapshot{c.previous}.updating(c.rates, std::nullopt, c.at);
        EXPECT_EQ(describe(merged), describe(c.expected)) << c.name;
    }
}

TEST(MetalSnapshot, CarriedRowKeepsEverythingButIsStale)
{
    MetalRate gold = metal(MetalAsset::gold18k, "8200000", noon, LocalRateSource::nerkhAra);
    gold.changePercent = dec("0.7");
    const MetalSnapshot first = MetalSnapshot::empty().updating({gold}, std::nullopt, noon);
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows[0], gold);

    const MetalSnapshot second = first.updating({}, std::nullopt, noon + seconds(1));
    // Only the flag may differ. The quote time above all must stay, or a carried price would look
    // newer than it is.
    MetalRate carried = gold;
    carried.cachedOnly = true;
    ASSERT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(second.rows[0], carried);
    // The price is 1 s old with a life of 720 s, so the flag alone makes it stale.
    EXPECT_TRUE(second.rows[0].isStale(noon + seconds(1)));
}

TEST(MetalSnapshot, OunceConversionFollowsTheDollarOnEveryMerge)
{
    const FiatRate dollar = rate(FiatCurrency::usd, "105000", noon);
    const MetalSnapshot first = MetalSnapshot::empty().updating({spotOunce("4000", noon)}, dollar, noon);
    ASSERT_TRUE(first.row(MetalAsset::worldOunce));
    EXPECT_EQ(first.row(MetalAsset::worldOunce)->conversion, dollar);

    // Carried over, the ounce still takes the new dollar.
    const FiatRate later = rate(FiatCurrency::usd, "106000", noon + seconds(60));
    const MetalSnapshot second = first.updating({}, later, noon + seconds(60));
    // The ounce was not in the batch, so it is marked as carried although its dollar is new.
    EXPECT_TRUE(second.row(MetalAsset::worldOunce)->cachedOnly);
    EXPECT_EQ(second.row(MetalAsset::worldOunce)->conversion, later);

    // With no dollar in this merge the old conversion must go, though it is only 60 s old.
    const MetalSnapshot third = second.updating({}, std::nullopt, noon + seconds(120));
    const MetalRate ounce = *third.row(MetalAsset::worldOunce);
    EXPECT_EQ(ounce.conversion, std::nullopt);
    EXPECT_EQ(ounce.tomanEstimateText(false), std::nullopt);
    EXPECT_TRUE(ounce.isTomanEstimateStale(noon + seconds(120)));

    // Other assets never carry a conversion.
    const MetalSnapshot gold = MetalSnapshot::empty().updating({metal(MetalAsset::gold18k, "1", noon)}, dollar, noon);
    EXPECT_EQ(gold.rows[0].conversion, std::nullopt);
}

TEST(MetalSnapshot, PreviewHoldsFiveFreshSamples)
{
    const MetalSnapshot preview = MetalSnapshot::preview(noon);
    ASSERT_EQ(preview.rows.size(), 5u);
    for (const MetalRate& row : preview.rows) {
        // The ounce can pass only as a spot price, since a board ounce is stale even when just
        // quoted.
        EXPECT_FALSE(row.isStale(noon)) << row;
        EXPECT_EQ(row.asOf, noon);
    }
    EXPECT_EQ(preview.rows[1].amount, dec("262800000"));
    // The field is an optional, so this asks for a stored false and not for an absent value.
    EXPECT_EQ(preview.rows[0].spotFeed, false);
    const MetalRate ounce = preview.rows[4];
    EXPECT_EQ(ounce.usd(), dec("3600"));
    ASSERT_TRUE(ounce.conversion);
    EXPECT_EQ(ounce.conversion->toman, dec("297800"));
    // 3600 dollars times 297,800 toman.
    EXPECT_EQ(ounce.estimatedToman(), dec("1072080000"));
}

TEST(MetalSnapshot, FileForm)
{
    EXPECT_EQ(dumpJson(MetalSnapshot::empty().toJson()), R"({"rows":[]})");
    const MetalSnapshot preview = MetalSnapshot::preview(noon);
    EXPECT_EQ(MetalSnapshot::fromJson(*parseJson(dumpJson(preview.toJson()))), preview);
    // One bad row rejects the whole snapshot instead of leaving a shorter list.
    EXPECT_EQ(MetalSnapshot::fromJson(*parseJson(R"({"rows":[{"asset":"XAU"}]})")), std::nullopt);
    // A missing rows key is refused, unlike the empty list that an empty snapshot writes.
    EXPECT_EQ(MetalSnapshot::fromJson(*parseJson(R"({})")), std::nullopt);
}

} // namespace
} // namespace tirak
