/*
 * Checks the legacy price calculator and the quote time text on plain values, without a window or
 * an AppState. The conversions and the times each walk a table whose rows are named in failures
 * through SCOPED_TRACE, while the label test changes one calculator step by step. The current
 * moment, the zone and the rate are passed in, so the expected texts are fixed.
 */
#include "TirakApp/legacy/LegacyPriceTools.h"

#include "TirakCore/market/MarketFormat.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Dereferences the parse result without a check, so the text must be a valid number.
Decimal dec(const char* text) { return *Decimal::parse(text); }

const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);
const MarketInstrument btc = MarketInstrument::crypto(CryptoAsset::btc);

// An absent rate means that no price is known, and an absent expected value means that the
// calculator must give no result.
struct ResultCase {
    const char* name;
    const char* amount;
    bool fromToman;
    std::optional<const char*> rate;
    std::optional<std::string> expected;
};

TEST(LegacyPriceCalculatorTest, Results)
{
    // The rate is toman per unit: to toman multiplies, 1,000 × 2 = 2,000, and from toman divides,
    // 1,000,000 / 101,250 = 9.876…, shown as 9.88.
    const ResultCase cases[] = {
        {"one unit", "1", false, "101250", MarketFormat::toman(dec("101250"), false)},
        {"grouped Persian digits", "۱٬۰۰۰", false, "2", MarketFormat::toman(dec("2000"), false)},
        {"letters", "abc", false, "101250", std::nullopt},
        {"negative", "-1", false, "101250", std::nullopt},
        {"no rate", "1", false, std::nullopt, std::nullopt},
        // A zero rate must not be divided by.
        {"zero rate, to toman", "5", false, "0", std::nullopt},
        {"zero rate, from toman", "5", true, "0", std::nullopt},
        // Long quotients are rounded for reading: two places for a currency, eight for a coin.
        {"dollars from toman", "1000000", true, "101250", "9.88 USD"},
        {"repeating quotient", "1", true, "3", "0.33 USD"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyPriceCalculator calculator{usd, false, c.fromToman, false, c.amount};
        std::optional<MarketConversionRate> rate;
        if (c.rate) rate = MarketConversionRate{dec(*c.rate)};
        EXPECT_EQ(calculator.result(rate), c.expected);
    }
    // The same quotient as the last row, 1 / 3, but for a coin.
    LegacyPriceCalculator coin{btc, false, true, false, "1"};
    EXPECT_EQ(coin.result(MarketConversionRate{dec("3")}), "0.33333333 BTC");
}

TEST(LegacyPriceCalculatorTest, LabelsOfTheWorldOunce)
{
    LegacyPriceCalculator gold{MarketInstrument::metal(MetalAsset::worldOunce), true};
    EXPECT_EQ(gold.unitLabel(), "اونس تروا");
    EXPECT_EQ(gold.placeholder(), "اونس تروا");
    EXPECT_EQ(gold.directionTitle(), "دارایی به تومان");
    // Grams change the unit label, and the direction changes the placeholder, which names what is
    // typed in: toman now, no longer the asset's unit.
    gold.perGram = true;
    gold.fromToman = true;
    EXPECT_EQ(gold.unitLabel(), "گرم");
    EXPECT_EQ(gold.placeholder(), "تومان");
    EXPECT_EQ(gold.directionTitle(), "تومان به دارایی");
    LegacyPriceCalculator dollars{usd, false};
    EXPECT_FALSE(dollars.isWorldOunce());
    EXPECT_EQ(dollars.unitLabel(), "USD");
}

struct TimeCase {
    const char* name;
    MarketInstrument item;
    double asOf; // seconds since 1970
    bool hasTime;
    bool fa;
    // The space before AM and PM is U+202F, the narrow no-break space; an ordinary space would not
    // match.
    const char* expected;
};

TEST(LegacyQuoteTimeTest, FormatsByDayZoneAndLanguage)
{
    // Now: 2026-12-14 10:00 UTC, 13:30 in Tehran, 11:00 in Berlin (the user's zone).
    const Date now = dateFromSecondsSince1970(1797242400);
    // A quote of the current day shows only its time, an older one its date as well. Eleven hours
    // and a minute before now is 22:59 UTC on 13 December: 23:59 that day in Berlin, so the coin
    // gets a date, but 2:29 on the 14th in Tehran, so the currency does not.
    const TimeCase cases[] = {
        {"currency earlier today, Tehran time", usd, 1797242400 - 3600, true, false, "12:30\u202FPM"},
        {"coin of yesterday in the user's zone", btc, 1797242400 - 11 * 3600 - 60, true, false,
         "Dec 13, 11:59\u202FPM"},
        {"same instant, already today in Tehran", usd, 1797242400 - 11 * 3600 - 60, true, false, "2:29\u202FAM"},
        {"currency of yesterday in Tehran", usd, 1797242400 - 16 * 3600, true, false, "Dec 13, 9:30\u202FPM"},
        {"no time of day", usd, 1797242400 - 86400 * 3, false, false, "Dec 11"},
        {"Persian calendar and digits", usd, 1797242400 - 86400 * 3, false, true, "۲۰ آذر"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarketPriceDisplay quote;
        quote.primary = "x";
        quote.asOf = dateFromSecondsSince1970(c.asOf);
        quote.hasQuoteTime = c.hasTime;
        EXPECT_EQ(legacyQuoteTime(c.item, quote, now, c.fa, "Europe/Berlin"), c.expected);
    }
    // A display without a price gives an empty text, not a formatted default date.
    EXPECT_EQ(legacyQuoteTime(usd, MarketPriceDisplay::unavailable(), now, false, "UTC"), "");
}

} // namespace
} // namespace tirak
