/*
 * Checks which credits are listed for market data, in what order, and which of them carry a link
 * built from the configured site addresses. Each test replaces the process-wide configuration and
 * then calls the static functions of MarketDataCredit, which read it at the time of the call. The
 * fixture puts the earlier configuration back, so tests do not affect one another. The last test
 * looks at the HTML assembled from the same lists.
 */
#include "TirakCore/tools/MarketDataCredit.h"

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tirak {
namespace {

class MarketDataCreditTest : public ::testing::Test {
protected:
    void SetUp() override { saved = Configuration::current(); }
    // GoogleTest runs this even after a failed ASSERT, so the shared configuration is restored in
    // that case as well.
    void TearDown() override { Configuration::setCurrentForTesting(saved); }

    // Takes the inside of the "services" object without its braces; an empty string therefore
    // configures no service at all.
    static void configure(const std::string& services)
    {
        Configuration::setCurrentForTesting(Configuration::fromText(R"({"services": {)" + services + "}}"));
    }

    Configuration saved = Configuration::fromText("{}");
};

std::vector<std::string> ids(const std::vector<MarketDataCredit>& credits)
{
    std::vector<std::string> result;
    for (const MarketDataCredit& credit : credits) result.push_back(credit.id);
    return result;
}

TEST_F(MarketDataCreditTest, ProvidersInOrderWithLinksFromConfiguration)
{
    // The "json" delimiter is needed because the last value contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    configure(R"json("nerkhAraSite": "https://rates.example", "cnbcSite": "https://www.cnbc.example/",
                 "nasdaqSite": "https://nasdaq.example", "nobitexSite": "ftp://nobitex.example",
                 "wallexSite": "javascript:alert(1)")json");
    const auto english = MarketDataCredit::providers(false);
    const auto persian = MarketDataCredit::providers(true);
    // One list serves both languages, since IDs and order must not depend on the language.
    const std::vector<std::string> expected = {"nerkhAra", "nerkhsanj", "tsetmc", "tseData", "cnbc", "nasdaq",
                                               "runama", "goldAPI", "xaus", "nobitex", "wallex", "tabdeal"};
    EXPECT_EQ(ids(english), expected);
    EXPECT_EQ(ids(persian), expected);

    EXPECT_EQ(english[0].title, "NerkhAra");
    EXPECT_EQ(persian[0].title, "نرخ\u200cآرا");
    // The English page has an extra "/en" in its path, the Persian one does not.
    EXPECT_EQ(english[0].url, "https://rates.example/en/data/");
    EXPECT_EQ(persian[0].url, "https://rates.example/data/");
    // The configured site ends in a slash here and the one for nasdaq does not; neither may lead
    // to a doubled or missing slash.
    EXPECT_EQ(english[4].url, "https://www.cnbc.example/markets/");
    EXPECT_EQ(english[5].url, "https://nasdaq.example/market-activity");
    EXPECT_EQ(english[2].title, "Tehran Securities Exchange Technology Management");
    EXPECT_EQ(persian[11].title, "تبدیل");
    // Unset sites and addresses that are no web pages give a title without a link.
    EXPECT_EQ(english[1].url, std::nullopt);
    // Index 9 is configured with an ftp address and index 10 with a script address, whereas index
    // 1 above is not configured.
    EXPECT_EQ(english[9].url, std::nullopt);
    EXPECT_EQ(english[10].url, std::nullopt);
}

TEST_F(MarketDataCreditTest, RatePagesFollowTheCatalogue)
{
    configure(R"("nerkhAraSite": "https://rates.example")");
    const auto english = MarketDataCredit::rates(false);
    const auto persian = MarketDataCredit::rates(true);
    // Must be fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(ids(english), ids(persian));

    // Catalogue order: currencies first; listings without a page are absent.
    EXPECT_EQ(english.front().id, "USD");
    EXPECT_EQ(english.front().title, "US dollar");
    EXPECT_EQ(english.front().url, "https://rates.example/en/dollar/");
    EXPECT_EQ(persian.front().url, "https://rates.example/dollar/");
    for (const MarketDataCredit& credit : english) EXPECT_NE(credit.id, "IR-TEDPIX");

    // Found by ID, so that new catalogue entries before it do not break the test.
    const auto half = std::find_if(persian.begin(), persian.end(), [](const auto& c) { return c.id == "HALFCOIN"; });
    ASSERT_NE(half, persian.end());
    EXPECT_EQ(half->title, "نیم\u200cسکه");

    // Switching the configuration within the test shows that the list is not kept from the earlier
    // calls.
    configure("");
    EXPECT_TRUE(MarketDataCredit::rates(false).empty());
    // No rate page, no heading for them.
    EXPECT_EQ(MarketDataCredit::richText(false).find("NerkhAra rate pages"), std::string::npos);
}

TEST_F(MarketDataCreditTest, RichTextEscapesTitlesAndLinks)
{
    // The raw string passes the backslashes on to the JSON parser, so the configured address
    // really contains quotes around the 2.
    configure(R"json("nerkhAraSite": "https://rates.example/?a=1&b=\"2\"", "cnbcSite": "https://cnbc.example",
                 "nasdaqSite": "https://nasdaq.example/?x=1&y=2")json");
    const std::string html = MarketDataCredit::richText(false);
    EXPECT_NE(html.find("<b>Market data credits</b>"), std::string::npos);
    // The rate site's address is refused (its quote), so its pages have no heading either.
    EXPECT_EQ(html.find("NerkhAra rate pages"), std::string::npos);
    // The site has no trailing slash, yet the link has exactly one before "markets".
    EXPECT_NE(html.find(R"(<a href="https://cnbc.example/markets/">CNBC</a>)"), std::string::npos);
    // A quote in the configured address can never close the attribute; an ampersand is escaped.
    EXPECT_EQ(html.find("b=\"2"), std::string::npos);
    EXPECT_NE(html.find("x=1&amp;y=2"), std::string::npos);
    // A provider without a link stands as plain text.
    EXPECT_NE(html.find("<br>Nerkhsanj<br>"), std::string::npos);

    const std::string persian = MarketDataCredit::richText(true);
    EXPECT_NE(persian.find("منابع قیمت\u200cها"), std::string::npos);
}

} // namespace
} // namespace tirak
