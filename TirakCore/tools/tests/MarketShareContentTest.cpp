/*
 * Checks the caption text made from an instrument and its displayed price, and the cases in which
 * there is nothing to share. MarketShareContent::make() combines the quote's ready-made strings
 * with names and labels in the chosen language, and text() joins them into lines ending with the
 * configured website. The fixture sets that website globally before each test and restores the old
 * configuration afterwards. Persian captions are compared together with their invisible direction
 * marks, so a missing mark fails a test although the text looks the same.
 */
#include "TirakCore/tools/MarketShareContent.h"

#include "TirakCore/platform/Configuration.h"
#include "TirakCore/rates/MarketTime.h"

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

// Invisible Unicode direction controls: the right-to-left mark, the start of a left-to-right
// isolate, the start of an isolate that takes its direction from its first strong letter, and the
// end of either isolate.
constexpr const char* rlm = "\u200F";
constexpr const char* lri = "\u2066";
constexpr const char* fsi = "\u2068";
constexpr const char* pdi = "\u2069";

// A mark at both ends keeps a Persian line right-to-left even where it begins or ends with a
// number or punctuation.
std::string wrapped(const std::string& line) { return rlm + line + rlm; }

class MarketShareContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = Configuration::current();
        Configuration::setCurrentForTesting(
            Configuration::fromText(R"({"services": {"website": "https://lomarin.example/app"}})"));
    }
    void TearDown() override { Configuration::setCurrentForTesting(saved); }

    // Gives a quote that can be shared as it stands: a price, a fixed moment and a known time of
    // day. Tests then change only the fields they are about.
    static MarketPriceDisplay quote(std::string primary)
    {
        MarketPriceDisplay display;
        display.primary = std::move(primary);
        display.asOf = dateFromSecondsSince1970(1'767'000'000);
        display.hasQuoteTime = true;
        return display;
    }

    // The ID and group stay the same, since the captions differ only by symbol, names and unit.
    static MarketInstrument listing(std::string symbol, std::string fa, std::string en,
                                    ListedUnit unit = ListedUnit::tomanPerShare)
    {
        return MarketInstrument::listed(
            {"IR-TEST", std::move(symbol), std::move(fa), std::move(en), ListedGroup::iranStock, unit});
    }

    Configuration saved = Configuration::fromText("{}");
};

TEST_F(MarketShareContentTest, Captions)
{
    const Date asOf = dateFromSecondsSince1970(1'767'000'000);
    // The expected time comes from the same function the program uses, so these tests check where
    // the time stands in the caption, not how it is formatted.
    const std::string englishTime = marketQuoteTime(asOf, true, false) + " · Tehran";
    const std::string persianTime = marketQuoteTime(asOf, true, true) + " · تهران";

    MarketPriceDisplay dollar = quote("58,250 toman");
    dollar.change = "↑ 1.2%";
    MarketPriceDisplay dollarFa = quote("58,250 تومان");
    dollarFa.change = "↑ 1.2%";

    MarketPriceDisplay coin = quote("$64,251");
    coin.secondary = "≈ 3.74 billion toman";
    // Only the conversion is old here, so the caption says so about the conversion; isStale on the
    // Persian coin below yields the general notice for the price instead.
    coin.secondaryIsStale = true;
    coin.primaryNote = "Tether rate 58,300 toman";

    MarketPriceDisplay coinFa = quote("$64,251");
    coinFa.secondary = "≈ 3.74 میلیارد تومان";
    coinFa.isStale = true;

    // This secondary line is not an equivalent in toman, so both the line and its stale notice
    // must be absent from the caption.
    MarketPriceDisplay notConversion = quote("$2,650.1");
    notConversion.secondary = "Spot price";
    notConversion.secondaryIsStale = true;

    // The note repeats the unit already given in the title's parentheses and is expected to be
    // left out, unlike the Tether rate of the coin above.
    MarketPriceDisplay listed = quote("12,340 تومان");
    listed.primaryNote = "Toman per share";

    MarketPriceDisplay dateOnly = quote("1,234 pts");
    // Without a time of day the caption shows the date alone and drops the "Tehran" suffix.
    dateOnly.hasQuoteTime = false;

    struct Case {
        const char* name;
        MarketInstrument item;
        MarketPriceDisplay quote;
        bool persian;
        std::string text;
    };
    // The lines follow a fixed order: title, price, change, equivalent, notes, time, app name,
    // website; those without content leave no blank line. In Persian the number sits in an isolate
    // with its unit word outside, as in 58,250 followed by "تومان", while a price with a leading
    // dollar sign is isolated whole. The website line has no marks, so the address can be copied
    // unaltered.
    const Case cases[] = {
        {"the dollar in English", MarketInstrument::fiat(FiatCurrency::usd), dollar, false,
         "US dollar (USD)\nPrice 58,250 toman\nChange ↑ 1.2%\n" + englishTime + "\nLomarin!\nhttps://lomarin.example/app"},
        {"the dollar in Persian", MarketInstrument::fiat(FiatCurrency::usd), dollarFa, true,
         wrapped(std::string(FiatCurrency(FiatCurrency::usd).name(true)) + " (" + fsi + "USD" + pdi + ")") + "\n"
             + wrapped(std::string("قیمت ") + lri + "58,250" + pdi + " تومان") + "\n" + wrapped("تغییر ↑ 1.2%") + "\n"
             + wrapped(persianTime) + "\n" + wrapped("لومارین!") + "\nhttps://lomarin.example/app"},
        {"a coin with a stale conversion", MarketInstrument::crypto(CryptoAsset::btc), coin, false,
         "Bitcoin (BTC)\nPrice $64,251\nEquivalent ≈ 3.74 billion toman\nTether rate 58,300 toman\n"
         "Conversion uses last recorded rate\n"
             + englishTime + "\nLomarin!\nhttps://lomarin.example/app"},
        {"a stale coin in Persian", MarketInstrument::crypto(CryptoAsset::btc), coinFa, true,
         wrapped(std::string(CryptoAsset(CryptoAsset::btc).name(true)) + " (" + fsi + "BTC" + pdi + ")") + "\n"
             + wrapped(std::string("قیمت ") + lri + "$64,251" + pdi) + "\n"
             + wrapped(std::string("معادل ") + lri + "≈ 3.74" + pdi + " میلیارد تومان") + "\n"
             + wrapped("آخرین نرخ ثبت\u200cشده") + "\n" + wrapped(persianTime) + "\n" + wrapped("لومارین!")
             + "\nhttps://lomarin.example/app"},
        {"a secondary line that is no conversion", MarketInstrument::metal(MetalAsset::worldOunce), notConversion,
         false,
         "World gold ounce (XAU, per troy ounce)\nPrice $2,650.1\n" + englishTime + "\nLomarin!\nhttps://lomarin.example/app"},
        {"gold coins per coin", MarketInstrument::metal(MetalAsset::halfCoin), quote("48.5M toman"), false,
         "Half gold coin (Per coin)\nPrice 48.5M toman\n" + englishTime + "\nLomarin!\nhttps://lomarin.example/app"},
        {"a listing whose Persian name is its symbol", listing("فولاد", "فولاد", "Mobarakeh Steel"), listed, true,
         wrapped(std::string("فولاد (") + fsi + std::string(ListedUnit(ListedUnit::tomanPerShare).label(true)) + pdi + ")") + "\n"
             + wrapped(std::string("قیمت ") + lri + "12,340" + pdi + " تومان") + "\n" + wrapped(persianTime) + "\n"
             + wrapped("لومارین!") + "\nhttps://lomarin.example/app"},
        {"an index quoted by date only", listing("TEDPIX", "شاخص کل", "Total index", ListedUnit::points), dateOnly, false,
         "Total index (TEDPIX, points)\nPrice 1,234 pts\n" + marketQuoteTime(asOf, false, false)
             + "\nLomarin!\nhttps://lomarin.example/app"},
    };
    for (const Case& c : cases) {
        const auto content = MarketShareContent::make(c.item, c.quote, c.persian);
        // Fatal because the next line dereferences the content; cases after a failing one are then
        // not run.
        ASSERT_TRUE(content) << c.name;
        EXPECT_EQ(content->text(), c.text) << c.name;
    }
}

TEST_F(MarketShareContentTest, NothingToShare)
{
    MarketPriceDisplay undated = quote("58,250 toman");
    // The price is valid, so the missing date alone must cause the refusal.
    undated.asOf.reset();
    EXPECT_FALSE(MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), undated, false));

    MarketPriceDisplay missing = MarketPriceDisplay::unavailable();
    // The date is filled in so that the refusal can only come from the unavailable price.
    missing.asOf = dateFromSecondsSince1970(1'767'000'000);
    EXPECT_FALSE(MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), missing, false));
}

TEST_F(MarketShareContentTest, WebsiteMustBeAWebAddress)
{
    EXPECT_EQ(MarketShareContent::websiteHost(), "lomarin.example");
    // The addresses are empty, of a wrong scheme, or lacking a scheme; the last one would read as
    // a relative URL.
    for (const char* address : {"", "javascript:alert(1)", "file:///etc/passwd", "lomarin.example"}) {
        Configuration::setCurrentForTesting(Configuration::fromText(
            std::string(R"({"services": {"website": ")") + address + R"("}})"));
        EXPECT_EQ(MarketShareContent::website(), std::nullopt) << address;
        const auto content = MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), quote("1 toman"), false);
        ASSERT_TRUE(content);
        // A refused website does not prevent sharing: the caption just ends at the app name, with
        // no line break after it.
        EXPECT_TRUE(content->text().ends_with("Lomarin!")) << address;
    }
}

TEST_F(MarketShareContentTest, Formats)
{
    EXPECT_EQ(shareCanvas(MarketShareFormat::square).height, 360);
    EXPECT_EQ(shareCanvas(MarketShareFormat::story).height, 640);
    // 0.5625 is 360 / 640, the 9:16 upright shape, so the ratio is width over height.
    EXPECT_DOUBLE_EQ(aspectRatio(MarketShareFormat::story), 0.5625);
}

} // namespace
} // namespace tirak
