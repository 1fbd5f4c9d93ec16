/*
 * Checks how PortfolioRates turns market and fiat snapshots into a price table, and how that table
 * values holdings. Small builders make rows whose age is set relative to one fixed moment, so each
 * freshness limit can be tested on both sides. The constructor puts prices into toman rates,
 * dollar-quoted listings and the gold ounce, and marks old or doubtful ones as stale without
 * dropping them. The valuation tests fill a table by hand, which keeps them apart from the
 * snapshot rules. value() then gives a dollar and a toman side, either of which may be missing.
 */
#include "TirakCore/portfolio/PortfolioRates.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

using testing::dec;

using std::chrono::microseconds;


// 2026-01-10 12:00:00 UTC.
const Date now = dateFromSecondsSinceReferenceDate(789739200);

// A negative argument gives a moment ahead of now: ago(-30) is 30 s in the future. Fractions are
// kept to whole microseconds, so 0.5 becomes 500000.
Date ago(double secondsBefore)
{
    return now - microseconds(static_cast<std::int64_t>(secondsBefore * 1e6));
}

// The id must be one that fromID knows, because the result is dereferenced without a check.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);

} // namespace

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup in the namespace of the type. The date is not printed, so two points that differ only in
// date look the same in a failure message.
void PrintTo(const PortfolioPoint& point, std::ostream* out)
{
    *out << "{usd: " << (point.usd ? point.usd->toString() : "none")
         << ", toman: " << (point.toman ? point.toman->toString() : "none") << '}';
}

namespace {

// Makes a row that only its age or source can turn stale. Tests that need another reason change
// one flag on the result.
FiatRate currency(FiatCurrency code, const char* toman, Date asOf,
                  std::optional<LocalRateSource> source = LocalRateSource::nerkhsanj)
{
    FiatRate rate{code, dec(toman), asOf};
    rate.hasQuoteTime = true;
    rate.localSource = source;
    return rate;
}

// Unless spot is set, the feed mark keeps its default value, which is how a board price is told
// from one of the spot service.
MetalRate metal(MetalAsset asset, const char* amount, Date asOf, bool spot = false)
{
    MetalRate rate{asset, dec(amount), asOf, true};
    if (spot) rate.spotFeed = true;
    return rate;
}

ListedQuote listed(const char* value, Date asOf, bool delayed = false)
{
    return ListedQuote{dec(value), asOf, std::nullopt, false, delayed, false};
}

// Without equivalentToman the coin has to be priced through tether. An equivalent without
// conversionAsOf gives a price that counts as stale.
MarketRow coin(CryptoAsset asset, const char* ask, Date asOf, int freshSources = 1,
               std::optional<Decimal> equivalentToman = std::nullopt, std::optional<Date> conversionAsOf = std::nullopt)
{
    MarketRow row;
    row.quote = MarketQuote{asset, MarketExchange::nobitex, dec(ask), asOf, true};
    row.equivalentToman = equivalentToman;
    row.conversionAsOf = conversionAsOf;
    row.freshSources = freshSources;
    return row;
}

FiatSnapshot withRows(std::vector<FiatRate> rows)
{
    FiatSnapshot snapshot;
    snapshot.rows = std::move(rows);
    return snapshot;
}

TEST(PortfolioRates, CurrencyRowsAndTheirFreshness)
{
    // The age limits are inclusive: 720 s for NerkhAra, and 360 s for Nerkhsanj or a row with no
    // source. A quote may also be up to 30 s ahead. The last three cases start from a quote 10 s
    // old and change one flag, so that flag alone makes them stale.
    const struct {
        const char* name;
        FiatRate rate;
        bool stale;
    } cases[] = {
        {"NerkhAra 720 s old", currency(FiatCurrency::eur, "120000", ago(720), LocalRateSource::nerkhAra), false},
        {"NerkhAra 721 s old", currency(FiatCurrency::eur, "120000", ago(721), LocalRateSource::nerkhAra), true},
        {"Nerkhsanj 360 s old", currency(FiatCurrency::eur, "120000", ago(360)), false},
        {"Nerkhsanj 361 s old", currency(FiatCurrency::eur, "120000", ago(361)), true},
        {"no source 361 s old", currency(FiatCurrency::eur, "120000", ago(361), std::nullopt), true},
        {"30 s ahead", currency(FiatCurrency::eur, "120000", ago(-30)), false},
        {"31 s ahead", currency(FiatCurrency::eur, "120000", ago(-31)), true},
        {"date only", [] { auto r = currency(FiatCurrency::eur, "120000", ago(10)); r.hasQuoteTime = false; return r; }(), true},
        {"carried over", [] { auto r = currency(FiatCurrency::eur, "120000", ago(10)); r.cachedOnly = true; return r; }(), true},
        {"delayed", [] { auto r = currency(FiatCurrency::eur, "120000", ago(10)); r.sourceDelayed = true; return r; }(), true},
    };
    const auto eur = MarketInstrument::fiat(FiatCurrency::eur);
    for (const auto& c : cases) {
        const PortfolioRates rates(MarketSnapshot::empty(), withRows({c.rate}), now);
        // Checked for stale rows too: staleness is only a mark beside the price, which stays
        // usable.
        EXPECT_EQ(rates.toman.at(eur), dec("120000")) << c.name;
        EXPECT_EQ(rates.stale.contains(eur), c.stale) << c.name;
    }
}

TEST(PortfolioRates, SkipsCurrencyPricesOfZeroOrLess)
{
    const PortfolioRates rates(MarketSnapshot::empty(),
                               withRows({currency(FiatCurrency::usd, "0", ago(10)),
                                         currency(FiatCurrency::eur, "-5", ago(10))}),
                               now);
    EXPECT_TRUE(rates.toman.empty());
    // A skipped row leaves no stale mark either, so stale names only instruments that have a
    // price.
    EXPECT_TRUE(rates.stale.empty());
    // Dollars need no rate for their own dollar value; only the toman side is missing.
    EXPECT_EQ(rates.value(dec("2"), usd), (HoldingValue{dec("2"), std::nullopt}));
}

TEST(PortfolioRates, MetalRows)
{
    FiatSnapshot fiat;
    fiat.storedMetals = MetalSnapshot{{
        metal(MetalAsset::gold18k, "25780000", ago(100)),
        metal(MetalAsset::emami, "0", ago(100)),
        metal(MetalAsset::halfCoin, "134500000", ago(400)),
        metal(MetalAsset::worldOunce, "2400", ago(100), true),
    }};
    const PortfolioRates rates(MarketSnapshot::empty(), fiat, now);
    EXPECT_EQ(rates.toman.at(item("GOLD18K")), dec("25780000"));
    EXPECT_FALSE(rates.toman.contains(item("EMAMI")));
    // The world ounce is quoted in dollars, so it goes to goldUSDPerOunce and not into the toman
    // table.
    EXPECT_FALSE(rates.toman.contains(item("XAU")));
    EXPECT_EQ(rates.goldUSDPerOunce, dec("2400"));
    // The exact set matters: the half coin is too old at 400 s, the spot ounce at 100 s is fresh,
    // and the skipped EMAMI row is not marked.
    EXPECT_EQ(rates.stale, (std::unordered_set{item("HALFCOIN")}));

    // A board ounce (not from the spot service) is never fresh.
    fiat.storedMetals = MetalSnapshot{{metal(MetalAsset::worldOunce, "2400", ago(100), false)}};
    // Same price and age as the spot ounce above; only the feed differs.
    EXPECT_TRUE(PortfolioRates(MarketSnapshot::empty(), fiat, now).stale.contains(item("XAU")));
}

TEST(PortfolioRates, ListedQuotes)
{
    // A fresh dollar row, so that the dollar-quoted listings below are not marked stale on its
    // account.
    FiatSnapshot fiat = withRows({currency(FiatCurrency::usd, "100000", ago(10))});
    fiat.storedListed = ListedQuotes{
        {"IR-TEDPIX", listed("3000000", ago(10))},
        {"IR-FOOLAD", listed("650", ago(1200))},
        {"IR-KHODRO", listed("300", ago(1201))},
        {"ir-shasta", listed("400", ago(-30))}, // ids match ignoring case
        {"IR-FARS", listed("900", ago(10), true)},
        {"IR-ARYA", listed("0", ago(10))},
        {"AAPL", listed("230.5", ago(10))},
        {"NOT-LISTED", listed("5", ago(10))},
    };
    // The bulletin feeds the same two tables as the stored listings: BRENT lands among the dollar
    // prices and SILVER999 among the toman ones.
    fiat.commodityBulletin = ListedQuotes{
        {"BRENT", listed("70.25", ago(60))},
        {"SILVER999", listed("250000", ago(60))},
    };
    const PortfolioRates rates(MarketSnapshot::empty(), fiat, now);

    // IR-TEDPIX gets no rate although its value is above zero and fresh, whereas IR-ARYA is
    // skipped for its zero.
    EXPECT_FALSE(rates.toman.contains(item("IR-TEDPIX")));
    EXPECT_FALSE(rates.toman.contains(item("IR-ARYA")));
    EXPECT_EQ(rates.toman.at(item("IR-FOOLAD")), dec("650"));
    EXPECT_EQ(rates.toman.at(item("IR-SHASTA")), dec("400"));
    EXPECT_EQ(rates.toman.at(item("SILVER999")), dec("250000"));
    EXPECT_EQ(rates.listedUSD.at(item("AAPL")), dec("230.5"));
    EXPECT_EQ(rates.listedUSD.at(item("BRENT")), dec("70.25"));
    // The totals also show that the unknown id NOT-LISTED added nothing; item() cannot be used to
    // ask for it.
    EXPECT_EQ(rates.toman.size(), 6u); // USD, FOOLAD, KHODRO, SHASTA, FARS, SILVER999
    EXPECT_EQ(rates.listedUSD.size(), 2u);
    // IR-KHODRO is one second past the 1200 s limit, and IR-FARS is marked delayed. IR-FOOLAD at
    // exactly 1200 s and ir-shasta at 30 s ahead are still fresh.
    EXPECT_EQ(rates.stale, (std::unordered_set{item("IR-KHODRO"), item("IR-FARS")}));
}

TEST(PortfolioRates, DollarQuotedListingFollowsTheDollarRow)
{
    FiatSnapshot fiat;
    fiat.storedListed = ListedQuotes{{"AAPL", listed("200", ago(10))}};

    const PortfolioRates noDollar(MarketSnapshot::empty(), fiat, now);
    // With no dollar row there is nothing to inherit staleness from, so the listing is judged by
    // its own age. It is worth 3 × 200 = 600 dollars, with no toman value.
    EXPECT_FALSE(noDollar.stale.contains(item("AAPL")));
    EXPECT_EQ(noDollar.value(dec("3"), item("AAPL")), (HoldingValue{dec("600"), std::nullopt}));

    // One second past the dollar's limit. The listing turns stale with it, yet 600 × 100000 =
    // 60000000 toman is still given.
    fiat.rows = {currency(FiatCurrency::usd, "100000", ago(361))};
    const PortfolioRates staleDollar(MarketSnapshot::empty(), fiat, now);
    EXPECT_TRUE(staleDollar.stale.contains(item("AAPL")));
    EXPECT_EQ(staleDollar.value(dec("3"), item("AAPL")), (HoldingValue{dec("600"), dec("60000000")}));
}

TEST(PortfolioRates, CryptoRows)
{
    const auto btc = MarketInstrument::crypto(CryptoAsset::btc);
    // The quote and its conversion are each held to 360 s, and either one being late is enough to
    // mark the coin. A count of zero fresh sources or a missing conversion time does the same,
    // however recent the quote is.
    const struct {
        const char* name;
        MarketRow row;
        bool stale;
    } cases[] = {
        {"quote and conversion 360 s old", coin(CryptoAsset::btc, "60000", ago(360), 1, dec("6000000000"), ago(360)), false},
        {"15 s ahead", coin(CryptoAsset::btc, "60000", ago(-15), 1, dec("6000000000"), ago(-15)), false},
        {"no fresh source", coin(CryptoAsset::btc, "60000", ago(10), 0, dec("6000000000"), ago(10)), true},
        {"quote 361 s old", coin(CryptoAsset::btc, "60000", ago(361), 1, dec("6000000000"), ago(10)), true},
        {"conversion 361 s old", coin(CryptoAsset::btc, "60000", ago(10), 1, dec("6000000000"), ago(361)), true},
        {"no conversion time", coin(CryptoAsset::btc, "60000", ago(10), 1, dec("6000000000")), true},
    };
    for (const auto& c : cases) {
        const PortfolioRates rates(MarketSnapshot{now, {c.row}, {}}, FiatSnapshot::empty(), now);
        // The price is the row's toman equivalent as given, not something worked out from the ask
        // of 60000.
        EXPECT_EQ(rates.toman.at(btc), dec("6000000000")) << c.name;
        EXPECT_EQ(rates.stale.contains(btc), c.stale) << c.name;
    }
}

TEST(PortfolioRates, CoinWithoutEquivalentIsPricedFromTether)
{
    const auto eth = MarketInstrument::crypto(CryptoAsset::eth);
    const auto usdt = MarketInstrument::crypto(CryptoAsset::usdt);
    const MarketRow ethRow = coin(CryptoAsset::eth, "3000.5", ago(10));

    const PortfolioRates fresh(MarketSnapshot{now, {coin(CryptoAsset::usdt, "100000", ago(20)), ethRow}, {}},
                               FiatSnapshot::empty(), now);
    EXPECT_EQ(fresh.toman.at(usdt), dec("100000"));
    // 3000.5 × 100000 = 300050000. Tether's own ask is already in toman and is used unchanged.
    EXPECT_EQ(fresh.toman.at(eth), dec("300050000"));
    // The coin row has no conversion time, which does not count against it here, because the
    // tether ask does the converting.
    EXPECT_TRUE(fresh.stale.empty());

    // The coin is as fresh as the tether ask that prices it.
    for (const MarketRow& tether :
         {coin(CryptoAsset::usdt, "100000", ago(361)), coin(CryptoAsset::usdt, "100000", ago(20), 0)}) {
        // The coin row itself is fresh in both rounds. First the tether quote is a second too old,
        // then it has no fresh source, and either one passes its staleness on.
        const PortfolioRates rates(MarketSnapshot{now, {tether, ethRow}, {}}, FiatSnapshot::empty(), now);
        EXPECT_EQ(rates.toman.at(eth), dec("300050000"));
        EXPECT_TRUE(rates.stale.contains(eth));
    }

    // A fiat dollar rate is present but does not stand in for tether, so the coin stays without a
    // price on both sides.
    const PortfolioRates noTether(MarketSnapshot{now, {ethRow}, {}},
                                  withRows({currency(FiatCurrency::usd, "100000", ago(10))}), now);
    EXPECT_FALSE(noTether.toman.contains(eth));
    EXPECT_EQ(noTether.value(dec("1"), eth), HoldingValue{});

    // An ask of zero prices nothing, and neither does a tether ask of zero.
    const PortfolioRates zeroAsks(
        MarketSnapshot{now, {coin(CryptoAsset::usdt, "0", ago(10)), coin(CryptoAsset::btc, "0", ago(10)), ethRow}, {}},
        FiatSnapshot::empty(), now);
    EXPECT_TRUE(zeroAsks.toman.empty());
}

// USD 100,000 toman, gold 2000 $/oz, AAPL 200 $, EUR 120,000 toman, 18-carat gold 5,000,000 toman.
PortfolioRates valuationTable(bool withDollar)
{
    // Filled directly, so no instrument is marked stale. Leaving out the dollar removes the link
    // between dollar and toman prices and changes nothing else.
    PortfolioRates rates;
    if (withDollar) rates.toman.emplace(usd, dec("100000"));
    rates.toman.emplace(item("EUR"), dec("120000"));
    rates.toman.emplace(item("GOLD18K"), dec("5000000"));
    rates.listedUSD.emplace(item("AAPL"), dec("200"));
    rates.goldUSDPerOunce = dec("2000");
    return rates;
}

TEST(PortfolioRates, ValueOfOneHolding)
{
    // Gold is held in grams, so 31.1034768 of it is one ounce, worth 2000 dollars. Toman prices
    // are divided by the dollar rate: 2 × 120000 / 100000 = 2.4. Ten grams make an endless
    // fraction of an ounce, so the expected value repeats the steps, dividing first and then
    // multiplying; another order could round differently.
    const struct {
        const char* name;
        bool withDollar;
        const char* amount;
        const char* item;
        HoldingValue expected;
    } cases[] = {
        {"dollars", true, "2.5", "USD", {dec("2.5"), dec("250000")}},
        {"an ounce in grams", true, "31.1034768", "XAU", {dec("2000"), dec("200000000")}},
        {"ten grams", true, "10", "XAU", {dec("10") / dec("31.1034768") * dec("2000"), dec("10") / dec("31.1034768") * dec("2000") * dec("100000")}},
        {"a dollar share", true, "3", "AAPL", {dec("600"), dec("60000000")}},
        {"toman-priced", true, "2", "EUR", {dec("2.4"), dec("240000")}},
        {"no price", true, "2", "GBP", {}},
        {"no dollar share price", true, "2", "MSFT", {}},
        {"dollars without a rate", false, "2.5", "USD", {dec("2.5"), std::nullopt}},
        {"ounce without a rate", false, "31.1034768", "XAU", {dec("2000"), std::nullopt}},
        {"toman-priced without a rate", false, "2", "EUR", {std::nullopt, dec("240000")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valuationTable(c.withDollar).value(dec(c.amount), item(c.item)), c.expected) << c.name;

    // Without an ounce price gold has no value on either side, even though the dollar rate is
    // known.
    PortfolioRates noGold = valuationTable(true);
    noGold.goldUSDPerOunce.reset();
    EXPECT_EQ(noGold.value(dec("31.1034768"), item("XAU")), HoldingValue{});
}

TEST(PortfolioRates, ValueOfAllHoldings)
{
    // Without a dollar rate no toman-priced holding has a dollar value, and dollars have no toman value.
    const PortfolioRates rates = valuationTable(false);
    // 2 × 120000 + 1.5 × 5000000 = 7740000 toman. Each side is summed on its own, so the missing
    // dollar total does not affect this one.
    EXPECT_EQ(rates.value(PortfolioHoldings{{item("EUR"), dec("2")}, {item("GOLD18K"), dec("1.5")}}, now),
              (PortfolioPoint{now, std::nullopt, dec("7740000")}));
    // 2 × 200 + 1 = 401 dollars.
    EXPECT_EQ(rates.value(PortfolioHoldings{{item("AAPL"), dec("2")}, {item("USD"), dec("1")}}, now),
              (PortfolioPoint{now, dec("401"), std::nullopt}));

    const PortfolioRates withDollar = valuationTable(true);
    // 2.4 + 1 = 3.4 dollars, and 240000 + 100000 = 340000 toman.
    EXPECT_EQ(withDollar.value(PortfolioHoldings{{item("EUR"), dec("2")}, {item("USD"), dec("1")}}, now),
              (PortfolioPoint{now, dec("3.4"), dec("340000")}));
    // An empty portfolio is worth zero, which is different from having no known value.
    EXPECT_EQ(withDollar.value(PortfolioHoldings{}, now), (PortfolioPoint{now, dec("0"), dec("0")}));
    // One holding without a price removes both totals. A sum of only the priced holdings would
    // pass for the whole portfolio.
    EXPECT_EQ(withDollar.value(PortfolioHoldings{{item("EUR"), dec("2")}, {item("GBP"), dec("1")}}, now),
              (PortfolioPoint{now, std::nullopt, std::nullopt}));
}

TEST(PortfolioRates, GramsPerTroyOunce)
{
    // Compared as text, so a lost or added digit shows. The gold cases above rely on this exact
    // figure.
    EXPECT_EQ(PortfolioRates::gramsPerTroyOunce().toString(), "31.1034768");
}

} // namespace
} // namespace tirak
