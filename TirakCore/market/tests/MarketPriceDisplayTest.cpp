/*
 * Checks how MarketPriceDisplay::quote turns a crypto snapshot, a fiat snapshot and a point in
 * time into the texts, flags and history point shown for an instrument. Small builders make single
 * rates, cryptoSnapshot and rateSnapshot assemble them into fixtures, and each case edits its own
 * copy before asking for the display. The main table compares whole displays in English and
 * Persian; shorter tests then cover the freshness window of coins, the change text, the
 * unavailable display and the accessibility texts. Time is the fixed `now`, so ages are exact.
 * Some edits address rows by index, so the order of rows in the fixtures matters.
 */
#include "TirakCore/market/MarketPriceDisplay.h"

#include "TirakCore/market/MarketInk.h"
#include "TirakCore/rates/MarketTime.h"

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
// The usual quote time of the fixtures: 60 s old, which counts as fresh unless a case changes
// something else.
const Date minuteAgo = now - seconds(60);

// Leaving out the source keeps the rate unnamed, which is how the pound case checks that such a
// rate is shown as coming from nerkhsanj. The quote time is marked as known here; the date-only
// case clears that flag itself.
FiatRate currency(FiatCurrency code, const char* toman, Date asOf, std::optional<LocalRateSource> source = std::nullopt,
                  std::optional<Decimal> change = std::nullopt)
{
    FiatRate rate{code, dec(toman), asOf, change};
    rate.hasQuoteTime = true;
    rate.localSource = source;
    return rate;
}

// The amount is in the metal's own currency: toman for gold and coins, dollars for the world
// ounce. The time is fixed at a minute ago, so a stale metal has to come from another field, such
// as sourceDelayed.
MetalRate metal(MetalAsset asset, const char* amount, std::optional<LocalRateSource> source = std::nullopt,
                std::optional<Decimal> change = std::nullopt)
{
    MetalRate rate{asset, dec(amount), minuteAgo, true, change};
    rate.localSource = source;
    return rate;
}

// Builds a row that counts as fresh: a minute old and backed by two sources. The ask is in USDT,
// except for tether itself, whose ask is in toman. The toman equivalent is passed in and not
// computed, so a test can leave it out.
MarketRow coin(CryptoAsset asset, MarketExchange exchange, const char* ask, std::optional<Decimal> toman,
               std::optional<Decimal> changeAmount = std::nullopt, std::optional<Decimal> changePercent = std::nullopt)
{
    MarketRow row;
    row.quote = MarketQuote{asset, exchange, dec(ask), minuteAgo, true};
    row.equivalentToman = toman;
    // A conversion time is set only along with a toman amount; without one there is nothing it
    // could date.
    if (toman) row.conversionAsOf = minuteAgo;
    row.freshSources = 2;
    row.changeAmount = changeAmount;
    row.changePercent = changePercent;
    return row;
}

// The value has no unit of its own: the instrument it is filed under decides whether it reads as
// points, toman or dollars.
ListedQuote listed(const char* value, std::optional<Decimal> change = std::nullopt)
{
    return ListedQuote{dec(value), minuteAgo, change};
}

// Every kind of instrument, fresh at `now`.
FiatSnapshot rateSnapshot()
{
    FiatSnapshot fiat;
    // The dollar must stay first: cases edit it as rows[0], and one erases the first row to remove
    // it. The euro is 721 s old, which is already stale, while the others are a minute old. Its
    // change of 0 gives a flat movement but no change text.
    fiat.rows = {
        currency(FiatCurrency::usd, "100000", minuteAgo, LocalRateSource::nerkhsanj, dec("1.25")),
        currency(FiatCurrency::eur, "120050", now - seconds(721), LocalRateSource::nerkhAra, dec("0")),
        currency(FiatCurrency::gbp, "135000", minuteAgo, std::nullopt, dec("-0.5")),
    };
    // The ounce carries its own dollar rate, different from the 100000 in the rows, so the test
    // can tell which one is used: 2400 × 98000 = 235,200,000 toman, where the row would give
    // 240,000,000.
    MetalRate ounce = metal(MetalAsset::worldOunce, "2400");
    ounce.spotFeed = true;
    ounce.conversion = currency(FiatCurrency::usd, "98000", now - seconds(90));
    // The half coin must stay at index 1, where the delayed case edits it. There is no Emami row,
    // which gives the case of a metal without a rate.
    fiat.storedMetals = MetalSnapshot{{
        metal(MetalAsset::gold18k, "25780000", LocalRateSource::nerkhAra, dec("0.4")),
        metal(MetalAsset::halfCoin, "134550000", std::nullopt, dec("0")),
        ounce,
    }};
    // The values sit at formatting limits. 999999.94 is still written out as 999,999.9 toman,
    // while 1000000 becomes 1M toman; 3012345.678 points round to two decimals. A change of 0 is
    // shown as "→ 0%" for a listing, unlike for currencies and metals, and 2.345 rounds up to
    // 2.35%.
    fiat.storedListed = ListedQuotes{
        {"IR-TEDPIX", listed("3012345.678", dec("0"))},
        {"IR-FOOLAD", listed("999999.94", dec("-1.5"))},
        {"IR-YAGHOOT", listed("1000000")},
        {"AAPL", listed("230.5", dec("2.345"))},
    };
    // Silver is placed in the bulletin and not among the stored listings, so its case passes only
    // if the display looks there too. 250049 rounds down to 250,000, whereas the euro's 120050
    // rounds up to 120,100.
    fiat.commodityBulletin = ListedQuotes{{"SILVER999", listed("250049")}};
    return fiat;
}

MarketSnapshot cryptoSnapshot()
{
    // Cases rely on the order: bitcoin is rows[0] and tron rows[2]. Bitcoin's toman amount is its
    // ask times tether's toman price, 64251.4 × 101000 = 6,489,391,400. Tether has no toman
    // equivalent because its ask already is in toman. Tron has a percentage but no change amount,
    // and ether lacks a conversion, to show what is displayed when each is missing.
    return MarketSnapshot{now,
                          {
                              coin(CryptoAsset::btc, MarketExchange::wallex, "64251.4", dec("6489391400"), dec("500"),
                                   dec("0.78")),
                              coin(CryptoAsset::usdt, MarketExchange::nobitex, "101000", std::nullopt, dec("0"), dec("0")),
                              coin(CryptoAsset::trx, MarketExchange::tabdeal, "0.0004", dec("40"), std::nullopt,
                                   dec("-3")),
                              coin(CryptoAsset::eth, MarketExchange::nobitex, "3000", std::nullopt),
                          },
                          {}};
}

using Change = std::function<void(MarketSnapshot&, FiatSnapshot&)>;

// The texts that differ between the languages.
struct Texts {
    std::string primary;
    // The optional texts start out empty, so a case names only those it expects. A text left out
    // is an expectation too: it must be absent.
    std::optional<std::string> primaryNote{};
    std::optional<std::string> secondary{};
    std::optional<std::string> expandedPrimary{};
    std::optional<std::string> expandedSecondary{};
    std::optional<std::string> secondaryTimeText{};
    std::optional<std::string> change{};
};

// Takes the display by value and replaces all seven texts, also with empty ones. A Persian
// expectation must therefore repeat each text that should appear; a note given only in English
// would be required to be missing in Persian. Flags, times, colours and the history point carry
// over, which is what ties both languages to the same data.
MarketPriceDisplay withTexts(MarketPriceDisplay display, const Texts& texts)
{
    display.primary = texts.primary;
    display.primaryNote = texts.primaryNote;
    display.secondary = texts.secondary;
    display.expandedPrimary = texts.expandedPrimary;
    display.expandedSecondary = texts.expandedSecondary;
    display.secondaryTimeText = texts.secondaryTimeText;
    display.change = texts.change;
    return display;
}

// The history point holds the price before rounding: the euro is shown as 120,100 toman but
// recorded as 120050. The date and hasTime must match those of the quote, so cases with an older
// or date-only quote pass them explicitly.
MarketHistoryQuote point(double value, const char* unit, bool hasTime = true, Date date = minuteAgo)
{
    return {{date, value}, unit, hasTime};
}

// Unicode's left-to-right isolate and the mark that ends it. Persian runs right to left, so texts
// such as "↑ 1.25%" or "< $0.001" are expected inside this pair, which keeps the sign in front of
// the number.
const std::string ltr = "\u2066";
const std::string pop = "\u2069";
const char* const benchmark = "Tehran market benchmark";
const char* const benchmarkFa = "نرخ مرجع بازار تهران";
// Expected for the coins quoted in USDT but not for tether, whose price is shown in toman.
const std::string usdNote = "The USD estimate assumes 1 USDT equals 1 USD.";
const std::string usdNoteFa = "قیمت دلاری با فرض برابری تتر و دلار برآورد شده است.";

// Edits a copy of the metals and stores the whole copy back, so the other metals are kept. Without
// the final assignment the edit would be lost.
void editOunce(FiatSnapshot& fiat, const std::function<void(MetalRate&)>& edit)
{
    MetalSnapshot metals = fiat.metals();
    for (MetalRate& rate : metals.rows)
        if (rate.asset == MetalAsset::worldOunce) edit(rate);
    fiat.storedMetals = metals;
}

// One row of the table. An empty change means the fixtures are used as they are; the loop tests
// for that first, because calling an empty std::function throws.
struct Case {
    const char* name;
    const char* item;
    Change change;
    MarketPriceDisplay english; // texts in English, every other field
    Texts persian;
};

// The display of every kind of instrument in both languages: the English
// display is given whole; the Persian one differs only in its texts.
TEST(MarketPriceDisplay, EveryKindOfInstrumentInBothLanguages)
{
    // The time next to the toman amount is that of the dollar rate used for the conversion, 90 s
    // ago, and not that of the ounce price, 60 s ago.
    const std::string ounceTime = marketQuoteTime(now - seconds(90), true, false);
    const std::string ounceTimeFa = marketQuoteTime(now - seconds(90), true, true);

    // A field not named in the English display keeps its default and is compared all the same, so
    // leaving out isStale demands a fresh price. Large toman amounts have a short and an expanded
    // form, both rounded: 25,780,000 gives "25.8M" and "25,800,000", and a share at $230.5 ×
    // 100000 = 23,050,000 gives "23.1M". Bitcoin's short form keeps three decimals, so
    // 6,489,391,400 reads "6.489 billion" but expands to 6,489,400,000.
    const Case cases[] = {
        {"a fresh dollar", "USD", {},
         {.primary = "100,000 toman", .expandedPrimary = "100,000 toman", .asOf = minuteAgo,
          .localSource = LocalRateSource::nerkhsanj, .historyProvider = "nerkhsanj",
          .historyQuote = point(100000, "IRT"), .change = "↑ 1.25%", .movement = PriceMovement::rise,
          .movementColor = MarketInk::green},
         {.primary = "100,000 تومان", .expandedPrimary = "100,000 تومان", .change = ltr + "↑ 1.25%" + pop}},
        {"a stale NerkhAra euro with no change, rounded to hundreds", "EUR", {},
         {.primary = "120,100 toman", .expandedPrimary = "120,100 toman", .asOf = now - seconds(721),
          .localSource = LocalRateSource::nerkhAra, .isStale = true, .historyProvider = "nerkhara",
          .historyQuote = point(120050, "IRT", true, now - seconds(721)), .movement = PriceMovement::flat,
          .movementColor = MarketInk::neutral},
         {.primary = "120,100 تومان", .expandedPrimary = "120,100 تومان"}},
        {"a pound without source falls", "GBP", {},
         {.primary = "135,000 toman", .expandedPrimary = "135,000 toman", .asOf = minuteAgo,
          .localSource = LocalRateSource::nerkhsanj, .historyProvider = "nerkhsanj",
          .historyQuote = point(135000, "IRT"), .change = "↓ 0.5%", .movement = PriceMovement::fall,
          .movementColor = MarketInk::red},
         {.primary = "135,000 تومان", .expandedPrimary = "135,000 تومان", .change = ltr + "↓ 0.5%" + pop}},
        {"a carried, date-only published dollar", "USD",
         [](MarketSnapshot&, FiatSnapshot& f) {
             // Being carried over makes the dollar stale although it is only a minute old. The
             // missing time of day must show up both in the display and in its history point, and
             // without a percentage the movement stays unknown while the colour is still neutral.
             f.rows[0].cachedOnly = true;
             f.rows[0].hasQuoteTime = false;
             f.rows[0].publicationTime = true;
             f.rows[0].changePercent.reset();
         },
         {.primary = "100,000 toman", .expandedPrimary = "100,000 toman", .asOf = minuteAgo, .hasQuoteTime = false,
          .isPublicationTime = true, .localSource = LocalRateSource::nerkhsanj, .isStale = true, .cachedOnly = true,
          .historyProvider = "nerkhsanj", .historyQuote = point(100000, "IRT", false),
          .movementColor = MarketInk::neutral},
         {.primary = "100,000 تومان", .expandedPrimary = "100,000 تومان"}},
        {"a currency without a row", "CHF", {}, MarketPriceDisplay::unavailable(), {.primary = "—"}},

        {"18-carat gold per gram from NerkhAra", "GOLD18K", {},
         {.primary = "25.8M toman", .primaryNote = benchmark, .expandedPrimary = "25,800,000 toman",
          .asOf = minuteAgo, .localSource = LocalRateSource::nerkhAra, .historyProvider = "nerkhara",
          .historyQuote = point(25780000, "IRT"), .change = "↑ 0.4%", .movement = PriceMovement::rise,
          .movementColor = MarketInk::green},
         {.primary = "25.8 میلیون تومان", .primaryNote = benchmarkFa, .expandedPrimary = "25,800,000 تومان",
          .change = ltr + "↑ 0.4%" + pop}},
        {"a half coin from Nerkhsanj, stale once delayed", "HALFCOIN",
         [](MarketSnapshot&, FiatSnapshot& f) {
             // As in editOunce, the metals are copied, changed and stored back. The delay alone
             // makes the price stale, since its time is still a minute ago.
             MetalSnapshot metals = f.metals();
             metals.rows[1].sourceDelayed = true;
             f.storedMetals = metals;
         },
         {.primary = "134.6M toman", .expandedPrimary = "134,600,000 toman", .asOf = minuteAgo,
          .localSource = LocalRateSource::nerkhsanj, .isStale = true, .historyProvider = "nerkhsanj",
          .historyQuote = point(134550000, "IRT"), .movement = PriceMovement::flat,
          .movementColor = MarketInk::neutral},
         {.primary = "134.6 میلیون تومان", .expandedPrimary = "134,600,000 تومان"}},
        {"the world ounce from the spot service", "XAU", {},
         {.primary = "$2,400", .secondary = "≈ 235.2M toman", .expandedSecondary = "≈ 235,200,000 toman",
          .secondaryTimeText = ounceTime, .asOf = minuteAgo, .usesSpotTimestamp = true,
          .historyQuote = point(2400, "USD"), .movementColor = MarketInk::neutral},
         {.primary = "$2,400", .secondary = "≈ 235.2 میلیون تومان", .expandedSecondary = "≈ 235,200,000 تومان",
          .secondaryTimeText = ounceTimeFa}},
        {"the world ounce with a stale conversion", "XAU",
         [](MarketSnapshot&, FiatSnapshot& f) { editOunce(f, [](MetalRate& r) { r.conversion->cachedOnly = true; }); },
         {.primary = "$2,400", .secondary = "≈ 235.2M toman", .expandedSecondary = "≈ 235,200,000 toman",
          .secondaryTimeText = ounceTime, .secondaryIsStale = true, .asOf = minuteAgo, .usesSpotTimestamp = true,
          .historyQuote = point(2400, "USD"), .movementColor = MarketInk::neutral},
         {.primary = "$2,400", .secondary = "≈ 235.2 میلیون تومان", .expandedSecondary = "≈ 235,200,000 تومان",
          .secondaryTimeText = ounceTimeFa}},
        {"a board ounce without conversion, named NerkhAra", "XAU",
         [](MarketSnapshot&, FiatSnapshot& f) {
             // Without a conversion there is no toman text, yet secondaryIsStale is expected to be
             // set. The named source appears as the benchmark note and the history provider, and
             // the display no longer counts as using the spot timestamp.
             editOunce(f, [](MetalRate& r) {
                 r.conversion.reset();
                 r.spotFeed.reset();
                 r.localSource = LocalRateSource::nerkhAra;
             });
         },
         {.primary = "$2,400", .primaryNote = benchmark, .secondaryIsStale = true, .asOf = minuteAgo,
          .isStale = true, .historyProvider = "nerkhara", .historyQuote = point(2400, "USD"),
          .movementColor = MarketInk::neutral},
         {.primary = "$2,400", .primaryNote = benchmarkFa}},
        {"no metal rows at all", "GOLD18K", [](MarketSnapshot&, FiatSnapshot& f) { f.storedMetals.reset(); },
         MarketPriceDisplay::unavailable(), {.primary = "—"}},
        {"a metal without a row", "EMAMI", {}, MarketPriceDisplay::unavailable(), {.primary = "—"}},

        {"bitcoin rises", "BTC", {},
         {.primary = "$64,251", .primaryNote = usdNote, .secondary = "≈ 6.489 billion toman",
          .expandedSecondary = "≈ 6,489,400,000 toman", .asOf = minuteAgo, .historyProvider = "wallex",
          .historyQuote = point(64251.4, "USDT"), .change = "↑ 0.78%", .movement = PriceMovement::rise,
          .movementColor = MarketInk::green},
         {.primary = "$64,251", .primaryNote = usdNoteFa, .secondary = "≈ 6.489 میلیارد تومان",
          .expandedSecondary = "≈ 6,489,400,000 تومان", .change = ltr + "↑ 0.78%" + pop}},
        {"bitcoin 361 s old", "BTC",
         [](MarketSnapshot& c, FiatSnapshot&) { c.rows[0].quote.asOf = now - seconds(361); },
         {.primary = "$64,251", .primaryNote = usdNote, .secondary = "≈ 6.489 billion toman",
          .expandedSecondary = "≈ 6,489,400,000 toman", .secondaryIsStale = true, .asOf = now - seconds(361),
          .isStale = true, .historyProvider = "wallex", .historyQuote = point(64251.4, "USDT", true, now - seconds(361)),
          .change = "↑ 0.78%", .movement = PriceMovement::rise, .movementColor = MarketInk::green},
         {.primary = "$64,251", .primaryNote = usdNoteFa, .secondary = "≈ 6.489 میلیارد تومان",
          .expandedSecondary = "≈ 6,489,400,000 تومان", .change = ltr + "↑ 0.78%" + pop}},
        {"bitcoin carried over, without a change", "BTC",
         [](MarketSnapshot& c, FiatSnapshot&) {
             // No fresh source marks the coin as carried over and stale whatever its time. The
             // toman amount turns stale with it, although its conversion is a minute old, just as
             // in the 361 s case above. The reverse does not hold: in the case of the old
             // conversion further down, only the toman amount is stale.
             c.rows[0].freshSources = 0;
             c.rows[0].changeAmount.reset();
             c.rows[0].changePercent.reset();
         },
         {.primary = "$64,251", .primaryNote = usdNote, .secondary = "≈ 6.489 billion toman",
          .expandedSecondary = "≈ 6,489,400,000 toman", .secondaryIsStale = true, .asOf = minuteAgo,
          .isStale = true, .cachedOnly = true, .historyProvider = "wallex", .historyQuote = point(64251.4, "USDT"),
          .movementColor = MarketInk::neutral},
         {.primary = "$64,251", .primaryNote = usdNoteFa, .secondary = "≈ 6.489 میلیارد تومان",
          .expandedSecondary = "≈ 6,489,400,000 تومان"}},
        {"tether is priced in toman, and does not move", "USDT", {},
         {.primary = "101,000 toman", .expandedPrimary = "101,000 toman", .asOf = minuteAgo,
          .historyProvider = "nerkhara", .historyQuote = point(101000, "IRT"), .movement = PriceMovement::flat,
          .movementColor = MarketInk::neutral},
         {.primary = "101,000 تومان", .expandedPrimary = "101,000 تومان"}},
        {"a coin below its smallest step", "TRX", {},
         {.primary = "< $0.001", .primaryNote = usdNote, .secondary = "≈ 40 toman", .expandedSecondary = "≈ 40 toman",
          .asOf = minuteAgo, .historyProvider = "tabdeal", .historyQuote = point(0.0004, "USDT"),
          .change = "↓ 3%", .movementColor = MarketInk::neutral},
         {.primary = ltr + "< $0.001" + pop, .primaryNote = usdNoteFa, .secondary = "≈ 40 تومان",
          .expandedSecondary = "≈ 40 تومان", .change = ltr + "↓ 3%" + pop}},
        {"a coin without a toman equivalent", "ETH", {},
         {.primary = "$3,000", .primaryNote = usdNote, .secondary = "— toman", .asOf = minuteAgo,
          .historyProvider = "nobitex", .historyQuote = point(3000, "USDT"), .movementColor = MarketInk::neutral},
         {.primary = "$3,000", .primaryNote = usdNoteFa, .secondary = "— تومان"}},
        {"a coin whose conversion is 361 s old", "TRX",
         [](MarketSnapshot& c, FiatSnapshot&) { c.rows[2].conversionAsOf = now - seconds(361); },
         {.primary = "< $0.001", .primaryNote = usdNote, .secondary = "≈ 40 toman", .expandedSecondary = "≈ 40 toman",
          .secondaryIsStale = true, .asOf = minuteAgo, .historyProvider = "tabdeal",
          .historyQuote = point(0.0004, "USDT"), .change = "↓ 3%", .movementColor = MarketInk::neutral},
         {.primary = ltr + "< $0.001" + pop, .primaryNote = usdNoteFa, .secondary = "≈ 40 تومان",
          .expandedSecondary = "≈ 40 تومان", .change = ltr + "↓ 3%" + pop}},
        {"a coin without a row", "SOL", {}, MarketPriceDisplay::unavailable(), {.primary = "—"}},

        {"an index in points with a zero change", "IR-TEDPIX", {},
         {.primary = "3,012,345.68 pts", .primaryNote = "points", .asOf = minuteAgo,
          .historyQuote = point(3012345.678, "POINTS"), .change = "→ 0%", .movement = PriceMovement::flat,
          .movementColor = MarketInk::neutral},
         {.primary = "3,012,345.68 واحد", .primaryNote = "واحد شاخص", .change = ltr + "→ 0%" + pop}},
        {"a share just below a million toman", "IR-FOOLAD", {},
         {.primary = "999,999.9 toman", .primaryNote = "Toman per share", .asOf = minuteAgo,
          .historyQuote = point(999999.94, "IRT"), .change = "↓ 1.5%", .movement = PriceMovement::fall,
          .movementColor = MarketInk::red},
         {.primary = "999,999.9 تومان", .primaryNote = "تومان برای هر سهم", .change = ltr + "↓ 1.5%" + pop}},
        {"a fund unit of a million toman, date only and delayed", "IR-YAGHOOT",
         [](MarketSnapshot&, FiatSnapshot& f) {
             (*f.storedListed)["IR-YAGHOOT"].dateOnly = true;
             (*f.storedListed)["IR-YAGHOOT"].sourceDelayed = true;
         },
         {.primary = "1M toman", .primaryNote = "Toman per fund unit", .asOf = minuteAgo, .hasQuoteTime = false,
          .isStale = true, .historyQuote = point(1000000, "IRT", false), .movementColor = MarketInk::neutral},
         {.primary = "1 میلیون تومان", .primaryNote = "تومان برای هر واحد صندوق"}},
        {"a dollar-quoted share", "AAPL", {},
         {.primary = "$230.5", .primaryNote = "USD per share", .secondary = "≈ 23.1M toman",
          .expandedSecondary = "≈ 23,100,000 toman", .asOf = minuteAgo, .historyQuote = point(230.5, "USD"),
          .change = "↑ 2.35%", .movement = PriceMovement::rise, .movementColor = MarketInk::green},
         {.primary = "$230.5", .primaryNote = "دلار برای هر سهم", .secondary = "≈ 23.1 میلیون تومان",
          .expandedSecondary = "≈ 23,100,000 تومان", .change = ltr + "↑ 2.35%" + pop}},
        {"a dollar-quoted share with a stale dollar", "AAPL",
         [](MarketSnapshot&, FiatSnapshot& f) { f.rows[0].asOf = now - seconds(400); },
         {.primary = "$230.5", .primaryNote = "USD per share", .secondary = "≈ 23.1M toman",
          .expandedSecondary = "≈ 23,100,000 toman", .secondaryIsStale = true, .asOf = minuteAgo,
          .historyQuote = point(230.5, "USD"), .change = "↑ 2.35%", .movement = PriceMovement::rise,
          .movementColor = MarketInk::green},
         {.primary = "$230.5", .primaryNote = "دلار برای هر سهم", .secondary = "≈ 23.1 میلیون تومان",
          .expandedSecondary = "≈ 23,100,000 تومان", .change = ltr + "↑ 2.35%" + pop}},
        {"a dollar-quoted share without a dollar", "AAPL",
         [](MarketSnapshot&, FiatSnapshot& f) { f.rows.erase(f.rows.begin()); },
         {.primary = "$230.5", .primaryNote = "USD per share", .asOf = minuteAgo, .historyQuote = point(230.5, "USD"),
          .change = "↑ 2.35%", .movement = PriceMovement::rise, .movementColor = MarketInk::green},
         {.primary = "$230.5", .primaryNote = "دلار برای هر سهم", .change = ltr + "↑ 2.35%" + pop}},
        {"silver per gram from the bulletin, published 1201 s ago", "SILVER999",
         [](MarketSnapshot&, FiatSnapshot& f) {
             // The reference changes the bulletin entry in place. At 1201 s the quote is stale,
             // and its time must be shown as a publication time.
             auto& quote = (*f.commodityBulletin)["SILVER999"];
             quote.asOf = now - seconds(1201);
             quote.publicationTime = true;
         },
         {.primary = "250,000 toman", .primaryNote = "Toman per gram", .asOf = now - seconds(1201),
          .isPublicationTime = true, .isStale = true, .historyQuote = point(250049, "IRT", true, now - seconds(1201)),
          .movementColor = MarketInk::neutral},
         {.primary = "250,000 تومان", .primaryNote = "تومان برای هر گرم"}},
        {"a listing without a quote", "IR-KHODRO", {}, MarketPriceDisplay::unavailable(), {.primary = "—"}},
    };

    for (const Case& c : cases) {
        // Both snapshots are built anew for each case, because the change edits them in place and
        // must not reach the next one.
        MarketSnapshot crypto = cryptoSnapshot();
        FiatSnapshot fiat = rateSnapshot();
        if (c.change) c.change(crypto, fiat);
        const auto item = MarketInstrument::fromID(c.item);
        // Fatal, since the item is dereferenced right after; a wrong id in the table ends the
        // whole test.
        ASSERT_TRUE(item) << c.item;
        // Whole displays are compared, so a new field with an unexpected value fails here without
        // a case naming it.
        EXPECT_EQ(MarketPriceDisplay::quote(*item, crypto, fiat, now, false), c.english) << c.name;
        EXPECT_EQ(MarketPriceDisplay::quote(*item, crypto, fiat, now, true), withTexts(c.english, c.persian))
            << c.name << " (Persian)";
    }
}

TEST(MarketPriceDisplay, CryptoFreshnessWindow)
{
    // The window includes both ends: ages from -15 s to 360 s are fresh, one second beyond either
    // is stale. A negative age is a quote dated after `now`, so small clock differences are
    // tolerated. The last row shows that age 0 does not help when no source is fresh.
    const struct {
        int age;
        int freshSources;
        bool stale;
    } cases[] = {
        {360, 2, false}, {-15, 2, false}, {361, 2, true}, {-16, 2, true}, {0, 0, true},
    };
    for (const auto& c : cases) {
        MarketSnapshot crypto = cryptoSnapshot();
        // The quote and its conversion get the same age, so both stale flags are expected to
        // agree. An empty fiat snapshot is enough, as the toman amount comes from the coin's own
        // row.
        crypto.rows[0].quote.asOf = now - seconds(c.age);
        crypto.rows[0].conversionAsOf = now - seconds(c.age);
        crypto.rows[0].freshSources = c.freshSources;
        const auto display =
            MarketPriceDisplay::quote(MarketInstrument::crypto(CryptoAsset::btc), crypto, FiatSnapshot::empty(), now, false);
        EXPECT_EQ(display.isStale, c.stale) << c.age << " s, " << c.freshSources << " sources";
        EXPECT_EQ(display.secondaryIsStale, c.stale) << c.age << " s, " << c.freshSources << " sources";
    }

    // An ask of zero is never fresh.
    MarketSnapshot crypto = cryptoSnapshot();
    // Time and sources stay as in the fixture, so the zero price alone must cause the staleness.
    crypto.rows[0].quote.ask = Decimal();
    EXPECT_TRUE(MarketPriceDisplay::quote(MarketInstrument::crypto(CryptoAsset::btc), crypto, FiatSnapshot::empty(), now,
                                          false)
                    .isStale);
}

TEST(MarketPriceDisplay, CryptoChangeTextFollowsTheChangeAmount)
{
    // The amount decides the movement and the percentage supplies the text, with one exception: an
    // amount of 0 suppresses the text even when the percentage is 0.5. With no amount the text
    // still appears but the movement is unknown, and an amount of 20 without a percentage rises
    // with no text.
    const struct {
        std::optional<Decimal> amount;
        std::optional<Decimal> percent;
        std::optional<std::string> change;
        PriceMovement movement;
    } cases[] = {
        {dec("0"), dec("0.5"), std::nullopt, PriceMovement::flat},
        {std::nullopt, dec("0.5"), "↑ 0.5%", PriceMovement::unknown},
        {dec("-20"), dec("-0.5"), "↓ 0.5%", PriceMovement::fall},
        {dec("20"), std::nullopt, std::nullopt, PriceMovement::rise},
    };
    for (const auto& c : cases) {
        MarketSnapshot crypto = cryptoSnapshot();
        crypto.rows[0].changeAmount = c.amount;
        crypto.rows[0].changePercent = c.percent;
        const auto display =
            MarketPriceDisplay::quote(MarketInstrument::crypto(CryptoAsset::btc), crypto, FiatSnapshot::empty(), now, false);
        EXPECT_EQ(display.change, c.change);
        EXPECT_EQ(display.movement, c.movement);
    }
}

TEST(MarketPriceDisplay, Unavailable)
{
    // The text is a lone em dash and the rest is defaults, as the comparison with a display built
    // from the dash alone shows. The missing colour tells it apart from a price without a known
    // change, which is neutral.
    const MarketPriceDisplay& display = MarketPriceDisplay::unavailable();
    EXPECT_EQ(display.primary, "\u2014");
    EXPECT_TRUE(display.hasQuoteTime);
    EXPECT_EQ(display.movement, PriceMovement::unknown);
    EXPECT_EQ(display.movementColor, std::nullopt);
    EXPECT_EQ(display, MarketPriceDisplay{"\u2014"});
    EXPECT_EQ(display.accessibilityPrimary(), "\u2014");
    EXPECT_EQ(display.accessibilitySecondary(), std::nullopt);
}

TEST(MarketPriceDisplay, AccessibilityTextsPreferTheFullForms)
{
    const auto crypto = cryptoSnapshot();
    const auto fiat = rateSnapshot();
    // Gold has an expanded price, which replaces the short "25.8M toman", and no second amount.
    // Ether has no expanded form, so its ordinary texts are returned, including the dash for the
    // missing toman amount. Bitcoin's expanded toman amount is preferred to "≈ 6.489 billion
    // toman".
    const auto gold = MarketPriceDisplay::quote(MarketInstrument::metal(MetalAsset::gold18k), crypto, fiat, now, false);
    EXPECT_EQ(gold.accessibilityPrimary(), "25,800,000 toman");
    EXPECT_EQ(gold.accessibilitySecondary(), std::nullopt);
    const auto eth = MarketPriceDisplay::quote(MarketInstrument::crypto(CryptoAsset::eth), crypto, fiat, now, false);
    EXPECT_EQ(eth.accessibilityPrimary(), "$3,000");
    EXPECT_EQ(eth.accessibilitySecondary(), "— toman");
    const auto btc = MarketPriceDisplay::quote(MarketInstrument::crypto(CryptoAsset::btc), crypto, fiat, now, false);
    EXPECT_EQ(btc.accessibilitySecondary(), "≈ 6,489,400,000 toman");
}

} // namespace
} // namespace tirak
