/*
 * Drives the quantity parser with tables of typed text, each row naming the instrument the
 * quantity is for and the decimal or error it must give. The instrument matters because the same
 * text can pass for one and fail for another: "3.5" is a quantity of GOLD18K but not of HALFCOIN.
 * Accepted values also go through the text form, which must lead back to the same number. The
 * remaining tables fix the error messages and the unit names in English and Persian.
 */
#include "TirakCore/portfolio/HoldingAmount.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

using testing::dec;

// An unknown id is recorded as a failure that names it, and the dollar then takes its place so the
// calling loop can go on. A fatal assertion cannot be used here, because it returns without a
// value.
MarketInstrument instrument(const char* id)
{
    const auto item = MarketInstrument::fromID(id);
    EXPECT_TRUE(item) << id;
    return item.value_or(MarketInstrument::fiat(FiatCurrency::usd));
}


TEST(HoldingAmount, ReadsTypedQuantities)
{
    using E = HoldingAmountError;
    // Commas are accepted only as complete thousands groups: "1,234,567.5" passes, while
    // "1234,567" has four digits before its comma and "1,23" only two after it.
    const struct {
        // The bad-byte row writes its literal in two pieces, since a hex escape would otherwise
        // take the following 1 as another of its digits.
        std::string text;
        const char* item;
        // Holds either a decimal or an error, so accepted and refused texts share one table.
        HoldingAmountResult expected;
    } cases[] = {
        // Persian digits and decimal separator, trimmed.
        {" \u06F2\u066B\u06F5\n", "GOLD18K", dec("2.5")},
        // Arabic-Indic digits and a no-break space around them.
        {"\u00A0\u0662\u0663", "USD", dec("23")},
        {"2.50", "USD", dec("2.5")},
        {".5", "USD", dec("0.5")},
        {"5.", "USD", dec("5")},
        {"007", "USD", dec("7")},
        {"0", "USD", dec("0")},
        {"0.000", "USD", dec("0")},
        {"1,234,567.5", "USD", dec("1234567.5")},
        {"1\u066C234", "USD", dec("1234")},
        {"0.00000001", "BTC", dec("0.00000001")},
        // 34 significant digits fit exactly.
        {"1234567890123456789012345678901234", "USD", dec("1234567890123456789012345678901234")},
        {"1,23", "USD", E::invalidNumber},
        {"1234,567", "USD", E::invalidNumber},
        {",123", "USD", E::invalidNumber},
        {"1,2,3", "USD", E::invalidNumber},
        {"1.2.3", "USD", E::invalidNumber},
        {"", "USD", E::invalidNumber},
        {"   ", "USD", E::invalidNumber},
        {".", "USD", E::invalidNumber},
        {",", "USD", E::invalidNumber},
        {"-1", "USD", E::invalidNumber},
        {"+1", "USD", E::invalidNumber},
        {"1e3", "USD", E::invalidNumber},
        {"2 5", "USD", E::invalidNumber},
        {"2\u200c5", "USD", E::invalidNumber},
        {"\xFF" "1", "USD", E::invalidNumber},
        // A fraction of a coin is refused, but a bad number is reported first.
        {"3", "HALFCOIN", dec("3")},
        {"3.00", "HALFCOIN", dec("3")},
        {"3.5", "HALFCOIN", E::wholeCoins},
        {"1.5", "EMAMI", E::wholeCoins},
        {"0.1", "QUARTERCOIN", E::wholeCoins},
        {"1.5,0", "EMAMI", E::invalidNumber},
        {"3.5", "GOLD18K", dec("3.5")},
        // 35 and 45 significant digits do not fit.
        {"12345678901234567890123456789012345", "USD", E::precision},
        {"123456789123456789123456789123456789123456789", "BTC", E::precision},
        {"0.123456789123456789123456789123456789", "BTC", E::precision},
    };
    for (const auto& c : cases) {
        const HoldingAmountResult result = HoldingAmount::parse(c.text, instrument(c.item));
        if (c.expected.ok()) {
            // Fatal, because the next lines read the value. The streamed error is evaluated only
            // when the assertion fails, which is when the result has one.
            ASSERT_TRUE(result.ok()) << c.text << " gave " << result.error();
            EXPECT_EQ(result.value(), c.expected.value()) << c.text;
            // The editors fill their fields with the text form, which reads back the same.
            EXPECT_EQ(HoldingAmount::text(result.value()), c.expected.value().toString()) << c.text;
        } else {
            ASSERT_FALSE(result.ok()) << c.text << " gave " << result.value();
            EXPECT_EQ(result.error(), c.expected.error()) << c.text;
        }
    }
}

TEST(HoldingAmount, TextIsPlainAndReadsBack)
{
    // Each literal is already in its shortest plain form, so the text must equal it exactly:
    // "1000" without a grouping comma and "0.00000001" without an exponent.
    for (const char* value : {"2.5", "1000", "0", "1234567.125", "0.00000001"}) {
        const std::string text = HoldingAmount::text(dec(value));
        EXPECT_EQ(text, value);
        // The instrument has to accept fractions; a coin such as EMAMI would refuse "2.5".
        const auto back = HoldingAmount::parse(text, instrument("BTC"));
        ASSERT_TRUE(back.ok()) << text;
        EXPECT_EQ(back.value(), dec(value));
    }
}

TEST(HoldingAmountError, MessagesInBothLanguages)
{
    const struct {
        HoldingAmountError error;
        const char* english;
        const char* persian;
    } cases[] = {
        {HoldingAmountError::invalidNumber, "Enter a nonnegative amount, such as 2.5.",
         "یک مقدار نامنفی وارد کنید، مثلاً ۲٫۵."},
        {HoldingAmountError::wholeCoins, "Enter a whole number of coins.", "تعداد سکه باید عدد صحیح باشد."},
        {HoldingAmountError::precision, "This amount exceeds the available precision.",
         "این مقدار با این دقت قابل ذخیره نیست."},
    };
    for (const auto& c : cases) {
        // The flag chooses the language: false gives English, true Persian.
        EXPECT_EQ(c.error.message(false), c.english);
        EXPECT_EQ(c.error.message(true), c.persian);
    }
}

TEST(HoldingAmount, UnitOfEveryKindOfInstrument)
{
    // Currency and crypto codes stay the same in both languages. The two ounce metals differ: XAU
    // is counted in grams, XAG in troy ounces.
    const struct {
        const char* item;
        const char* english;
        const char* persian;
    } cases[] = {
        {"EUR", "EUR", "EUR"},
        {"BTC", "BTC", "BTC"},
        {"GOLD18K", "g", "گرم"},
        {"XAU", "g", "گرم"},
        {"EMAMI", "coins", "عدد"},
        {"HALFCOIN", "coins", "عدد"},
        {"QUARTERCOIN", "coins", "عدد"},
        {"IR-TEDPIX", "points", "واحد شاخص"},
        {"IR-FOOLAD", "shares", "سهم"},
        {"AAPL", "shares", "سهم"},
        {"IR-YAGHOOT", "fund units", "واحد صندوق"},
        {"IR-TALA", "fund units", "واحد صندوق"},
        {"XAG", "troy oz", "اونس تروا"},
        {"SILVER999", "g", "گرم"},
        {"BRENT", "barrels", "بشکه"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldingAmount::unit(instrument(c.item), false), c.english) << c.item;
        EXPECT_EQ(HoldingAmount::unit(instrument(c.item), true), c.persian) << c.item;
    }
}

} // namespace
} // namespace tirak
