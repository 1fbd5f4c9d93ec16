/*
 * Pins down how a single metal price judges its age, in which currency it answers, how it is
 * worded and how it survives a trip through JSON. Rows come from the helpers in the support
 * header, have single fields changed by hand and are asked about at fixed instants instead of the
 * system clock. An ounce is priced in dollars and gets a toman estimate only through an attached
 * dollar rate, so several tests set or change its conversion.
 */
#include "TirakCore/rates/MetalRate.h"
#include "TirakCore/rates/tests/RateTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace ratetest;
using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::Not;

// The limits are inclusive: NerkhAra gold is still fresh at 720 s and stale half a second later,
// while board coins and spot ounces turn stale past 360 s. The carried, delayed and date-only rows
// are far below these ages, so there the flag decides and not the age.
TEST(MetalRate, StalenessAtItsBoundaries)
{
    struct Case {
        const char* name;
        MetalRate rate;
        // Negative when the quote lies in the future: -31 s asks 31 s before the quoted time, just
        // past the 30 s that are allowed.
        Date::duration sinceQuote; // `at` minus asOf
        bool stale;
    };
    MetalRate carriedSpot = spotOunce("3600", noon);
    carriedSpot.cachedOnly = true;
    MetalRate delayedGold = metal(MetalAsset::gold18k, "8200000", noon, LocalRateSource::nerkhAra);
    delayedGold.sourceDelayed = true;
    MetalRate untimedCoin = metal(MetalAsset::emami, "85000000", noon, std::nullopt, false);
    const Case cases[] = {
        {"NerkhAra gold at 720 s", metal(MetalAsset::gold18k, "8200000", noon, LocalRateSource::nerkhAra), seconds(720), false},
        {"NerkhAra gold at 720.5 s", metal(MetalAsset::gold18k, "8200000", noon, LocalRateSource::nerkhAra), milliseconds(720'500), true},
        {"board coin at 360 s", metal(MetalAsset::emami, "85000000", noon), seconds(360), false},
        {"board coin at 361 s", metal(MetalAsset::emami, "85000000", noon), seconds(361), true},
        {"coin quoted 30 s ahead", metal(MetalAsset::halfCoin, "45000000", noon), -seconds(30), false},
        {"coin quoted 31 s ahead", metal(MetalAsset::halfCoin, "45000000", noon), -seconds(31), true},
        {"delayed gold", delayedGold, seconds(0), true},
        {"date-only coin", untimedCoin, seconds(0), true},
        {"spot ounce at 360 s", spotOunce("3600", noon), seconds(360), false},
        {"spot ounce at 361 s", spotOunce("3600", noon), seconds(361), true},
        {"spot ounce 30 s ahead", spotOunce("3600", noon), -seconds(30), false},
        {"spot ounce 31 s ahead", spotOunce("3600", noon), -seconds(31), true},
        {"carried spot ounce", carriedSpot, seconds(10), true},
        {"board ounce, just quoted", metal(MetalAsset::worldOunce, "3600", noon), seconds(0), true},
        {"NerkhAra ounce, just quoted", metal(MetalAsset::worldOunce, "3600", noon, LocalRateSource::nerkhAra), seconds(0), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rate.isStale(noon + c.sinceQuote), c.stale) << c.name;
}

TEST(MetalRate, PricesByUnitAndExpiry)
{
    const MetalRate gold = metal(MetalAsset::gold18k, "8200000", noon, LocalRateSource::nerkhAra);
    EXPECT_EQ(gold.toman(), dec("8200000"));
    EXPECT_EQ(gold.usd(), std::nullopt);
    EXPECT_EQ(gold.expiresAt(), noon + seconds(720));
    // With no local source the row counts as a board price and lives 360 s instead of 720 s.
    EXPECT_EQ(metal(MetalAsset::emami, "1", noon).expiresAt(), noon + seconds(360));

    MetalRate ounce = spotOunce("3612.75", noon);
    EXPECT_EQ(ounce.usd(), dec("3612.75"));
    EXPECT_EQ(ounce.toman(), std::nullopt);
    EXPECT_EQ(ounce.estimatedToman(), std::nullopt);
    EXPECT_EQ(ounce.conversionExpiresAt(), std::nullopt);
    EXPECT_TRUE(ounce.isTomanEstimateStale(noon));

    // 3612.75 dollars times 105,000 toman gives 379,338,750. The dollar is 100 s old with a life
    // of 720 s, so the conversion ends at noon + 620 s, and the estimate takes the dollar's
    // earlier time as its own.
    ounce.conversion = nerkhAra(FiatCurrency::usd, "105000", noon - seconds(100));
    EXPECT_EQ(ounce.estimatedToman(), dec("379338750"));
    EXPECT_EQ(ounce.conversionExpiresAt(), noon + seconds(620));
    EXPECT_EQ(ounce.effectiveTomanAsOf(), noon - seconds(100));
    EXPECT_FALSE(ounce.isTomanEstimateStale(noon));
    // The estimate ages with whichever of its two prices turns stale first.
    EXPECT_TRUE(ounce.isTomanEstimateStale(noon + seconds(361)));
    // By age both prices would pass at noon, the ounce at 0 s and the dollar at 100 s; the carried
    // flag on the dollar alone makes the estimate stale.
    ounce.conversion->cachedOnly = true;
    EXPECT_TRUE(ounce.isTomanEstimateStale(noon));
}

TEST(MetalRate, Texts)
{
    const MetalRate ounce = spotOunce("3612.75", noon);
    EXPECT_EQ(ounce.primaryText(false), "$3,613");
    EXPECT_EQ(ounce.primaryText(true), "$3,613");
    EXPECT_EQ(ounce.tomanEstimateText(false), std::nullopt);
    EXPECT_EQ(ounce.tomanEstimateAsOfText(false), std::nullopt);
    EXPECT_EQ(ounce.changeText(false), std::nullopt);
    EXPECT_EQ(ounce.movement(), PriceMovement::unknown);

    // 10:00 and 09:58 in Tehran.
    MetalRate converted = spotOunce("3600", at2001(789719400));
    // The dollar is quoted 120 s before the ounce, so the estimate must show 9:58 and not 10:00.
    // Its amount is 3600 times 105,000, or 378,000,000.
    converted.conversion = rate(FiatCurrency::usd, "105000", at2001(789719280));
    EXPECT_EQ(converted.tomanEstimateText(false), "\u2248 378M toman");
    const auto timed = converted.tomanEstimateAsOfText(false);
    ASSERT_TRUE(timed);
    EXPECT_THAT(*timed, HasSubstr("9:58"));
    // A dollar without a time of day must leave no clock time in the text, hence no colon.
    converted.conversion->hasQuoteTime = false;
    EXPECT_THAT(*converted.tomanEstimateAsOfText(false), Not(HasSubstr(":")));

    MetalRate gold = metal(MetalAsset::gold18k, "8234567", noon);
    gold.changePercent = dec("-0.3");
    EXPECT_EQ(gold.primaryText(false), "8.2M toman");
    EXPECT_EQ(gold.tomanEstimateText(false), std::nullopt);
    EXPECT_EQ(gold.movement(), PriceMovement::fall);
    EXPECT_TRUE(gold.changeText(false));
}

TEST(MetalRate, FileFormLeavesOutAbsentFields)
{
    const MetalRate board = metal(MetalAsset::emami, "85000000", noon);
    const Json json = board.toJson();
    EXPECT_EQ(dumpJson(json),
              R"({"asset":"emami","amount":85000000,"asOf":789739200,"hasQuoteTime":true,"cachedOnly":false})");

    // Fills in fields that the row above lacks, a nested dollar included, so that one lost on the
    // way through the text breaks the equality below.
    MetalRate full = spotOunce("3612.75", noon);
    full.changePercent = dec("0.5");
    full.conversion = nerkhAra(FiatCurrency::usd, "105000", noon, "TEHRAN");
    full.sourceDelayed = false;
    full.publicationTime = true;
    const auto decoded = MetalRate::fromJson(*parseJson(dumpJson(full.toJson())));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, full);
}

TEST(MetalRate, DecodingRefusesWhatCannotExist)
{
    // Each text must be valid JSON, because the result of parseJson is dereferenced; the refusal
    // has to come from fromJson. The last case shows that an incomplete conversion rejects the
    // whole row and is not just dropped.
    const char* const bad[] = {
        R"({"asset":"GOLD18K","amount":1,"asOf":0,"hasQuoteTime":true,"cachedOnly":false})",
        R"({"asset":"gold18k","amount":1,"asOf":0,"hasQuoteTime":true})",
        R"({"asset":"gold18k","amount":"1","asOf":0,"hasQuoteTime":true,"cachedOnly":false})",
        R"({"asset":"gold18k","amount":1,"asOf":0,"hasQuoteTime":true,"cachedOnly":false,"localSource":"nerkhara"})",
        R"({"asset":"worldOunce","amount":1,"asOf":0,"hasQuoteTime":true,"cachedOnly":false,"conversion":{"currency":"USD"}})",
    };
    for (const char* text : bad) EXPECT_EQ(MetalRate::fromJson(*parseJson(text)), std::nullopt) << text;

    // An explicit null reads like an absent key and does not reject the row.
    const auto withNulls = MetalRate::fromJson(*parseJson(
        R"({"asset":"halfCoin","amount":1,"asOf":0,"hasQuoteTime":false,"cachedOnly":true,"localSource":null,"spotFeed":null})"));
    ASSERT_TRUE(withNulls);
    EXPECT_EQ(withNulls->localSource, std::nullopt);
    EXPECT_EQ(withNulls->spotFeed, std::nullopt);
}

} // namespace
} // namespace tirak
