/*
 * Fixes the exact texts produced for numbers, toman and crypto prices, percentages and signed
 * amounts in English and Persian. Amounts go in as exact decimals and are compared as whole
 * strings, including the invisible direction marks that keep numbers readable inside right-to-left
 * text. The last two tests work on finished texts: one splits a number from its unit, the other
 * arranges both for Persian reading order.
 */
#include "TirakCore/market/MarketFormat.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// A text that does not parse is reported as a test failure and replaced by zero, so the remaining
// cases still run.
Decimal d(const char* text)
{
    const auto value = Decimal::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Decimal());
}

// Left-to-right isolate and its closing mark, pop directional isolate. Both are invisible, so a
// mismatch in them shows up as two texts that look equal in a failure message.
constexpr const char* lri = "\u2066";
constexpr const char* pdi = "\u2069";

TEST(MarketFormat, NumberGroupsAndRoundsHalfAwayFromZero)
{
    struct Case {
        const char* amount;
        // The largest number of fraction digits, not a fixed count: 1234.5 with 2 digits stays
        // "1,234.5".
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {"1234.5", 2, "1,234.5"},
        {"1234.567", 2, "1,234.57"},
        {"1234.565", 2, "1,234.57"},     // a tie rounds up, not to even
        {"-1234.565", 2, "-1,234.57"},   // and away from zero below it, with a hyphen-minus
        {"0.5", 0, "1"},
        {"2.5", 0, "3"},
        {"1.50", 3, "1.5"},              // no trailing zeros
        {"1000000", 0, "1,000,000"},
        {"0.000000123456", 12, "0.000000123456"},
        {"0.00000000000001", 14, "0.00000000000001"}, // beyond the prebuilt formatters
        {"12345678901234567890.12", 2, "12,345,678,901,234,567,890.12"}, // exact, no double in between
    };
    for (const Case& c : cases) EXPECT_EQ(MarketFormat::number(d(c.amount), c.digits), c.text) << c.amount;
}

TEST(MarketFormat, RoundedTomanPrice)
{
    // The step grows with the amount: 999.6 is left alone, 123,456 goes to the nearest hundred and
    // 1,234,567 to the nearest hundred thousand. Ties go away from zero, so 1,050 becomes 1,100
    // and -1,250,000 becomes -1,300,000.
    const std::pair<const char*, const char*> cases[] = {
        {"999.6", "999.6"},          {"123456", "123500"},     {"1050", "1100"},
        {"1249", "1200"},            {"1234567", "1200000"},   {"1250000", "1300000"},
        {"-1250000", "-1300000"},    {"999999", "1000000"},
    };
    for (const auto& [amount, rounded] : cases)
        EXPECT_EQ(MarketFormat::roundedTomanPrice(d(amount)), d(rounded)) << amount;
}

TEST(MarketFormat, TomanTexts)
{
    struct Case {
        const char* amount;
        const char* english;
        const char* persian;
    };
    // Small amounts keep their fraction, as 9.5 does, while 12.6 is already rounded to a whole
    // toman.
    const Case full[] = {
        {"950000", "950,000 toman", "950,000 تومان"},
        {"0.05", "0.05 toman", "0.05 تومان"},
        {"9.5", "9.5 toman", "9.5 تومان"},
        {"0", "0 toman", "0 تومان"},
        {"12.6", "13 toman", "13 تومان"},
    };
    for (const Case& c : full) {
        EXPECT_EQ(MarketFormat::fullToman(d(c.amount), false), c.english) << c.amount;
        EXPECT_EQ(MarketFormat::fullToman(d(c.amount), true), c.persian) << c.amount;
    }
    // Amounts below a million are written out, millions have up to one decimal and billions up to
    // three. The unit has to be picked with rounding in mind: 999,960,000 is 999.96 million, which
    // one decimal would turn into 1000, so it moves up to 1 billion. The sign plays no part in
    // that choice.
    const Case compact[] = {
        {"999999", "999,999 toman", "999,999 تومان"},
        {"1000000", "1M toman", "1 میلیون تومان"},
        {"12345678", "12.3M toman", "12.3 میلیون تومان"},
        {"12350000", "12.4M toman", "12.4 میلیون تومان"},            // a tie of the million step
        {"999960000", "1 billion toman", "1 میلیارد تومان"},   // never "1000M"
        {"1234567890", "1.235 billion toman", "1.235 میلیارد تومان"},
        {"-2000000", "-2M toman", "-2 میلیون تومان"},
        {"-999960000", "-1 billion toman", "-1 میلیارد تومان"},
    };
    for (const Case& c : compact) {
        EXPECT_EQ(MarketFormat::toman(d(c.amount), false), c.english) << c.amount;
        EXPECT_EQ(MarketFormat::toman(d(c.amount), true), c.persian) << c.amount;
    }
}

TEST(MarketFormat, CryptoPrices)
{
    struct Case {
        CryptoAsset asset;
        const char* price;
        int digits;
        const char* english;
        std::string persian;
    };
    // The digits depend on the price as well as the coin: DOGE takes 8, 12 or 2 of them here. ETH
    // at 0.4 with 0 digits would round to $0, so the text says less than $1 instead, while a true
    // zero stays "$0". USDT is priced in toman and rounded like other toman prices, 98,765 to
    // 98,800.
    const Case cases[] = {
        {CryptoAsset::btc, "64250.5", 0, "$64,251", "$64,251"},
        {CryptoAsset::xrp, "0.52341", 3, "$0.523", "$0.523"},
        {CryptoAsset::usdc, "1.00012", 4, "$1.0001", "$1.0001"},
        {CryptoAsset::trx, "0.2745", 3, "$0.275", "$0.275"},
        {CryptoAsset::sol, "142.5", 0, "$143", "$143"},
        {CryptoAsset::doge, "0.000001234", 8, "$0.00000123", "$0.00000123"},
        // Below the smallest step shown: the step with "<", isolated in Persian.
        {CryptoAsset::eth, "0.4", 0, "< $1", std::string(lri) + "< $1" + pdi},
        {CryptoAsset::doge, "0.0000000000001", 12, "< $0.000000000001",
         std::string(lri) + "< $0.000000000001" + pdi},
        {CryptoAsset::doge, "0", 2, "$0", "$0"},
        {CryptoAsset::usdt, "98765", 0, "98,800 toman", "98,800 تومان"},
    };
    for (const Case& c : cases) {
        // Checked apart from the text, so a failure shows whether the digit count or the
        // formatting is wrong.
        EXPECT_EQ(MarketFormat::digits(d(c.price), c.asset), c.digits) << c.asset << ' ' << c.price;
        EXPECT_EQ(MarketFormat::price(d(c.price), c.asset, false), c.english) << c.asset << ' ' << c.price;
        EXPECT_EQ(MarketFormat::price(d(c.price), c.asset, true), c.persian) << c.asset << ' ' << c.price;
    }
}

TEST(MarketFormat, Percentages)
{
    struct Case {
        const char* value;
        const char* text;
    };
    // The arrow carries the sign, so the number after it has none. A change too small for two
    // decimals, such as 0.004, becomes "<0.01" with its arrow kept, and a flat arrow is left for
    // exactly zero.
    const Case cases[] = {
        {"1.234", "↑ 1.23%"},   {"-0.5", "↓ 0.5%"},    {"0", "→ 0%"},
        {"0.004", "↑ <0.01%"},  {"0.01", "↑ 0.01%"},   {"-0.001", "↓ <0.01%"},
        {"0.015", "↑ 0.02%"},   {"-12.345", "↓ 12.35%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarketFormat::percent(d(c.value), false), c.text) << c.value;
        // Persian uses the same text inside an isolate, so the arrow, number and percent sign keep
        // their order.
        EXPECT_EQ(MarketFormat::percent(d(c.value), true), std::string(lri) + c.text + pdi) << c.value;
    }
}

TEST(MarketFormat, SignedAmounts)
{
    struct Case {
        const char* amount;
        int digits;
        const char* text;
    };
    // Negative amounts use the true minus sign U+2212, unlike number(), which writes a
    // hyphen-minus. An amount that would round to zero is shown as a bound on its own side: -0.004
    // lies above -0.01, hence ">", and 0.004 lies below 0.01, hence "<".
    const Case cases[] = {
        {"12.5", 2, "+12.5"},      {"-1200", 0, "\u22121,200"}, {"0", 2, "0"},
        {"-0.004", 2, ">\u22120.01"}, {"0.004", 2, "<0.01"},  {"0.4", 0, "<1"},
        {"0.01", 2, "+0.01"},      {"-0.015", 2, "\u22120.02"},
    };
    for (const Case& c : cases) EXPECT_EQ(MarketFormat::signedAmount(d(c.amount), c.digits), c.text) << c.amount;
}

TEST(MarketFormat, AmountPartsTakeTheLongestUnit)
{
    using Parts = MarketFormat::AmountParts;
    struct Case {
        const char* text;
        Parts parts;
    };
    // "1.235 billion toman" also ends in " toman"; matching that shorter unit first would leave
    // "billion" in the number part. The unit keeps its leading space, so the two parts joined give
    // the original text. The M of "12.3M" stays with the number, and a dollar price has an empty
    // unit.
    const Case cases[] = {
        {"12.3M toman", {"12.3M", " toman"}},
        {"1.235 billion toman", {"1.235", " billion toman"}},
        {"1.235 میلیارد تومان", {"1.235", " میلیارد تومان"}},
        {"12.3 میلیون تومان", {"12.3", " میلیون تومان"}},
        {"950,000 تومان", {"950,000", " تومان"}},
        {"2,345 pts", {"2,345", " pts"}},
        {"$64,251", {"$64,251", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(MarketFormat::amountParts(c.text), c.parts) << c.text;
}

TEST(MarketFormat, ReadingAmountPutsThePersianUnitAfterTheIsolatedNumber)
{
    struct Case {
        const char* text;
        bool persian;
        std::string expected;
    };
    // The right-to-left mark goes first so that the line takes its direction from it and not from
    // the digits or a Latin unit.
    const std::string rlm = "\u200F";
    // A leading "≈" belongs inside the isolate with the number, while the unit stays outside it.
    // Empty text gets no marks, and English text is returned unchanged.
    const Case cases[] = {
        {"82,150 تومان", true, rlm + lri + "82,150" + pdi + " تومان"},
        {"≈ 10.255 میلیارد تومان", true, rlm + lri + "≈ 10.255" + pdi + " میلیارد تومان"},
        {"3,012,345.68 واحد", true, rlm + lri + "3,012,345.68" + pdi + " واحد"},
        {"$64,251", true, rlm + lri + "$64,251" + pdi},
        {"", true, ""},
        {"82,150 toman", false, "82,150 toman"},
    };
    for (const Case& c : cases) EXPECT_EQ(MarketFormat::readingAmount(c.text, c.persian), c.expected) << c.text;
    // This overload takes the number and unit separately and puts the space between them itself;
    // an empty unit must not leave a trailing space.
    EXPECT_EQ(MarketFormat::readingAmount("9.88", "USD", true), rlm + lri + "9.88" + pdi + " USD");
    EXPECT_EQ(MarketFormat::readingAmount("$3,321", "", true), rlm + lri + "$3,321" + pdi);
    EXPECT_EQ(MarketFormat::readingAmount("9.88", "USD", false), "9.88 USD");
}

} // namespace
} // namespace tirak
