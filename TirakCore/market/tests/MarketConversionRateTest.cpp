/*
 * Checks how a toman rate is derived for an instrument from a crypto snapshot and a fiat snapshot,
 * and how that rate converts amounts in both directions. The builder functions make two fresh
 * snapshots at a fixed time. A table of cases then alters copies of them and compares the whole
 * resulting rate: the toman value, a flag that turns true for stale inputs, and a second flag that
 * is true for some sources and for values worked out through another price. Cases that can't be
 * priced expect no rate at all.
 */
#include "TirakCore/market/MarketConversionRate.h"

#include "TirakCore/portfolio/PortfolioRates.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tirak {
namespace {

using testing::dec;

using std::chrono::seconds;


// 2026-01-10 12:00:00 UTC.
const Date now = dateFromSecondsSinceReferenceDate(789739200);

// Builds a row quoted 60 seconds before the fixed time, which the tests treat as fresh. Cases that
// need a stale row move its time back to 361 seconds or set cachedOnly.
FiatRate currency(FiatCurrency code, const char* toman, std::optional<LocalRateSource> source = std::nullopt)
{
    FiatRate rate{code, dec(toman), now - seconds(60)};
    rate.hasQuoteTime = true;
    rate.localSource = source;
    return rate;
}

// The dollar attached to the ounce differs from the dollar row, so a test
// sees which one a rate used.
FiatSnapshot rateSnapshot()
{
    FiatSnapshot fiat;
    // The order matters: cases reach the dollar as rows[0] and remove it with rows.begin(), so a
    // row put before it would make them alter another currency.
    fiat.rows = {
        currency(FiatCurrency::usd, "100000"),
        currency(FiatCurrency::eur, "120000", LocalRateSource::nerkhAra),
        currency(FiatCurrency::gbp, "135000", LocalRateSource::nerkhsanj),
        currency(FiatCurrency::aed, "27000"),
    };
    MetalRate gold{MetalAsset::gold18k, dec("25780000"), now - seconds(60), true};
    MetalRate ounce{MetalAsset::worldOunce, dec("2400"), now - seconds(60), true};
    ounce.spotFeed = true;
    // With this conversion the ounce is worth 2400 × 98,000 = 235,200,000 toman. Through the
    // dollar row it would be 2400 × 100,000 = 240,000,000, so the two paths can't be confused.
    ounce.conversion = currency(FiatCurrency::usd, "98000");
    // Gold is at index 0 and the ounce at index 1. The cases that edit the ounce rely on rows[1].
    fiat.storedMetals = MetalSnapshot{{gold, ounce}};
    // The index and the dollar share have fresh quotes here, so the missing rate expected for them
    // comes from the kind of instrument and not from an absent quote.
    fiat.storedListed = ListedQuotes{
        {"IR-FOOLAD", ListedQuote{dec("650.5"), now - seconds(60)}},
        {"IR-TEDPIX", ListedQuote{dec("3000000"), now - seconds(60)}},
        {"AAPL", ListedQuote{dec("230"), now - seconds(60)}},
    };
    return fiat;
}

MarketSnapshot cryptoSnapshot()
{
    MarketRow tether;
    tether.quote = MarketQuote{CryptoAsset::usdt, MarketExchange::nobitex, dec("101000"), now - seconds(30), true};
    tether.freshSources = 3;
    MarketRow bitcoin;
    bitcoin.quote = MarketQuote{CryptoAsset::btc, MarketExchange::wallex, dec("60000"), now - seconds(30), true};
    // Equals the bitcoin price times the tether price, 60,000 × 101,000. The expected bitcoin rate
    // is this toman figure, not the 60,000 of the quote.
    bitcoin.equivalentToman = dec("6060000000");
    bitcoin.conversionAsOf = now - seconds(30);
    bitcoin.freshSources = 1;
    return MarketSnapshot{now, {tether, bitcoin}, {}};
}

// Dereferences the lookup without a check, so the id must be one that fromID knows.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

using Change = std::function<void(MarketSnapshot&, FiatSnapshot&)>;

// Edits a local copy of the metals and stores it back, since the snapshot keeps them in an
// optional. The unused crypto parameter keeps the signature in line with Change.
void ounceAged(MarketSnapshot&, FiatSnapshot& fiat, int age)
{
    MetalSnapshot metals = fiat.metals();
    metals.rows[1].asOf = now - seconds(age);
    fiat.storedMetals = metals;
}

TEST(MarketConversionRate, EveryKindOfInstrument)
{
    const Decimal ounceToman = dec("2400") * dec("98000");
    // An empty change leaves the snapshots as built, and an expected nullopt means that no rate
    // may be produced. The field perGram affects the ounce but must leave gold, already priced by
    // the gram, as it is.
    const struct {
        const char* name;
        const char* item;
        bool perGram;
        Change change;
        std::optional<MarketConversionRate> expected;
    } cases[] = {
        {"the dollar", "USD", false, {}, MarketConversionRate{dec("100000"), false, false}},
        {"a NerkhAra euro", "EUR", false, {}, MarketConversionRate{dec("120000"), false, true}},
        {"a Nerkhsanj pound", "GBP", false, {}, MarketConversionRate{dec("135000"), false, false}},
        {"a dirham without source", "AED", false, {}, MarketConversionRate{dec("27000"), false, false}},
        {"a currency without a row", "CHF", false, {}, std::nullopt},
        {"a stale dollar", "USD", false,
         [](MarketSnapshot&, FiatSnapshot& f) { f.rows[0].asOf = now - seconds(361); },
         MarketConversionRate{dec("100000"), true, false}},
        {"tether", "USDT", false, {}, MarketConversionRate{dec("101000"), false, false}},
        {"bitcoin", "BTC", false, {}, MarketConversionRate{dec("6060000000"), false, true}},
        {"a coin without a row", "ETH", false, {}, std::nullopt},
        {"18-carat gold", "GOLD18K", false, {}, MarketConversionRate{dec("25780000"), false, false}},
        {"18-carat gold, per gram changes nothing", "GOLD18K", true, {},
         MarketConversionRate{dec("25780000"), false, false}},
        {"a coin without a metal row", "EMAMI", false, {}, std::nullopt},
        {"the world ounce", "XAU", false, {}, MarketConversionRate{ounceToman, false, true}},
        {"the world ounce per gram", "XAU", true, {},
         MarketConversionRate{*ounceToman.dividedBy(dec("31.1034768")), false, true}},
        {"a stale ounce", "XAU", false, [](MarketSnapshot& c, FiatSnapshot& f) { ounceAged(c, f, 361); },
         MarketConversionRate{ounceToman, true, true}},
        {"a stale ounce conversion", "XAU", false,
         [](MarketSnapshot&, FiatSnapshot& f) {
             MetalSnapshot metals = f.metals();
             // The ounce quote itself stays fresh here; a stale conversion alone is enough to make
             // the rate stale.
             metals.rows[1].conversion->cachedOnly = true;
             f.storedMetals = metals;
         },
         MarketConversionRate{ounceToman, true, true}},
        {"an ounce without conversion uses the dollar row", "XAU", false,
         [](MarketSnapshot&, FiatSnapshot& f) {
             MetalSnapshot metals = f.metals();
             // Removing the attached dollar forces the fallback to the dollar row, which gives
             // 240,000,000 instead of 235,200,000.
             metals.rows[1].conversion.reset();
             f.storedMetals = metals;
         },
         MarketConversionRate{dec("240000000"), false, true}},
        {"an ounce without conversion and a stale dollar row", "XAU", true,
         [](MarketSnapshot&, FiatSnapshot& f) {
             MetalSnapshot metals = f.metals();
             metals.rows[1].conversion.reset();
             f.storedMetals = metals;
             // The staleness of the fallback row must reach the result too, although the ounce is
             // fresh. The per-gram value is 240,000,000 divided by the 31.1034768 grams of a troy
             // ounce.
             f.rows[0].cachedOnly = true;
         },
         MarketConversionRate{*dec("240000000").dividedBy(dec("31.1034768")), true, true}},
        {"an ounce without conversion or dollar", "XAU", false,
         [](MarketSnapshot&, FiatSnapshot& f) {
             MetalSnapshot metals = f.metals();
             metals.rows[1].conversion.reset();
             f.storedMetals = metals;
             // With both the attached dollar and the dollar row gone, nothing is left to turn the
             // ounce price into toman.
             f.rows.erase(f.rows.begin());
         },
         std::nullopt},
        {"no ounce row", "XAU", false, [](MarketSnapshot&, FiatSnapshot& f) { f.storedMetals.reset(); }, std::nullopt},
        {"an ounce priced at zero", "XAU", false,
         [](MarketSnapshot&, FiatSnapshot& f) {
             MetalSnapshot metals = f.metals();
             // A zero price yields no rate instead of a rate of zero, which could not be divided
             // by when converting from toman.
             metals.rows[1].amount = Decimal();
             f.storedMetals = metals;
         },
         std::nullopt},
        {"a Tehran share in toman", "IR-FOOLAD", false, {}, MarketConversionRate{dec("650.5"), false, false}},
        {"a stale Tehran share", "IR-FOOLAD", false,
         [](MarketSnapshot&, FiatSnapshot& f) { (*f.storedListed)["IR-FOOLAD"].sourceDelayed = true; },
         MarketConversionRate{dec("650.5"), true, false}},
        {"a world share in dollars", "AAPL", false, {}, std::nullopt},
        {"an index", "IR-TEDPIX", false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both snapshots are rebuilt for each case, so one case's change can't leak into the next.
        MarketSnapshot crypto = cryptoSnapshot();
        FiatSnapshot fiat = rateSnapshot();
        // Calling an empty std::function throws, hence the test before the call.
        if (c.change) c.change(crypto, fiat);
        EXPECT_EQ(MarketConversionRate::of(item(c.item), crypto, fiat, now, c.perGram), c.expected) << c.name;
    }
}

TEST(MarketConversionRate, ConvertsBothWays)
{
    // One unit costs 50,000 toman: 2 units give 100,000 toman, and 1 toman gives 1 / 50,000 =
    // 0.00002 units. Zero converts to zero, while a negative amount has no result in either
    // direction.
    const MarketConversionRate rate{dec("50000"), false, false};
    const struct {
        const char* amount;
        bool fromToman;
        std::optional<Decimal> expected;
    } cases[] = {
        {"2", false, dec("100000")},  {"100000", true, dec("2")},  {"0", false, dec("0")},
        {"0", true, dec("0")},        {"-1", false, std::nullopt}, {"-1", true, std::nullopt},
        {"0.5", false, dec("25000")}, {"1", true, dec("0.00002")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rate.convert(dec(c.amount), c.fromToman), c.expected) << c.amount << ' ' << c.fromToman;

    // A rate of zero is never made, but a hand-built one must not divide by it.
    EXPECT_EQ((MarketConversionRate{Decimal(), false, false}.convert(dec("5"), true)), std::nullopt);
}

} // namespace
} // namespace tirak
