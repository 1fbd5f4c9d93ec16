/*
 * Drives the market calculator through typed keys and checks the texts it shows: the grouped
 * amount, the converted result, the units and the notes. A model holds the amount, the direction
 * and whether a result is due, while the rate is handed in each time a result or note is read. The
 * table test covers number formatting and refused rates; the others cover units, language, the
 * gram switch and characters the model does not know.
 */
#include "TirakCore/tools/MarketCalculatorModel.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Text that does not parse is reported by name but does not stop the test; the default Decimal
// stands in so that the remaining checks still run.
Decimal dec(const char* text)
{
    const auto value = Decimal::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Decimal());
}

MarketInstrument instrument(const char* id)
{
    const auto item = MarketInstrument::fromID(id);
    EXPECT_TRUE(item) << id;
    return item.value_or(MarketInstrument::fiat(FiatCurrency::usd));
}

// The number is the toman price of one unit of the instrument: at 58250, 12 dollars give 699,000
// toman.
MarketConversionRate rate(const char* toman, bool stale = false, bool estimate = false)
{
    return MarketConversionRate{dec(toman), stale, estimate};
}

// Keys as typed: digits of any script, ".", "=" calculates, "\b" deletes,
// "s" swaps the direction, "C" clears all.
void press(MarketCalculatorModel& model, const char* keys)
{
    // Splitting into code points gives the model whole characters, so one Persian digit is one key
    // although it takes two bytes in UTF-8. The letters "s" and "C" are caught here and never
    // reach type(). For the rest, type() must return true even if the key changes nothing, as with
    // the second point in "1.2.3".
    for (const char32_t c : QString::fromUtf8(keys).toUcs4()) {
        if (c == U's')
            model.swapDirection();
        else if (c == U'C')
            model.clearAll();
        else
            EXPECT_TRUE(model.type(c)) << "U+" << std::hex << unsigned(c);
    }
}

TEST(MarketCalculatorModel, Conversions)
{
    struct Case {
        const char* name;
        const char* id;
        const char* keys;
        // None stands for a rate that is not available, which must give the same dash as a zero or
        // negative one.
        std::optional<MarketConversionRate> rate;
        const char* input;
        // The dash U+2014 means that no result is shown, either because "=" was not the last step
        // or because the rate cannot be used.
        const char* result;
    };
    // Toward toman the result is multiplied and its size sets the decimals: 3 × 0.4921 = 1.4763
    // shows as 1.48, but 30 × 0.4921 = 14.763 shows as 15. From toman it is divided and the
    // instrument sets them: 100000 / 58250 = 1.7167 shows as 1.72 dollars, while 291250 / 58250
    // shows as a plain 5 without trailing zeros.
    const Case cases[] = {
        {"a new calculator", "USD", "", rate("58250"), "0", "\u2014"},
        {"dollars to toman, grouped, no fraction", "USD", "12=", rate("58250"), "12", "699,000"},
        {"a digit after the result starts a new amount", "USD", "12=3", rate("58250"), "3", "\u2014"},
        {"delete keeps editing the shown amount", "USD", "12=\b", rate("58250"), "1", "\u2014"},
        {"toman to dollars, even", "USD", "s291250=", rate("58250"), "291,250", "5"},
        {"toman to dollars, two digits", "USD", "s100000=", rate("58250"), "100,000", "1.72"},
        {"toman to dinars, three digits", "IQD", "s10=", rate("4.5"), "10", "2.222"},
        {"toman to rials of Oman, three digits", "OMR", "s1000000=", rate("151000"), "1,000,000", "6.623"},
        {"toman to gold, four digits", "GOLD18K", "s1000000=", rate("6543210"), "1,000,000", "0.1528"},
        {"toman to a coin, eight digits", "ETH", "s1000000=", rate("312345678"), "1,000,000", "0.00320158"},
        {"a tiny result keeps five significant digits", "BTC", "s1=", rate("6000000000"), "1", "0.00000000016667"},
        {"toman below 10 keeps two digits", "USDT", "3=", rate("0.4921"), "3", "1.48"},
        {"toman from 10 up keeps none", "USDT", "30=", rate("0.4921"), "30", "15"},
        {"an estimate is marked", "EUR", "2=", rate("61000.5", false, true), "2", "\u2248 122,001"},
        {"the typed point and fraction zeros stay", "USD", "1234.50", rate("58250"), "1,234.50", "\u2014"},
        {"four deletes", "USD", "1234.50\b\b\b\b", rate("58250"), "123", "\u2014"},
        {"a trailing point", "USD", "7.=", rate("58250"), "7.", "407,750"},
        {"a second point is ignored", "USD", "1.2.3", rate("58250"), "1.23", "\u2014"},
        {"eighteen digits at most", "USD", "1234567890123456789", rate("1"), "123,456,789,012,345,678", "\u2014"},
        {"Persian and Arabic-Indic digits", "USD", "\u06F1\u0662\u066B\u06F5=", rate("58250"), "12.5", "728,125"},
        {"no rate", "USD", "12=", std::nullopt, "12", "\u2014"},
        {"a zero rate", "USD", "12=", rate("0"), "12", "\u2014"},
        {"a zero rate from toman", "USD", "s12=", rate("0"), "12", "\u2014"},
        {"a negative rate", "USD", "12=", rate("-5"), "12", "\u2014"},
        {"clear all after a result", "USD", "12=C", rate("58250"), "0", "\u2014"},
        {"swap clears the amount", "USD", "12=s", rate("58250"), "0", "\u2014"},
        {"zero converts to zero", "USD", "0=", rate("58250"), "0", "0"},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps the amount and direction of one from leaking into the
        // next.
        MarketCalculatorModel model(instrument(c.id), false);
        press(model, c.keys);
        EXPECT_EQ(model.groupedInput(), c.input) << c.name;
        EXPECT_EQ(model.result(c.rate), c.result) << c.name;
    }
}

TEST(MarketCalculatorModel, DirectionsAndUnits)
{
    MarketCalculatorModel dollar(instrument("USD"), false);
    EXPECT_FALSE(dollar.offersGoldUnits());
    EXPECT_EQ(dollar.inputUnit(), "USD");
    EXPECT_EQ(dollar.outputUnit(), "toman");
    // The swap exchanges the two unit labels and nothing else about them.
    dollar.swapDirection();
    EXPECT_EQ(dollar.inputUnit(), "toman");
    EXPECT_EQ(dollar.outputUnit(), "USD");

    // The language is fixed at construction, and a coin is counted in pieces instead of by a
    // currency code.
    MarketCalculatorModel persianCoin(instrument("EMAMI"), true);
    EXPECT_EQ(persianCoin.inputUnit(), "عدد");
    EXPECT_EQ(persianCoin.outputUnit(), "تومان");
}

TEST(MarketCalculatorModel, WorldOunceInGrams)
{
    for (const bool fa : {false, true}) {
        MarketCalculatorModel ounce(instrument("XAU"), fa);
        EXPECT_TRUE(ounce.offersGoldUnits());
        EXPECT_EQ(ounce.inputUnit(), fa ? "اونس تروا" : "troy oz");
        press(ounce, "2=");
        // The rate here is the price of one ounce: 2 × 150,000,000.
        EXPECT_EQ(ounce.result(rate("150000000")), "300,000,000");
        // The gram relabels the row and hides the result; the amount stays.
        ounce.setPerGram(true);
        EXPECT_EQ(ounce.inputUnit(), fa ? "گرم" : "g");
        EXPECT_FALSE(ounce.evaluated());
        EXPECT_EQ(ounce.groupedInput(), "2");
        EXPECT_EQ(ounce.result(rate("4822600")), "\u2014");
        // calculate() does what the "=" key does; with the gram rate the kept amount gives 2 ×
        // 4,822,600 = 9,645,200.
        ounce.calculate();
        EXPECT_EQ(ounce.result(rate("4822600")), "9,645,200");
    }
}

TEST(MarketCalculatorModel, Notes)
{
    // A note depends on the rate and the language alone, so it can be read from a const model
    // before anything is typed.
    const MarketCalculatorModel english(instrument("USD"), false);
    EXPECT_EQ(english.note(std::nullopt), "Toman conversion rate unavailable.");
    EXPECT_EQ(english.note(rate("58250", true)), "Using the last available rate");
    EXPECT_EQ(english.note(rate("58250")), std::nullopt);
    const MarketCalculatorModel persian(instrument("USD"), true);
    EXPECT_EQ(persian.note(std::nullopt), "نرخ تبدیل به تومان در دسترس نیست.");
    EXPECT_EQ(persian.note(rate("58250", true)), "با آخرین نرخ موجود");

    // A stale rate still converts.
    MarketCalculatorModel stale(instrument("USD"), true);
    // The stale mark affects the note, not the arithmetic: 2 × 58250 = 116,500.
    press(stale, "2=");
    EXPECT_EQ(stale.result(rate("58250", true)), "116,500");
}

TEST(MarketCalculatorModel, CharactersWithoutMeaning)
{
    MarketCalculatorModel model(instrument("USD"), false);
    // False tells the caller that the key was not consumed. U+00BD, the one-half sign, has a
    // numeric value but is not a digit, so it must be refused too.
    EXPECT_FALSE(model.type(U'q'));
    EXPECT_FALSE(model.type(U'+'));
    EXPECT_FALSE(model.type(U'\u00BD'));
    EXPECT_EQ(model.groupedInput(), "0");
}

} // namespace
} // namespace tirak
