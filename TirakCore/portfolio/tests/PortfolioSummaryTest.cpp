/*
 * Checks how holdings, present rates and a history of daily prices become a PortfolioSummary: a
 * value now, one point per day of the past month, the change since the first day and the share of
 * each holding. Everything hangs on one fixed moment, from which the day numbers, quote ages and
 * history are derived, so the results do not depend on when the tests run. The summary tests go
 * through PortfolioSummary::calculate; the allocation tests fill PortfolioRates by hand and call
 * PortfolioAllocation::of directly.
 */
#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/portfolio/PortfolioSummary.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {

// Stands in the namespace of the type, outside the unnamed one, because GoogleTest finds PrintTo
// by argument-dependent lookup.
void PrintTo(const PortfolioAllocation& share, std::ostream* out) { *out << share.item << ": " << share.fraction; }

namespace {

using namespace portfoliotest;
using namespace std::chrono_literals;

const MarketInstrument eur = MarketInstrument::fiat(FiatCurrency::eur);
const MarketInstrument btc = MarketInstrument::crypto(CryptoAsset::btc);
const MarketInstrument eth = MarketInstrument::crypto(CryptoAsset::eth);

// 10:00 UTC on 15 Mehr 1404 (2025-10-07); the month runs from 15 Shahrivar.
const Date moment = CivilDay::validated(1404, 7, 15)->referenceNoon() - 2h;
// Days are whole UTC days counted from 1970, the same keys the history series use. Here today is
// 20368 and firstDay 20337, 31 days apart.
const std::int64_t today = std::chrono::floor<std::chrono::days>(moment.time_since_epoch()).count();
const std::int64_t firstDay = std::chrono::floor<std::chrono::days>(
    CivilDay::validated(1404, 6, 15)->referenceNoon().time_since_epoch()).count();

// A rate quoted one minute before the moment, recent enough not to count as stale.
FiatRate fresh(FiatCurrency currency, const char* toman)
{
    FiatRate row{currency, dec(toman), moment - 60s};
    row.hasQuoteTime = true;
    return row;
}

// Dollar and euro on every day of the month, rising by 100 toman a day from the first.
PortfolioHistory monthOfRates()
{
    PortfolioHistory history;
    // Stops before today, whose value comes from the snapshot. Over the 31 days the dollar goes
    // from 80,000 to 83,000 and the euro from 90,000 to 93,000.
    for (std::int64_t day = firstDay; day < today; ++day) {
        history.series["USD"][day] = Decimal(80000 + 100 * (day - firstDay));
        history.series["EUR"][day] = Decimal(90000 + 100 * (day - firstDay));
    }
    return history;
}

TEST(PortfolioSummary, NoPositiveHoldingIsEmpty)
{
    // Zero and a negative amount, with rates and history supplied, so the empty result can come
    // from the amounts alone.
    const PortfolioHoldings holdings{{usd, Decimal(0)}, {eur, dec("-1")}};
    EXPECT_EQ(PortfolioSummary::calculate(holdings, MarketSnapshot::empty(), snapshot({fresh(FiatCurrency::usd, "85000")}),
                                          monthOfRates(), moment),
              PortfolioSummary::empty());
}

TEST(PortfolioSummary, OnePointPerDayOfTheMonthAndTheChangeAgainstTheFirst)
{
    const PortfolioHoldings holdings{{usd, Decimal(10)}, {eur, Decimal(5)}};
    const FiatSnapshot fiat = snapshot({fresh(FiatCurrency::usd, "85000"), fresh(FiatCurrency::eur, "96000")});
    const PortfolioSummary summary = PortfolioSummary::calculate(holdings, MarketSnapshot::empty(), fiat, monthOfRates(), moment);

    ASSERT_EQ(summary.points.size(), 32u); // Shahrivar has 31 days
    // Leaves out the last point, which carries the moment itself. The others stand at noon UTC of
    // their day: 43200 seconds is twelve hours.
    for (std::size_t index = 0; index + 1 < summary.points.size(); ++index)
        EXPECT_EQ(summary.points[index].date, Date(std::chrono::seconds((firstDay + static_cast<std::int64_t>(index)) * 86400 + 43200)));
    // Now: 10 × 85,000 + 5 × 96,000 = 1,330,000 toman, divided by 85,000 for the dollar value.
    EXPECT_EQ(summary.points.back(), (PortfolioPoint{moment, dec("1330000") / dec("85000"), dec("1330000")}));

    // A month ago: 10 × 80,000 + 5 × 90,000 = 1,250,000 toman at 80,000 a dollar.
    EXPECT_EQ(summary.points.front(), (PortfolioPoint{summary.points.front().date, dec("15.625"), dec("1250000")}));
    EXPECT_EQ(summary.toman, dec("1330000"));
    EXPECT_EQ(summary.tomanChange, dec("80000"));
    // 80,000 gained on 1,250,000 is 6.4 percent.
    EXPECT_EQ(summary.tomanChangePercent, dec("6.4"));
    // 1,330,000 / 85,000 has no finite decimal form, so the expected dollar values are computed
    // from the summary's own figure instead of being written out.
    EXPECT_EQ(summary.usdChange, *summary.usd - dec("15.625"));
    EXPECT_EQ(summary.usdChangePercent, *summary.usdChange / dec("15.625") * Decimal(100));
    EXPECT_FALSE(summary.hasStalePrices);
    ASSERT_EQ(summary.allocation.size(), 2u);
    // The dollars are worth 850,000 toman and the euros 480,000, so the dollar comes first.
    EXPECT_EQ(summary.allocation[0].item, usd);
    EXPECT_EQ(summary.allocation[0].fraction + summary.allocation[1].fraction, Decimal(1));
}

TEST(PortfolioSummary, ChangeNeedsAFirstValueAboveZero)
{
    struct Case {
        const char* name;
        std::optional<const char*> firstEuro; // the euro's price on the first day
        bool hasChange;
    };
    const Case cases[] = {{"priced", "90000", true}, {"unpriced", std::nullopt, false}, {"worth nothing", "0", false}};
    for (const Case& c : cases) {
        PortfolioHistory history = monthOfRates();
        // Clears the first day for all three cases, then puts back the price if the case has one.
        // The days after it stay priced, so a change worked out from the second day instead would
        // show up here.
        history.series["EUR"].erase(firstDay);
        if (c.firstEuro) history.series["EUR"][firstDay] = dec(*c.firstEuro);
        const auto summary = PortfolioSummary::calculate({{eur, Decimal(5)}}, MarketSnapshot::empty(),
                                                         snapshot({fresh(FiatCurrency::usd, "85000"), fresh(FiatCurrency::eur, "96000")}),
                                                         history, moment);
        EXPECT_EQ(summary.tomanChange.has_value(), c.hasChange) << c.name;
        EXPECT_EQ(summary.tomanChangePercent.has_value(), c.hasChange) << c.name;
        EXPECT_EQ(summary.usdChange.has_value(), c.hasChange) << c.name;
        // The value now rests on the snapshot and stays whatever the first day lacks.
        EXPECT_TRUE(summary.toman.has_value()) << c.name;
    }
}

// A dollar is worth a dollar on any day: with the history set aside, dollars
// alone showed "$0 (0%)" over a month no price backed.
TEST(PortfolioSummary, NoChangeWithoutAPriceOnTheFirstDay)
{
    struct Case {
        const char* name;
        PortfolioHistory history;
        bool hasChange;
    };
    PortfolioHistory lastWeekOnly = monthOfRates();
    // Keeps the dollar prices of the seven days before today and removes the older ones.
    for (std::int64_t day = firstDay; day < today - 7; ++day) lastWeekOnly.series["USD"].erase(day);
    lastWeekOnly.series.erase("EUR");
    // The euro is not held in this test. A price for it on the first day is still enough to show a
    // change, as it proves that the history reaches back that far.
    PortfolioHistory euroOnTheFirstDay;
    euroOnTheFirstDay.series["EUR"][firstDay] = dec("90000");
    const Case cases[] = {
        {"no history", PortfolioHistory::empty(), false},
        {"prices of the last week only", lastWeekOnly, false},
        {"another price on the first day", euroOnTheFirstDay, true},
        {"the whole month", monthOfRates(), true},
    };
    const FiatSnapshot fiat = snapshot({fresh(FiatCurrency::usd, "85000")});
    for (const Case& c : cases) {
        const auto summary = PortfolioSummary::calculate({{usd, Decimal(10)}}, MarketSnapshot::empty(), fiat, c.history, moment);
        EXPECT_EQ(summary.usd, Decimal(10)) << c.name;
        EXPECT_EQ(summary.usdChange.has_value(), c.hasChange) << c.name;
        EXPECT_EQ(summary.usdChangePercent.has_value(), c.hasChange) << c.name;
        if (c.hasChange) {
            // Ten dollars were ten dollars on the first day too, so the change is zero wherever it
            // is shown; the cases differ in whether it is present.
            EXPECT_EQ(summary.usdChange, Decimal(0)) << c.name;
        }
        // Days without prices still get their points: 31 days and now, even with no history at
        // all.
        EXPECT_EQ(summary.points.size(), 32u) << c.name;
    }
}

TEST(PortfolioSummary, DayWithoutAPriceKeepsItsPlace)
{
    PortfolioHistory history = monthOfRates();
    // Points are in order of days from the first, so this day is points[3].
    const std::int64_t gap = firstDay + 3;
    history.series["EUR"].erase(gap);
    const auto withDollar = PortfolioSummary::calculate({{eur, Decimal(5)}, {usd, Decimal(1)}}, MarketSnapshot::empty(),
                                                        FiatSnapshot::empty(), history, moment);
    ASSERT_EQ(withDollar.points.size(), 32u);
    // The dollar has a price on this day, but one holding without a price leaves the whole day
    // without a value. A partial sum would look like a sudden loss.
    EXPECT_FALSE(withDollar.points[3].toman);
    EXPECT_FALSE(withDollar.points[3].usd);
    EXPECT_TRUE(withDollar.points[4].toman);
    // Without snapshots nothing has a value now.
    EXPECT_FALSE(withDollar.toman);
    EXPECT_TRUE(withDollar.allocation.empty());

    // Now the next day has a euro price but no dollar price: its toman value can be added up but
    // not converted to dollars.
    history.series["USD"].erase(gap + 1);
    const auto summary = PortfolioSummary::calculate({{eur, Decimal(5)}}, MarketSnapshot::empty(), FiatSnapshot::empty(),
                                                     history, moment);
    EXPECT_TRUE(summary.points[4].toman);
    EXPECT_FALSE(summary.points[4].usd);
}

TEST(PortfolioSummary, StaleDollarMarksEveryPortfolio)
{
    FiatRate oldDollar = fresh(FiatCurrency::usd, "85000");
    // Just over six minutes old. The euro stays fresh and no dollars are held, so the old dollar
    // rate alone has to set the mark.
    oldDollar.asOf = moment - 361s;
    const PortfolioHoldings euros{{eur, Decimal(5)}};
    EXPECT_TRUE(PortfolioSummary::calculate(euros, MarketSnapshot::empty(),
                                            snapshot({oldDollar, fresh(FiatCurrency::eur, "96000")}), {}, moment)
                    .hasStalePrices);
    EXPECT_FALSE(PortfolioSummary::calculate(euros, MarketSnapshot::empty(),
                                             snapshot({fresh(FiatCurrency::usd, "85000"), fresh(FiatCurrency::eur, "96000")}),
                                             {}, moment)
                     .hasStalePrices);
}

TEST(PortfolioAllocation, SplitsTheTotal)
{
    PortfolioRates rates;
    // The euro has a rate but is not held, so it must not appear in the split.
    rates.toman = {{usd, dec("80000")}, {btc, dec("8000000000")}, {eth, dec("300000000")}, {eur, dec("90000")}};
    // 6, 3 and 1 billion toman.
    const PortfolioHoldings holdings{{eth, Decimal(10)}, {btc, dec("0.75")}, {usd, Decimal(12500)}};
    // The total is passed in, not worked out by the split: 10 billion toman here, so 6 billion of
    // bitcoin is 0.6. The result runs from the largest share down.
    const auto split = PortfolioAllocation::of(rates, holdings, rates.value(holdings, moment));
    EXPECT_EQ(split, (std::vector<PortfolioAllocation>{{btc, dec("0.6")}, {eth, dec("0.3")}, {usd, dec("0.1")}}));
}

TEST(PortfolioAllocation, EqualSharesByIdAndTheCurrencyOfTheTotal)
{
    PortfolioRates rates;
    rates.toman = {{btc, dec("6000000000")}, {eth, dec("200000000")}, {eur, dec("90000")}};
    // 30 × 200 million and 1 × 6 billion are the same 6 billion toman, so the order falls to the
    // id, with bitcoin before ether.
    const PortfolioHoldings halves{{eth, Decimal(30)}, {btc, Decimal(1)}};
    const PortfolioPoint total = rates.value(halves, moment);
    EXPECT_FALSE(total.usd); // no dollar rate: the split is made in toman
    EXPECT_EQ(PortfolioAllocation::of(rates, halves, total),
              (std::vector<PortfolioAllocation>{{btc, dec("0.5")}, {eth, dec("0.5")}}));

    PortfolioRates dollars;
    // Prices in dollars and none in toman: 3 × 250 and 25 × 30 are 750 each, half of the 1,500
    // given as the total below.
    dollars.listedUSD = {{item("AAPL"), dec("250")}, {item("XAG"), dec("30")}};
    const PortfolioHoldings listed{{item("AAPL"), Decimal(3)}, {item("XAG"), Decimal(25)}};
    EXPECT_EQ(PortfolioAllocation::of(dollars, listed, {moment, dec("1500"), std::nullopt}),
              (std::vector<PortfolioAllocation>{{item("AAPL"), dec("0.5")}, {item("XAG"), dec("0.5")}}));

    // A total of zero gives no shares, as there is nothing to divide by; a total missing in both
    // currencies does the same.
    EXPECT_TRUE(PortfolioAllocation::of(rates, halves, {moment, std::nullopt, Decimal(0)}).empty());
    EXPECT_TRUE(PortfolioAllocation::of(rates, halves, {moment, std::nullopt, std::nullopt}).empty());
    // One holding without a value hides the split.
    const PortfolioHoldings withUnpriced{{btc, Decimal(1)}, {MarketInstrument::crypto(CryptoAsset::sol), Decimal(1)}};
    // The total is given as a positive number by hand, so the empty result comes from the holding
    // without a rate and not from the total.
    EXPECT_TRUE(PortfolioAllocation::of(rates, withUnpriced, {moment, std::nullopt, dec("6000000000")}).empty());
}

} // namespace
} // namespace tirak
