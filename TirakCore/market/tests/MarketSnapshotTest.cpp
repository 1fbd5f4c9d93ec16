// Building the crypto snapshot from quotes and the previous snapshot, its
// hourly moves, its texts and its file form.

#include "TirakCore/market/MarketSnapshot.h"
#include "MarketTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using markettest::at1970;
using markettest::dec;
using markettest::fixture;
using markettest::quote;

constexpr auto nobitex = MarketExchange::nobitex;
constexpr auto wallex = MarketExchange::wallex;
constexpr auto tabdeal = MarketExchange::tabdeal;
const Date now = at1970(1'800'000'000); // a whole minute

// A quote is fresh while its age, now − asOf, lies between −15 s and 360 s, both ends included,
// and its ask is above zero. The cases one microsecond outside either end guard against a check
// rounded to whole seconds.
TEST(MarketQuote, FreshFromFifteenSecondsAheadToSixMinutesBehind)
{
    struct Case {
        std::chrono::microseconds age; // now − asOf
        const char* ask;
        bool fresh;
    };
    const Case cases[] = {
        {-15s, "1", true},  {-15s - 1us, "1", false}, {-16s, "1", false}, {360s, "1", true},
        {361s, "1", false}, {360s + 1us, "1", false}, {0s, "0", false},   {0s, "-1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quote(CryptoAsset::btc, nobitex, c.ask, now - c.age).isFresh(now), c.fresh)
            << c.age.count() << "µs old, ask " << c.ask;
}

// The order of choice is the lowest ask, then the later asOf, then the exchange's name by
// alphabet. The tie cases list the loser first, so picking whichever quote came first would fail
// them.
TEST(MarketSnapshotBuild, CoinTakesTheLowestFreshAskWithTiesToTheLaterThenByExchangeName)
{
    struct Case {
        const char* name;
        std::vector<MarketQuote> quotes;
        MarketExchange exchange;
        const char* ask;
        int sources;
    };
    // In the last case the ask of 90 is the lowest but 400 s old, past the 360 s limit, so the row
    // takes 100 and counts one source.
    const Case cases[] = {
        {"lowest ask",
         {quote(CryptoAsset::btc, nobitex, "101", now), quote(CryptoAsset::btc, wallex, "100", now),
          quote(CryptoAsset::btc, tabdeal, "102", now)},
         wallex, "100", 3},
        {"equal asks: the later quote",
         {quote(CryptoAsset::btc, nobitex, "100", now - 10s), quote(CryptoAsset::btc, wallex, "100", now)},
         wallex, "100", 2},
        {"equal asks and times: nobitex before tabdeal",
         {quote(CryptoAsset::btc, tabdeal, "100", now), quote(CryptoAsset::btc, nobitex, "100", now)}, nobitex,
         "100", 2},
        {"equal asks and times: tabdeal before wallex",
         {quote(CryptoAsset::btc, wallex, "100", now), quote(CryptoAsset::btc, tabdeal, "100", now)}, tabdeal,
         "100", 2},
        {"stale quotes neither win nor count",
         {quote(CryptoAsset::btc, nobitex, "90", now - 400s), quote(CryptoAsset::btc, wallex, "100", now)}, wallex,
         "100", 1},
    };
    for (const Case& c : cases) {
        const auto snapshot = MarketSnapshot::build(c.quotes, MarketSnapshot::empty(), now);
        const auto row = snapshot.row(CryptoAsset::btc);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->exchange(), c.exchange) << c.name;
        EXPECT_EQ(row->quote.ask, dec(c.ask)) << c.name;
        EXPECT_EQ(row->freshSources, c.sources) << c.name;
    }
}

// Tether is averaged over the exchanges instead of going to the lowest ask. With three exchanges,
// the lowest is left out when the two above it agree and it lies too far under them.
TEST(MarketSnapshotBuild, TetherIsTheAverageOfOneQuotePerExchangeWithoutALoneLowOutlier)
{
    struct Case {
        const char* name;
        std::vector<MarketQuote> quotes;
        const char* ask;
        int sources;
        MarketExchange exchange; // of the earliest quote averaged
        Date asOf;
        bool hasExchangeTime;
    };
    // In the first case 105000 and 105500 are within 0.5 % of each other and 100000 is almost 5 %
    // below, so the average is 105250. In the second, 103500 is about 1.4 % under and stays:
    // 314000 / 3, kept to 34 significant digits. With two exchanges there is no pair to outvote
    // the third, so 100000 and 105500 give 102750. In the last, nobitex's older 100000 gives way
    // to its 104000 before averaging.
    const Case cases[] = {
        {"two higher agree within 1 %, the lowest is 2 % under them: dropped",
         {quote(CryptoAsset::usdt, nobitex, "100000", now - 5s, true), quote(CryptoAsset::usdt, wallex, "105000", now - 3s),
          quote(CryptoAsset::usdt, tabdeal, "105500", now - 4s)},
         "105250", 2, tabdeal, now - 4s, false},
        {"the lowest close enough: all three averaged",
         {quote(CryptoAsset::usdt, nobitex, "103500", now - 5s, true), quote(CryptoAsset::usdt, wallex, "105000", now - 3s, true),
          quote(CryptoAsset::usdt, tabdeal, "105500", now - 4s, true)},
         "104666.6666666666666666666666666667", 3, nobitex, now - 5s, true},
        {"two exchanges: no outlier rule",
         {quote(CryptoAsset::usdt, nobitex, "100000", now), quote(CryptoAsset::usdt, wallex, "105500", now)}, "102750", 2,
         nobitex, now, false},
        {"one exchange twice: only its latest quote",
         {quote(CryptoAsset::usdt, nobitex, "100000", now - 10s), quote(CryptoAsset::usdt, nobitex, "104000", now),
          quote(CryptoAsset::usdt, wallex, "105000", now)},
         "104500", 2, nobitex, now, false},
    };
    for (const Case& c : cases) {
        const auto row = MarketSnapshot::build(c.quotes, MarketSnapshot::empty(), now).row(CryptoAsset::usdt);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->quote.ask, dec(c.ask)) << c.name;
        EXPECT_EQ(row->freshSources, c.sources) << c.name;
        EXPECT_EQ(row->exchange(), c.exchange) << c.name;
        // The dropped quote leaves no trace here either: in the first case nobitex is the earliest
        // at now − 5 s and has an exchange time, yet the row shows tabdeal, now − 4 s and no
        // exchange time.
        EXPECT_EQ(row->asOf(), c.asOf) << c.name;
        EXPECT_EQ(row->quote.hasExchangeTime, c.hasExchangeTime) << c.name;
        // Tether is itself priced in toman, so there is nothing to convert.
        EXPECT_FALSE(row->equivalentToman) << c.name;
    }
}

TEST(MarketSnapshotBuild, TomanEquivalentUsesTheTetherOfTheChosenExchangeOnly)
{
    const std::vector<MarketQuote> quotes{
        quote(CryptoAsset::usdt, nobitex, "60000", now - 20s),
        quote(CryptoAsset::usdt, wallex, "60100", now - 10s),
        quote(CryptoAsset::btc, wallex, "37000", now),
        quote(CryptoAsset::eth, tabdeal, "2000", now), // Tabdeal has no tether quote
    };
    const auto snapshot = MarketSnapshot::build(quotes, MarketSnapshot::empty(), now);

    const auto btc = snapshot.row(CryptoAsset::btc);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->equivalentToman, dec("2223700000")); // 37,000 × Wallex's own 60,100, not the average
    // The conversion has a date of its own, that of the tether quote, 10 s older than the bitcoin
    // price here.
    EXPECT_EQ(btc->conversionAsOf, now - 10s);

    const auto eth = snapshot.row(CryptoAsset::eth);
    ASSERT_TRUE(eth);
    // Tabdeal quoted no tether. The row goes without an equivalent instead of borrowing the
    // average or another exchange's ask, and the text says so.
    EXPECT_FALSE(eth->equivalentToman);
    EXPECT_FALSE(eth->conversionAsOf);
    EXPECT_EQ(eth->tomanText(false), "Toman equivalent unavailable");
    EXPECT_EQ(eth->tomanText(true), "معادل تومان ناموجود");
    EXPECT_FALSE(snapshot.row(CryptoAsset::usdt)->tomanText(false));
}

// A change needs a previous quote from the same exchange that is strictly earlier, at most 86400 s
// older and not priced at zero, since the percentage divides by it: 1000 / 36000 gives 2.78 %. An
// unchanged price gives 0, which differs from having nothing to compare with.
TEST(MarketSnapshotBuild, ChangeIsAgainstTheSameExchangesEarlierQuoteWithinADay)
{
    struct Case {
        const char* name;
        MarketQuote before;
        std::optional<const char*> amount;
        std::optional<const char*> percent;
    };
    const Case cases[] = {
        {"same exchange, earlier", quote(CryptoAsset::btc, wallex, "36000", now - 300s), "1000",
         "2.777777777777777777777777777777778"},
        {"exactly a day earlier", quote(CryptoAsset::btc, wallex, "37000", now - 86400s), "0", "0"},
        {"more than a day earlier", quote(CryptoAsset::btc, wallex, "36000", now - 86401s), std::nullopt, std::nullopt},
        {"other exchange", quote(CryptoAsset::btc, nobitex, "36000", now - 300s), std::nullopt, std::nullopt},
        {"same time at the exchange", quote(CryptoAsset::btc, wallex, "36000", now), std::nullopt, std::nullopt},
        {"previous ask 0", quote(CryptoAsset::btc, wallex, "0", now - 300s), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        MarketSnapshot previous;
        previous.updatedAt = c.before.asOf;
        // The previous snapshot has no row, so the earlier price has to be found among its quotes.
        previous.quotes = {c.before};
        const auto row = MarketSnapshot::build({quote(CryptoAsset::btc, wallex, "37000", now)}, previous, now)
                             .row(CryptoAsset::btc);
        ASSERT_TRUE(row) << c.name;
        if (c.amount) {
            EXPECT_EQ(row->changeAmount, dec(*c.amount)) << c.name;
            EXPECT_EQ(row->changePercent, dec(*c.percent)) << c.name;
            EXPECT_EQ(row->previousAsOf, c.before.asOf) << c.name;
        } else {
            EXPECT_FALSE(row->changeAmount) << c.name;
            EXPECT_FALSE(row->changePercent) << c.name;
            EXPECT_FALSE(row->previousAsOf) << c.name;
            EXPECT_EQ(row->movement(), PriceMovement::unknown) << c.name;
        }
    }
}

// The average is compared with the previous average, whichever exchanges fed them: 60000 at
// nobitex to 61200 at wallex is 1200, or 2 %. A single quote already counts as an average.
TEST(MarketSnapshotBuild, TetherChangeIsAgainstThePreviousAverageOnlyWhenItWasOne)
{
    const auto first = MarketSnapshot::build({quote(CryptoAsset::usdt, nobitex, "60000", now - 300s)},
                                             MarketSnapshot::empty(), now - 300s);
    ASSERT_EQ(first.averagedTether, true);
    const std::vector<MarketQuote> next{quote(CryptoAsset::usdt, wallex, "61200", now)};

    const auto row = MarketSnapshot::build(next, first, now).row(CryptoAsset::usdt);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->changeAmount, dec("1200")); // across exchanges: the average moves between them
    EXPECT_EQ(row->changePercent, dec("2"));
    EXPECT_EQ(row->changeAmountText(false), "+1,200 toman");

    MarketSnapshot unaveraged = first;
    // With the flag absent, the earlier price is not known to be an average, and no change is
    // shown.
    unaveraged.averagedTether.reset(); // a file from before the flag
    EXPECT_FALSE(MarketSnapshot::build(next, unaveraged, now).row(CryptoAsset::usdt)->changeAmount);

    // The first snapshot is dated now − 300 s, so this quote comes 86401 s after it, one second
    // past the day.
    const auto dayLater = MarketSnapshot::build({quote(CryptoAsset::usdt, wallex, "61200", now + 86401s - 300s)}, first,
                                                now + 86401s - 300s);
    EXPECT_FALSE(dayLater.row(CryptoAsset::usdt)->changeAmount);
}

TEST(MarketSnapshotBuild, CoinWithoutAFreshQuoteIsCarriedOverStale)
{
    // Gives the next snapshot's bitcoin row a change, from 36000 to 37000, so that its loss on
    // carrying over can be seen.
    const auto base = MarketSnapshot::build({quote(CryptoAsset::btc, wallex, "36000", now - 600s)},
                                            MarketSnapshot::empty(), now - 600s);
    const auto first = MarketSnapshot::build(
        {quote(CryptoAsset::usdt, wallex, "60000", now - 300s), quote(CryptoAsset::btc, wallex, "37000", now - 300s)},
        base, now - 300s);
    const auto firstBtc = first.row(CryptoAsset::btc);
    ASSERT_TRUE(firstBtc);
    ASSERT_TRUE(firstBtc->changeAmount);

    // Bitcoin has no quote here. Its old one is 300 s old and would still pass the 360 s test, yet
    // the row is stale because freshSources is 0: what counts is whether this build had a quote
    // for it.
    const auto second = MarketSnapshot::build({quote(CryptoAsset::eth, nobitex, "2000", now)}, first, now);
    const auto btc = second.row(CryptoAsset::btc);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->quote, firstBtc->quote);
    EXPECT_EQ(btc->equivalentToman, firstBtc->equivalentToman);
    EXPECT_EQ(btc->freshSources, 0);
    EXPECT_FALSE(btc->changeAmount);
    EXPECT_TRUE(btc->isStale(now));
    // Rows in the coins' declaration order; quotes only the fresh ones.
    ASSERT_EQ(second.rows.size(), 3u);
    EXPECT_EQ(second.rows[0].asset(), CryptoAsset::btc);
    EXPECT_EQ(second.rows[1].asset(), CryptoAsset::eth);
    EXPECT_EQ(second.rows[2].asset(), CryptoAsset::usdt);
    EXPECT_EQ(second.quotes, std::vector<MarketQuote>{quote(CryptoAsset::eth, nobitex, "2000", now)});
    EXPECT_EQ(second.updatedAt, now);
    EXPECT_EQ(second.averagedTether, true); // kept from the first build

    // A build with no quotes still keeps the rows and moves updatedAt on. With no fresh row left
    // there is nothing to raise an hourly move from.
    const auto nothing = MarketSnapshot::build({}, second, now + 10s);
    EXPECT_EQ(nothing.rows.size(), 3u);
    EXPECT_EQ(nothing.updatedAt, now + 10s);
    EXPECT_TRUE(nothing.hourlyAlerts(now + 10s).empty());
}

TEST(MarketSnapshotBuild, ObservationsKeepOneAskPerCoinAndMinuteForAboutAnHour)
{
    const Date t = now + 30s; // half a minute into the minute that begins at now
    MarketSnapshot previous;
    previous.updatedAt = t - 20s;
    previous.averagedTether = true;
    // Entries are kept for up to 3900 s, 65 minutes, which leaves some room around the full hour
    // that the hourly moves look back over. Sameness goes by clock minute and coin, not by
    // distance: the ETH entry 30 s before t falls in t's minute and gives way, while the one 31 s
    // before t belongs to the minute earlier and stays.
    previous.observations = std::vector<AskObservation>{
        {t - 3901s, CryptoAsset::btc, dec("1")}, // too old
        {t - 3900s, CryptoAsset::btc, dec("2")}, // just kept
        {t + 1s, CryptoAsset::btc, dec("3")},    // from the future
        {now, CryptoAsset::eth, dec("4")},       // same minute, ETH fresh again: replaced
        {now, CryptoAsset::sol, dec("5")},       // same minute, SOL not quoted now: kept
        {now - 1s, CryptoAsset::eth, dec("6")},  // the minute before: kept
        {now - 60s, CryptoAsset::usdt, dec("7")},
    };
    const auto next = MarketSnapshot::build(
        {quote(CryptoAsset::eth, wallex, "2000", t), quote(CryptoAsset::usdt, wallex, "60000", t)}, previous, t);
    const std::vector<AskObservation> expected{
        {t - 3900s, CryptoAsset::btc, dec("2")}, {now, CryptoAsset::sol, dec("5")},
        {now - 1s, CryptoAsset::eth, dec("6")},  {now - 60s, CryptoAsset::usdt, dec("7")},
        {t, CryptoAsset::eth, dec("2000")},      {t, CryptoAsset::usdt, dec("60000")},
    };
    EXPECT_EQ(next.observations, expected);

    // Tether entries recorded before averaging began are not comparable with an average.
    previous.averagedTether.reset();
    // There is no tether quote this time, so the flag becomes false instead of staying absent, and
    // the old tether entries go.
    const auto reset = MarketSnapshot::build({quote(CryptoAsset::eth, wallex, "2000", t)}, previous, t);
    ASSERT_TRUE(reset.observations);
    for (const auto& observation : *reset.observations)
        EXPECT_NE(observation.asset, CryptoAsset::usdt);
    EXPECT_EQ(reset.averagedTether, false);
}

// Fills the fields by hand, without build(), so a test can place observations at exact distances
// from the hour. Rows and observations need not agree with each other.
MarketSnapshot hourlySnapshot(std::vector<MarketRow> rows, std::vector<AskObservation> observations)
{
    MarketSnapshot snapshot;
    snapshot.updatedAt = now;
    snapshot.rows = std::move(rows);
    snapshot.observations = std::move(observations);
    return snapshot;
}

// freshSources has to be above 0, as a row without a fresh quote reports no hourly move.
MarketRow freshRow(CryptoAsset asset, const char* ask)
{
    MarketRow row;
    row.quote = quote(asset, wallex, ask, now);
    row.freshSources = 1;
    return row;
}

// A move is the fresh ask against the observation nearest to one hour before, reported when it
// exceeds 1 % either way. That observation may be up to 165 s off the hour, and updatedAt must be
// close to the time asked about.
TEST(MarketSnapshotHourly, MovesOfMoreThanOnePercentAgainstTheAskAnHourBefore)
{
    const Date hourAgo = now - 1h;
    struct Case {
        const char* name;
        MarketSnapshot snapshot;
        Date at;
        std::vector<HourlyPriceMove> moves;
    };
    // In the nearest-observation case the entries are 60 s and 20 s from the hour, so 100 is used
    // and the move is 2 %; the 90 would have made it 13.3 %. In the last case size ranks before
    // sign: −5 leads, then 2 and −2, equal in size, keep the order of their rows.
    const Case cases[] = {
        {"1.01 % is reported", hourlySnapshot({freshRow(CryptoAsset::btc, "101.01")}, {{hourAgo, CryptoAsset::btc, dec("100")}}),
         now, {{CryptoAsset::btc, dec("1.01")}}},
        {"exactly 1 % is not", hourlySnapshot({freshRow(CryptoAsset::btc, "101")}, {{hourAgo, CryptoAsset::btc, dec("100")}}),
         now, {}},
        {"a fall", hourlySnapshot({freshRow(CryptoAsset::btc, "98")}, {{hourAgo, CryptoAsset::btc, dec("100")}}), now,
         {{CryptoAsset::btc, dec("-2")}}},
        {"nearest 165 s off still counts",
         hourlySnapshot({freshRow(CryptoAsset::btc, "102")}, {{hourAgo + 165s, CryptoAsset::btc, dec("100")}}), now,
         {{CryptoAsset::btc, dec("2")}}},
        {"nearest 166 s off does not",
         hourlySnapshot({freshRow(CryptoAsset::btc, "102")}, {{hourAgo - 166s, CryptoAsset::btc, dec("100")}}), now, {}},
        {"the nearest observation is the one compared",
         hourlySnapshot({freshRow(CryptoAsset::btc, "102")},
                        {{hourAgo - 60s, CryptoAsset::btc, dec("90")}, {hourAgo + 20s, CryptoAsset::btc, dec("100")},
                         {now, CryptoAsset::btc, dec("102")}}),
         now, {{CryptoAsset::btc, dec("2")}}},
        {"snapshot too far from now", hourlySnapshot({freshRow(CryptoAsset::btc, "110")}, {{hourAgo, CryptoAsset::btc, dec("100")}}),
         now + 361s, {}},
        {"coins outside the offered eight never move",
         hourlySnapshot({freshRow(CryptoAsset::ltc, "110")}, {{hourAgo, CryptoAsset::ltc, dec("100")}}), now, {}},
        {"largest first, ties in row order",
         hourlySnapshot({freshRow(CryptoAsset::btc, "102"), freshRow(CryptoAsset::eth, "95"), freshRow(CryptoAsset::usdt, "98")},
                        {{hourAgo, CryptoAsset::btc, dec("100")}, {hourAgo, CryptoAsset::eth, dec("100")},
                         {hourAgo, CryptoAsset::usdt, dec("100")}}),
         now, {{CryptoAsset::eth, dec("-5")}, {CryptoAsset::btc, dec("2")}, {CryptoAsset::usdt, dec("-2")}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.snapshot.hourlyAlerts(c.at), c.moves) << c.name;

    auto carried = hourlySnapshot({freshRow(CryptoAsset::btc, "110")}, {{hourAgo, CryptoAsset::btc, dec("100")}});
    // Turns the row into a carried-over one. Its price is not a current one, so the 10 % rise is
    // not reported.
    carried.rows[0].freshSources = 0;
    EXPECT_TRUE(carried.hourlyAlerts(now).empty());
    carried.observations.reset();
    EXPECT_TRUE(carried.hourlyAlerts(now).empty());

    const HourlyPriceMove move{CryptoAsset::btc, dec("1.5")};
    EXPECT_EQ(move.direction(), PriceMovement::rise);
    EXPECT_EQ(HourlyPriceMove({CryptoAsset::btc, dec("-1.5")}).direction(), PriceMovement::fall);
    EXPECT_TRUE(move.label(false).starts_with("BTC "));
}

TEST(MarketRowTexts, ChangeAmountUsesTheCoinsDigitsButAtLeastCents)
{
    struct Case {
        CryptoAsset asset;
        const char* ask;
        const char* change;
        bool persian;
        const char* text;
    };
    // 0.0123 is shortened to three decimals for the coin asking 0.52, while 600 shows none. A fall
    // takes the minus sign U+2212, not a hyphen, and Persian changes the unit's word but leaves
    // the digits as they are.
    const Case cases[] = {
        {CryptoAsset::xrp, "0.52", "0.0123", false, "+0.012 USDT"},
        {CryptoAsset::btc, "91200", "600", false, "+600 USDT"},
        {CryptoAsset::usdt, "60000", "-1200", false, "\u22121,200 toman"},
        {CryptoAsset::usdt, "60000", "-1200", true, "\u22121,200 تومان"},
    };
    for (const Case& c : cases) {
        MarketRow row;
        row.quote = quote(c.asset, wallex, c.ask, now);
        row.changeAmount = dec(c.change);
        EXPECT_EQ(row.changeAmountText(c.persian), c.text);
    }
    MarketRow none;
    EXPECT_FALSE(none.changeAmountText(false));
    EXPECT_FALSE(none.changeText(false));

    MarketRow toman;
    toman.quote = quote(CryptoAsset::btc, wallex, "15.8", now);
    // 950040 is rounded to 950,000, hence the approximate sign in front.
    toman.equivalentToman = dec("950040");
    EXPECT_EQ(toman.tomanText(false), "\u2248 950,000 toman");
}

TEST(MarketSnapshotPreview, EightFreshWallexRowsWithChanges)
{
    const auto preview = MarketSnapshot::preview(now);
    ASSERT_EQ(preview.rows.size(), 8u);
    for (const auto& row : preview.rows) {
        EXPECT_FALSE(row.isStale(now)) << row;
        EXPECT_EQ(row.exchange(), wallex);
        EXPECT_TRUE(row.changeAmount) << row;
    }
    EXPECT_EQ(preview.row(CryptoAsset::usdt)->changeAmount, dec("800"));
    EXPECT_EQ(preview.row(CryptoAsset::btc)->changeAmount, dec("600"));
    EXPECT_EQ(preview.row(CryptoAsset::eth)->changeAmount, dec("-20"));
    EXPECT_EQ(preview.row(CryptoAsset::trx)->changeAmount, dec("-0.001"));
    EXPECT_EQ(preview.row(CryptoAsset::bnb)->changeAmount, dec("3"));
    // The loop above requires a changeAmount here too, so flat means a known change of nothing,
    // apart from unknown.
    EXPECT_EQ(preview.row(CryptoAsset::xrp)->movement(), PriceMovement::flat);
    EXPECT_EQ(preview.averagedTether, true);
    EXPECT_EQ(preview.observations->size(), 16u);
}

TEST(MarketSnapshotFile, RoundTripsThroughItsJsonForm)
{
    // The odd microseconds and the tiny ask test that dates and decimals lose nothing in the file.
    // The second build makes bitcoin fresh and carries the other rows over, so both kinds of row
    // are written.
    auto snapshot = MarketSnapshot::preview(now + 123456us);
    snapshot = MarketSnapshot::build({quote(CryptoAsset::btc, nobitex, "0.000000000000000000000000000000123456", now)},
                                     snapshot, now + 30s); // carried rows, a tiny ask
    const auto decoded = MarketSnapshot::decode(snapshot.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, snapshot);

    // Dates are seconds since 2001, absent optionals absent keys.
    EXPECT_EQ(MarketSnapshot::empty().encode(), R"({"rows":[],"quotes":[]})");
    const auto json = parseJson(snapshot.encode());
    ASSERT_TRUE(json);
    EXPECT_EQ(doubleValue(member(*json, "updatedAt")), secondsSinceReferenceDate(now + 30s));
    // Tether stands third in the coins' order. It was carried over and so has lost its change, and
    // it has no toman equivalent, so neither key is there.
    const Json& usdt = (*json)["rows"][2];
    EXPECT_EQ(stringValue(member(usdt["quote"], "asset")), "USDT");
    EXPECT_FALSE(member(usdt, "equivalentToman"));
    EXPECT_FALSE(member(usdt, "changeAmount"));
}

TEST(MarketSnapshotFile, PricesAtTheEdgesOfTheDecodedRangeRoundTrip)
{
    // The largest and smallest prices the feeds let through, with the toman
    // equivalents and changes they lead to, must read back from the file.
    const char* largest = "999999999999999999.9999999999999999";
    const char* smallest = "0.000000000000000001";
    // The two builds swap the extremes. In the first, ETH's equivalent is about 10^18 × 10^18 =
    // 10^36. In the second, bitcoin goes from 10^-18 to about 10^18, a change of about 10^38 %,
    // and ETH's equivalent is 10^-36.
    const auto first = MarketSnapshot::build({quote(CryptoAsset::usdt, wallex, largest, now - 300s),
                                              quote(CryptoAsset::btc, wallex, smallest, now - 300s),
                                              quote(CryptoAsset::eth, wallex, largest, now - 300s)},
                                             MarketSnapshot::empty(), now - 300s);
    const auto second = MarketSnapshot::build({quote(CryptoAsset::usdt, wallex, smallest, now),
                                               quote(CryptoAsset::btc, wallex, largest, now),
                                               quote(CryptoAsset::eth, wallex, smallest, now)},
                                              first, now);
    ASSERT_TRUE(second.row(CryptoAsset::btc)->changePercent);
    for (const MarketSnapshot* snapshot : {&first, &second}) {
        const auto decoded = MarketSnapshot::decode(snapshot->encode());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, *snapshot);
    }
}

TEST(MarketSnapshotFile, OlderFileWithoutHistoryDecodes)
{
    const auto snapshot = MarketSnapshot::decode(fixture("markets-without-history.json"));
    ASSERT_TRUE(snapshot);
    // The fields the file lacks stay unset instead of turning into an empty list or false. A build
    // relies on that: with averagedTether unset it shows no tether change.
    EXPECT_FALSE(snapshot->observations);
    EXPECT_FALSE(snapshot->averagedTether);
    EXPECT_EQ(snapshot->updatedAt, dateFromSecondsSinceReferenceDate(721692000.5));
    const auto btc = snapshot->row(CryptoAsset::btc);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->equivalentToman, dec("27277920000"));
    // Read with its full digits; going through a double would keep about 17 of them.
    EXPECT_EQ(btc->changePercent, dec("0.6622516556291390728476821192052980"));
}

TEST(MarketSnapshotFile, AnythingButAWholeSnapshotIsRefused)
{
    const std::string good = fixture("markets-without-history.json");
    // Works on a copy, so each case differs from the good file in one spot. The check names the
    // text when the fixture no longer contains it; replace() would then throw, as npos is past the
    // end.
    const auto broken = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string cases[] = {
        broken(R"("asset":"BTC")", R"("asset":"btc")"),              // ticker outside the vocabulary
        broken(R"("exchange":"wallex")", R"("exchange":"binance")"), // exchange outside it
        broken(R"("freshSources":2,)", ""),                          // a required key missing
        broken(R"("rows":)", R"("lines":)"),
        broken(R"("updatedAt":721692000.5)", R"("updatedAt":"today")"), // an optional of the wrong type
        broken(R"("ask":91200,)", R"("ask":"91200",)"),
        "not json",
        "[]",
    };
    for (const auto& text : cases)
        EXPECT_FALSE(MarketSnapshot::decode(text)) << text;
    // For an optional, null reads as absent, whereas the string in the cases above is refused.
    EXPECT_TRUE(MarketSnapshot::decode(broken(R"("updatedAt":721692000.5)", R"("updatedAt":null)")));
}

} // namespace
} // namespace tirak
