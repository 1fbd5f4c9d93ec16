/*
 * Tests the functions that derive a new snapshot from an old one, for the board, the listings and
 * the spot ounce, and then the hourly moves and the preview data. A board update filters the
 * incoming rows, selects a dollar, chooses or derives the other prices, carries old rows where
 * nothing usable came, and records observations. That history is what hourlyAlerts compares with
 * the current rows. The updates return new values, so tests can chain them and still compare with
 * the earlier snapshot. Small helpers build a row or vary one field of it, and times are given
 * relative to noon.
 */
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/tests/RateTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace ratetest;

// Passes no metals and no bulletin, so these tests see just the effect of the currency rows, the
// reference dollar and the per-dollar table.
FiatSnapshot board(const FiatSnapshot& snapshot, const std::vector<FiatRate>& rows, Date at,
                   std::optional<Decimal> referenceDollar = std::nullopt,
                   std::optional<GlobalCurrencyRates> global = std::nullopt)
{
    return snapshot.updatingBoard(rows, {}, {}, referenceDollar, global, at);
}

FiatSnapshot withRows(std::vector<FiatRate> rows)
{
    FiatSnapshot snapshot;
    // Marks the snapshot as checked ten minutes before noon. History stays empty, so an
    // observation counted after one update was added by that update.
    snapshot.checkedAt = noon - seconds(600);
    snapshot.rows = std::move(rows);
    return snapshot;
}

// Makes a date-only row: asOf stays set, but comparisons use just its day, and the row is stale
// from the start.
FiatRate untimed(FiatRate row)
{
    row.hasQuoteTime = false;
    return row;
}

// Makes the change look as if the source had given it, so a test can tell it from one computed
// during the update.
FiatRate withChange(FiatRate row, const char* change)
{
    row.changePercent = dec(change);
    return row;
}

// Builds the expected form of a kept row: price and quote time stay, and the flag is set.
FiatRate carried(FiatRate row)
{
    row.cachedOnly = true;
    return row;
}

std::size_t observationsOf(const FiatSnapshot& snapshot, FiatCurrency currency)
{
    std::size_t count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const FiatObservation& o : snapshot.history) count += o.currency == currency;
    return count;
}

TEST(FiatSnapshotBoard, AFetchWithNothingCarriesEveryRow)
{
    // Both quotes are 700 s old, which is past the dollar's limit of 360 s but within the 720 s of
    // the NerkhAra euro. Both are carried all the same, since that depends on no new row having
    // come and not on age.
    FiatSnapshot previous = withRows({rate(FiatCurrency::usd, "105000", noon - seconds(700)),
                                      nerkhAra(FiatCurrency::eur, "123000", noon - seconds(700))});
    const FiatSnapshot next = board(previous, {}, noon);
    EXPECT_EQ(next.rows, (std::vector<FiatRate>{carried(previous.rows[0]), carried(previous.rows[1])}));
    EXPECT_TRUE(next.history.empty());
    // The check counts even though it brought nothing: the time advances, the count becomes 20,
    // and absent parts turn into present, empty ones. That is what keeps the upgrade flag down.
    EXPECT_EQ(next.checkedAt, noon);
    EXPECT_EQ(next.checkedCurrencyCount, 20);
    EXPECT_EQ(next.storedListed, ListedQuotes{});
    EXPECT_EQ(next.storedMetals, MetalSnapshot::empty());
    EXPECT_EQ(next.commodityBulletin, ListedQuotes{});
    EXPECT_FALSE(next.needsCatalogUpgrade());
    // Carried rows stay carried, unchanged.
    EXPECT_EQ(board(next, {}, noon + seconds(60)).rows, next.rows);
}

// One currency's outcome of one board update.
struct Outcome {
    // Empty when the currency should have no row at all.
    std::optional<const char*> toman;
    // True when the previous row is kept. A new row that is already stale still has false here.
    bool cachedOnly = false;
    // Empty when no percentage is expected, which is not the same as 0.
    std::optional<const char*> change{};
    std::size_t observations = 0;
};

// Incoming rows must first be usable: a price of 0 or a quote more than 30 s ahead is refused. A
// row older than the previous one of its own venue then drops out, while a row of another venue
// may be older and still be taken. If nothing is left, the previous row is carried.
TEST(FiatSnapshotBoard, PerCurrencyChoice)
{
    struct Case {
        const char* name;
        std::vector<FiatRate> previous;
        // The dollar decides which euro is preferred. With a fresh Nerkhsanj dollar, the Nerkhsanj
        // euro at 122500 beats NerkhAra's 123000 and a later euro from another venue. With a fresh
        // TEHRAN dollar and no euro from there, the latest euro that is not NerkhAra's wins,
        // 122100. A Nerkhsanj dollar 400 s old is past its 360 s, so the fresh NerkhAra euro is
        // taken as it is.
        std::vector<FiatRate> rows;
        // The currency whose outcome is checked; rows of another currency are there to influence
        // it.
        FiatCurrency currency;
        // An observation is recorded for a fresh, timed row taken in this update, while carried,
        // stale and date-only rows leave none. The dollar quoted 400 s ago is therefore shown but
        // not recorded.
        Outcome expected;
    };
    // Five minutes keeps this previous quote fresh under either source's limit and well inside the
    // day within which a change can be computed.
    const Date before = noon - seconds(300);
    // Date-only rows are compared with this one by their day in Tehran. A row stamped 8 hours
    // before noon, at 07:30, is earlier than 09:30 but of the same day, so it is not dropped as
    // older; one stamped a day before this is. If the date-only price equals the timed one, the
    // timed row stays, carried.
    const Date morning = noon - seconds(6 * 3600); // 09:30 in Tehran, the same day
    // A change is computed against the previous row of the same venue, and just when the source
    // gives none: from 100000 to 101000 is 1 percent. The same quote seen again copies its earlier
    // 0.3, because comparing it with itself would lose that figure. The same price at a later time
    // leaves the change empty, not 0.
    const Case cases[] = {
        {"with the board's dollar, the board's euro is shown", {},
         {nerkhAra(FiatCurrency::eur, "123000", noon), rate(FiatCurrency::eur, "122500", noon - seconds(60)),
          rate(FiatCurrency::usd, "104800", noon)},
         FiatCurrency::eur, {"122500", false, std::nullopt, 1}},
        {"the dollar's own venue first, though another venue is later", {},
         {rate(FiatCurrency::eur, "122000", noon, LocalRateSource::nerkhsanj, "ELSEWHERE"),
          rate(FiatCurrency::eur, "122500", noon - seconds(60)), rate(FiatCurrency::usd, "104800", noon)},
         FiatCurrency::eur, {"122500", false, std::nullopt, 1}},
        {"else the latest fresh price of any venue but NerkhAra's", {},
         {rate(FiatCurrency::eur, "122000", noon - seconds(60), LocalRateSource::nerkhsanj, "ELSEWHERE"),
          rate(FiatCurrency::eur, "122100", noon, LocalRateSource::nerkhsanj, "THERE"),
          nerkhAra(FiatCurrency::usd, "104800", noon, "TEHRAN")},
         FiatCurrency::eur, {"122100", false, std::nullopt, 1}},
        {"without a fresh dollar a fresh NerkhAra euro is shown as it is", {},
         {nerkhAra(FiatCurrency::eur, "110000", noon), rate(FiatCurrency::usd, "104800", noon - seconds(400))},
         FiatCurrency::eur, {"110000", false, std::nullopt, 1}},
        {"the highest fresh dollar", {},
         {nerkhAra(FiatCurrency::usd, "105000", noon - seconds(100), "TEHRAN"), rate(FiatCurrency::usd, "104800", noon)},
         FiatCurrency::usd, {"105000", false, std::nullopt, 1}},
        {"a stale dollar is not the dollar, but may still be chosen", {},
         {rate(FiatCurrency::usd, "106000", noon - seconds(400))},
         FiatCurrency::usd, {"106000", false, std::nullopt, 0}},
        {"NerkhAra wins while fresh and the board is stale", {},
         {rate(FiatCurrency::eur, "122500", noon - seconds(400)), nerkhAra(FiatCurrency::eur, "123000", noon - seconds(400))},
         FiatCurrency::eur, {"123000", false, std::nullopt, 1}},
        {"both fresh: NerkhAra though the board is later", {},
         {nerkhAra(FiatCurrency::eur, "123000", noon - seconds(200)), rate(FiatCurrency::eur, "122500", noon)},
         FiatCurrency::eur, {"123000", false, std::nullopt, 1}},
        {"an older row of the same venue is dropped and the previous carried",
         {rate(FiatCurrency::eur, "122000", noon - seconds(60))}, {rate(FiatCurrency::eur, "122500", noon - seconds(120))},
         FiatCurrency::eur, {"122000", true, std::nullopt, 0}},
        {"an older fresh row of another venue gets its chance",
         {rate(FiatCurrency::eur, "122000", noon - seconds(60))},
         {nerkhAra(FiatCurrency::eur, "123000", noon - seconds(120))},
         FiatCurrency::eur, {"123000", false, std::nullopt, 1}},
        {"a date-only echo of the same price keeps the timed row, carried",
         {rate(FiatCurrency::eur, "122000", morning)}, {untimed(rate(FiatCurrency::eur, "122000", noon - seconds(8 * 3600)))},
         FiatCurrency::eur, {"122000", true, std::nullopt, 0}},
        {"a date-only new price is shown, stale, without change or observation",
         {rate(FiatCurrency::eur, "122000", morning)}, {untimed(rate(FiatCurrency::eur, "122900", noon - seconds(8 * 3600)))},
         FiatCurrency::eur, {"122900", false, std::nullopt, 0}},
        {"a date-only row of the day before is dropped",
         {rate(FiatCurrency::eur, "122000", morning)}, {untimed(rate(FiatCurrency::eur, "122900", morning - seconds(86400)))},
         FiatCurrency::eur, {"122000", true, std::nullopt, 0}},
        {"a change computed against the previous row of the venue",
         {rate(FiatCurrency::eur, "100000", before)}, {rate(FiatCurrency::eur, "101000", noon)},
         FiatCurrency::eur, {"101000", false, "1", 1}},
        {"a change given by the source stays",
         {rate(FiatCurrency::eur, "100000", before)}, {withChange(rate(FiatCurrency::eur, "101000", noon), "0.7")},
         FiatCurrency::eur, {"101000", false, "0.7", 1}},
        {"no change against another venue",
         {nerkhAra(FiatCurrency::eur, "100000", before)}, {rate(FiatCurrency::eur, "101000", noon)},
         FiatCurrency::eur, {"101000", false, std::nullopt, 1}},
        {"the same quote again copies its change",
         {withChange(rate(FiatCurrency::eur, "100000", noon), "0.3")}, {rate(FiatCurrency::eur, "100000", noon)},
         FiatCurrency::eur, {"100000", false, "0.3", 1}},
        {"the same price later has no change",
         {withChange(rate(FiatCurrency::eur, "100000", before), "0.3")}, {rate(FiatCurrency::eur, "100000", noon)},
         FiatCurrency::eur, {"100000", false, std::nullopt, 1}},
        {"a row dated 31 s ahead is not usable", {}, {rate(FiatCurrency::eur, "100000", noon + seconds(31))},
         FiatCurrency::eur, {std::nullopt}},
        {"a row dated 30 s ahead is", {}, {rate(FiatCurrency::eur, "100000", noon + seconds(30))},
         FiatCurrency::eur, {"100000", false, std::nullopt, 1}},
        {"a price of 0 is not usable", {rate(FiatCurrency::eur, "100000", before)}, {rate(FiatCurrency::eur, "0", noon)},
         FiatCurrency::eur, {"100000", true, std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from its own snapshot, so the order of the cases does not matter.
        const FiatSnapshot next = board(withRows(c.previous), c.rows, noon);
        const auto row = next.row(c.currency);
        // Guards the dereferences below. A failure here ends the whole test, not just this case.
        ASSERT_EQ(row.has_value(), c.expected.toman.has_value()) << c.name;
        // Comes before the early continue, so a currency without a row is also checked for having
        // no observation.
        EXPECT_EQ(observationsOf(next, c.currency), c.expected.observations) << c.name;
        if (!row) continue;
        EXPECT_EQ(row->toman, dec(*c.expected.toman)) << c.name;
        EXPECT_EQ(row->cachedOnly, c.expected.cachedOnly) << c.name;
        EXPECT_EQ(row->changePercent, c.expected.change ? std::optional<Decimal>(dec(*c.expected.change)) : std::nullopt)
            << c.name;
    }
}

TEST(FiatSnapshotBoard, ChangeWindowEndsAfterADay)
{
    const Date previousAt = noon - seconds(86400);
    for (const auto& [offset, hasChange] : {std::pair{seconds(86400), true}, std::pair{seconds(86401), false}}) {
        // The update time moves with the quote, so the row is fresh in both rounds and just the
        // gap to the previous quote differs: 86400 s still gives a change, 86401 s does not.
        const Date at = previousAt + offset;
        const FiatSnapshot next = board(withRows({rate(FiatCurrency::eur, "100000", previousAt)}),
                                        {rate(FiatCurrency::eur, "102000", at)}, at);
        EXPECT_EQ(next.row(FiatCurrency::eur)->changePercent.has_value(), hasChange) << offset.count();
    }
}

TEST(FiatSnapshotBoard, EqualDollarsTakeTheLaterQuote)
{
    const FiatSnapshot next = board(FiatSnapshot::empty(),
                                    {nerkhAra(FiatCurrency::usd, "105000", noon - seconds(100), "TEHRAN"),
                                     rate(FiatCurrency::usd, "105000", noon - seconds(50))},
                                    noon);
    // The prices tie at 105000, so the quote 50 s old beats the one 100 s old. The empty venue
    // shows that the TEHRAN row was not the one taken.
    EXPECT_EQ(next.row(FiatCurrency::usd)->venue, std::nullopt);
    EXPECT_EQ(next.row(FiatCurrency::usd)->asOf, noon - seconds(50));
}

TEST(FiatSnapshotBoard, NerkhAraPricesAreRescaledToTheSelectedDollar)
{
    const FiatRate dollar = rate(FiatCurrency::usd, "105000", noon - seconds(30));
    const FiatRate euro = nerkhAra(FiatCurrency::eur, "110000", noon - seconds(60));
    // The last argument is the reference dollar. The euro is multiplied by the selected dollar
    // over the reference, 110000 * 105000 / 100000 = 115500, which puts it on the dollar that this
    // board shows.
    const FiatSnapshot next = board(FiatSnapshot::empty(), {euro, dollar}, noon, dec("100000"));

    // The derived row keeps the euro's own quote time and source, not the dollar's. Its venue is
    // FX- followed by the dollar's venue key, which keeps it apart from plain NerkhAra quotes.
    FiatRate expected{FiatCurrency::eur, dec("115500"), noon - seconds(60)};
    expected.hasQuoteTime = true;
    expected.localSource = LocalRateSource::nerkhAra;
    expected.venue = "FX-Nerkhsanj";
    // Whole rows are compared, so this also proves that no change and no carried flag are set. At
    // noon + 600 s the quote is 660 s old, past the 360 s of Nerkhsanj but within 720 s, so the
    // row's source decides its lifetime and not the dollar's.
    EXPECT_EQ(next.row(FiatCurrency::eur), expected);
    // A derived row expires like a NerkhAra quote.
    EXPECT_FALSE(next.row(FiatCurrency::eur)->isStale(noon + seconds(600)));

    // A NerkhAra dollar at a venue names that venue.
    const FiatSnapshot atVenue =
        board(FiatSnapshot::empty(), {euro, nerkhAra(FiatCurrency::usd, "105000", noon, "TEHRAN")}, noon, dec("100000"));
    EXPECT_EQ(atVenue.row(FiatCurrency::eur)->venue, "FX-TEHRAN");
}

TEST(FiatSnapshotBoard, PerDollarTableDerivesWhatNoSiteGives)
{
    // An entry gives units of a currency per dollar, so a price is the dollar divided by the
    // entry. The keys are lower-case codes, and the table is dated one day before the update.
    const GlobalCurrencyRates table{"2026-01-09", {{"eur", dec("0.9")}, {"amd", dec("400")}}};
    const FiatRate dollar = rate(FiatCurrency::usd, "105000", noon - seconds(30));
    const FiatRate euro = nerkhAra(FiatCurrency::eur, "110000", noon - seconds(60));
    // Without a reference dollar the NerkhAra euro cannot be rescaled, so the table replaces its
    // 110000 with 105000 / 0.9, about 116667.
    const FiatSnapshot next = board(FiatSnapshot::empty(), {euro, dollar}, noon, std::nullopt, table);

    const auto derivedEuro = next.row(FiatCurrency::eur);
    ASSERT_TRUE(derivedEuro);
    // The expected value is computed by the same decimal division, since the quotient does not end
    // and a typed literal would have to be cut off.
    EXPECT_EQ(derivedEuro->toman, dec("105000") / dec("0.9"));
    // A price from the table takes the dollar's quote time, unlike a rescaled one, which keeps the
    // euro's.
    EXPECT_EQ(derivedEuro->asOf, dollar.asOf);
    EXPECT_EQ(derivedEuro->venue, "FX-Nerkhsanj");
    const auto dram = next.row(FiatCurrency::amd);
    ASSERT_TRUE(dram);
    // No row came for this currency, so the table alone supplies it: 105000 / 400 = 262.5.
    EXPECT_EQ(dram->toman, dec("262.5"));
    // The table has no entry for this currency and no row came for it, so it is left out rather
    // than shown with a price of 0.
    EXPECT_EQ(next.row(FiatCurrency::gel), std::nullopt);

    // A reference dollar of 0 sends the derivation to the table too.
    EXPECT_EQ(board(FiatSnapshot::empty(), {euro, dollar}, noon, dec("0"), table).row(FiatCurrency::eur)->toman,
              derivedEuro->toman);
    // Without either, the NerkhAra euro stands as chosen.
    EXPECT_EQ(board(FiatSnapshot::empty(), {euro, dollar}, noon).row(FiatCurrency::eur), euro);
    // A table eight days old derives nothing.
    const GlobalCurrencyRates old{"2026-01-02", table.usd};
    // A table one day old gave 262.5 for this currency above, so the absent row is due to the age
    // of the table.
    EXPECT_EQ(board(FiatSnapshot::empty(), {dollar}, noon, std::nullopt, old).row(FiatCurrency::amd), std::nullopt);
}

TEST(FiatSnapshotBoard, HistoryKeepsOneObservationPerQuoteForNinetyMinutes)
{
    const FiatRate euro = rate(FiatCurrency::eur, "100000", noon);
    const FiatSnapshot first = board(FiatSnapshot::empty(), {euro}, noon);
    // The euro is offered again with the same quote time and is still fresh at 60 s, so a count of
    // one shows that the repeat was recognised, not that it was refused as stale.
    const FiatSnapshot second = board(first, {euro}, noon + seconds(60));
    EXPECT_EQ(observationsOf(second, FiatCurrency::eur), 1u);
    EXPECT_EQ(second.history[0], (FiatObservation{FiatCurrency::eur, noon, dec("100000"), std::nullopt, std::nullopt}));

    // An observation is kept up to exactly 5400 s and dropped one second later. These empty
    // updates carry the euro row, which adds no new observation.
    EXPECT_EQ(board(second, {}, noon + seconds(5400)).history.size(), 1u);
    EXPECT_EQ(board(second, {}, noon + seconds(5401)).history.size(), 0u);

    // An observation keeps the row's own venue field, not its venue key.
    const FiatSnapshot venue = board(FiatSnapshot::empty(), {nerkhAra(FiatCurrency::usd, "105000", noon, "TEHRAN")}, noon);
    EXPECT_EQ(venue.history.back().venue, "TEHRAN");
    EXPECT_EQ(venue.history.back().localSource, LocalRateSource::nerkhAra);
}

TEST(FiatSnapshotBoard, MetalsTakeTheNewDollarAndTheBulletinMerges)
{
    FiatSnapshot previous = FiatSnapshot::empty();
    previous.commodityBulletin = ListedQuotes{{"BRENT", ListedQuote{dec("70"), noon}}, {"XAG", ListedQuote{dec("50"), noon}}};
    // The bulletin merges id by id. BRENT ties on time and takes the new 71, XAG is one second
    // older and keeps 50, and SILVER999 has no earlier entry and is added, which makes three.
    const ListedQuotes bulletin{{"BRENT", ListedQuote{dec("71"), noon}},
                                {"XAG", ListedQuote{dec("49"), noon - seconds(1)}},
                                {"SILVER999", ListedQuote{dec("150000"), noon}}};
    const FiatRate dollar = rate(FiatCurrency::usd, "105000", noon);
    const FiatSnapshot next =
        previous.updatingBoard({dollar}, {spotOunce("4000", noon)}, bulletin, std::nullopt, std::nullopt, noon);
    EXPECT_EQ(next.commodityBulletin->at("BRENT").value, dec("71"));
    EXPECT_EQ(next.commodityBulletin->at("XAG").value, dec("50"));
    EXPECT_EQ(next.commodityBulletin->size(), 3u);
    ASSERT_TRUE(next.metals().row(MetalAsset::worldOunce));
    // The previous snapshot had no dollar, so the conversion must come from this update's own
    // rows. The dollar therefore has to be settled before the metals are built.
    EXPECT_EQ(next.metals().row(MetalAsset::worldOunce)->conversion, dollar);
}

TEST(FiatSnapshotListings, MergeByIdAndTime)
{
    FiatSnapshot previous = FiatSnapshot::empty();
    previous.checkedAt = noon - seconds(100);
    previous.storedListed = ListedQuotes{{"A", ListedQuote{dec("1"), noon}}, {"B", ListedQuote{dec("2"), noon}},
                                         {"C", ListedQuote{dec("3"), noon}}};
    // A ties on time and is replaced, B is older and loses, and C is not listed here and must
    // survive. D has a price of 0 and is refused. E and F are measured from the check at noon + 10
    // s: E is 31 s ahead and dropped, F is 30 s ahead and kept.
    const ListedQuotes incoming{{"A", ListedQuote{dec("10"), noon}},
                                {"B", ListedQuote{dec("20"), noon - seconds(1)}},
                                {"D", ListedQuote{dec("0"), noon}},
                                {"E", ListedQuote{dec("5"), noon + seconds(41)}},
                                {"F", ListedQuote{dec("6"), noon + seconds(40)}}};
    const Date at = noon + seconds(10);
    const FiatSnapshot next = previous.updatingListings(incoming, at);
    const ListedQuotes expected{{"A", ListedQuote{dec("10"), noon}}, {"B", ListedQuote{dec("2"), noon}},
                                {"C", ListedQuote{dec("3"), noon}}, {"F", ListedQuote{dec("6"), noon + seconds(40)}}};
    EXPECT_EQ(next.storedListed, expected);
    EXPECT_EQ(next.listedCheckedAt, at);
    // The two check times are independent: a listings update must not make the currency board look
    // newly checked.
    EXPECT_EQ(next.checkedAt, previous.checkedAt);

    // An empty answer still counts as a check and leaves a present, empty map where there was
    // none.
    const FiatSnapshot nothing = FiatSnapshot::empty().updatingListings({}, at);
    EXPECT_EQ(nothing.storedListed, ListedQuotes{});
    EXPECT_EQ(nothing.listedCheckedAt, at);
    EXPECT_EQ(nothing.checkedAt, std::nullopt);
}

TEST(FiatSnapshotSpot, OverlaysTheOunceAndKeepsTheRest)
{
    FiatSnapshot snapshot = FiatSnapshot::empty();
    snapshot.checkedAt = noon - seconds(100);
    snapshot.rows = {rate(FiatCurrency::usd, "105000", noon - seconds(100))};
    // The ounce sits between two other metals, so the result shows that it is taken out of its
    // place and the new one added at the end while the others keep their order.
    snapshot.storedMetals = MetalSnapshot{{metal(MetalAsset::gold18k, "8200000", noon), metal(MetalAsset::worldOunce, "4100", noon - seconds(200)),
                                           metal(MetalAsset::emami, "85000000", noon)}};
    // The second argument is the previous spot ounce, which is needed just when the first one is
    // empty.
    const FiatSnapshot next = snapshot.withSpotQuote(spotOunce("4000", noon - seconds(10)), std::nullopt, noon);
    // Stops the test before the index accesses if a row was lost or doubled.
    ASSERT_EQ(next.metals().rows.size(), 3u);
    EXPECT_EQ(next.metals().rows[0].asset, MetalAsset::gold18k);
    EXPECT_EQ(next.metals().rows[1].asset, MetalAsset::emami);
    const MetalRate ounce = next.metals().rows[2];
    EXPECT_EQ(ounce.amount, dec("4000"));
    // A spot update brings no dollar, so the ounce is tied to the dollar row already in the
    // snapshot.
    EXPECT_EQ(ounce.conversion, snapshot.rows[0]);
    EXPECT_EQ(next.checkedAt, snapshot.checkedAt);

    // No spot answer: the previous spot ounce is carried.
    const FiatSnapshot failed = next.withSpotQuote(std::nullopt, ounce, noon + seconds(30));
    EXPECT_EQ(failed.metals().row(MetalAsset::worldOunce)->amount, dec("4000"));
    // The flag is what distinguishes the repeated 4000 from a new spot quote at the same price.
    EXPECT_TRUE(failed.metals().row(MetalAsset::worldOunce)->cachedOnly);

    // No spot answer and no previous: the board ounce stands.
    const FiatSnapshot boardOnly = snapshot.withSpotQuote(std::nullopt, std::nullopt, noon);
    // 4100 is the ounce the snapshot already stored, left as it was.
    EXPECT_EQ(boardOnly.metals().row(MetalAsset::worldOunce)->amount, dec("4100"));
}

TEST(FiatSnapshotHourly, MovesAgainstAnHourBefore)
{
    struct Case {
        const char* name;
        const char* toman;
        Date::duration observedBefore; // before the row's quote time
        std::optional<const char*> percent;
    };
    // The observation must lie near 3600 s before the quote: 3765 s is 165 s off and accepted,
    // 3430 s is 170 s off and ignored. The move must also exceed 1 percent in either direction:
    // 101000 against 100000 is exactly 1 and gives none, while 101001 gives 1.001.
    const Case cases[] = {
        {"150 s from the target", "102000", seconds(3450), "2"},
        {"165 s from the target", "102000", seconds(3765), "2"},
        {"170 s from the target", "102000", seconds(3430), std::nullopt},
        {"exactly 1 %", "101000", seconds(3600), std::nullopt},
        {"just over 1 %", "101001", seconds(3600), "1.001"},
        {"a fall", "97000", seconds(3600), "-3"},
    };
    for (const Case& c : cases) {
        FiatSnapshot snapshot;
        snapshot.rows = {rate(FiatCurrency::eur, c.toman, noon)};
        snapshot.history = {FiatObservation{FiatCurrency::eur, noon - c.observedBefore, dec("100000")}};
        const auto moves = snapshot.hourlyAlerts(noon);
        // Guards the index below and also proves that no move is reported where none is expected.
        ASSERT_EQ(moves.size(), c.percent ? 1u : 0u) << c.name;
        if (c.percent) {
            EXPECT_EQ(moves[0].percent, dec(*c.percent)) << c.name;
        }
    }
}

TEST(FiatSnapshotHourly, OrderVenueAndFreshness)
{
    FiatSnapshot snapshot;
    // By price alone GBP would be up 50 percent and CNY 100 percent, so other rules keep them out.
    // The CNY quote is 400 s old and therefore stale. Its observation lies exactly 3600 s before
    // that quote, so the distance is not the reason.
    snapshot.rows = {rate(FiatCurrency::usd, "102000", noon), rate(FiatCurrency::eur, "97000", noon),
                     nerkhAra(FiatCurrency::gbp, "150000", noon), rate(FiatCurrency::cny, "20000", noon - seconds(400))};
    snapshot.history = {
        FiatObservation{FiatCurrency::usd, noon - seconds(3600), dec("100000")},
        FiatObservation{FiatCurrency::eur, noon - seconds(3600), dec("100000")},
        // The same venue only: the board's pound is not NerkhAra's.
        FiatObservation{FiatCurrency::gbp, noon - seconds(3600), dec("100000")},
        FiatObservation{FiatCurrency::cny, noon - seconds(4000), dec("10000")},
    };
    const auto moves = snapshot.hourlyAlerts(noon);
    ASSERT_EQ(moves.size(), 2u);
    // The fall of 3 percent comes before the rise of 2 although the dollar's row stands first, so
    // the result does not follow the order of the rows.
    EXPECT_EQ(moves[0], (HourlyFiatMove{FiatCurrency::eur, dec("-3")}));
    EXPECT_EQ(moves[1], (HourlyFiatMove{FiatCurrency::usd, dec("2")}));
}

TEST(FiatSnapshotPreview, TwentyFreshRowsWithTheirChanges)
{
    const FiatSnapshot preview = FiatSnapshot::preview(noon);
    // The loop pairs each row with the currency at the same index, so the size has to be right
    // first.
    ASSERT_EQ(preview.rows.size(), 20u);
    for (std::size_t i = 0; i < preview.rows.size(); ++i) {
        EXPECT_EQ(preview.rows[i].currency, FiatCurrency::allCases()[i]);
        EXPECT_FALSE(preview.rows[i].isStale(noon));
        EXPECT_TRUE(preview.rows[i].changePercent);
    }
    EXPECT_EQ(preview.row(FiatCurrency::usd)->toman, dec("297800"));
    EXPECT_EQ(preview.row(FiatCurrency::usd)->changePercent, dec("-0.46"));
    EXPECT_EQ(preview.row(FiatCurrency::amd)->toman, dec("820.46"));
    EXPECT_EQ(preview.history.size(), 20u);
    EXPECT_EQ(preview.checkedAt, noon);
    EXPECT_EQ(preview.listedCheckedAt, noon);
    // The maps are present but empty, not absent. Together with the count of 20 this means that
    // the preview asks for no catalogue upgrade.
    EXPECT_EQ(preview.storedListed, ListedQuotes{});
    EXPECT_EQ(preview.commodityBulletin, ListedQuotes{});
    EXPECT_EQ(preview.checkedCurrencyCount, 20);
    EXPECT_EQ(preview.metals().rows.size(), 5u);
    // The ounce must be tied to the very dollar row that the preview shows, or its conversion
    // would disagree with the board.
    EXPECT_EQ(preview.metals().row(MetalAsset::worldOunce)->conversion, preview.row(FiatCurrency::usd));
}

} // namespace
} // namespace tirak
