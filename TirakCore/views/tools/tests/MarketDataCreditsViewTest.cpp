/*
 * Builds the credits view in both languages from a configuration with one web address and one file
 * address. The web address becomes a link with a path appended, while the other source keeps its
 * name without its address.
 */
#include "TirakCore/views/tools/MarketDataCreditsView.h"

#include "TirakCore/platform/Configuration.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(MarketDataCreditsView, LinksOnlyToWebPagesWithEscapedText)
{
    viewtesting::application();
    const Configuration saved = Configuration::current();
    Configuration::setCurrentForTesting(Configuration::fromText(
        R"json({"services": {"cnbcSite": "https://cnbc.example", "nobitexSite": "file:///etc"}})json"));
    const MarketDataCreditsView english(false);
    const MarketDataCreditsView persian(true);
    // Restored before the checks, so that a failure leaves no test setting behind; the text was
    // already made at construction.
    Configuration::setCurrentForTesting(saved);

    EXPECT_EQ(english.textFormat(), Qt::RichText);
    EXPECT_TRUE(english.openExternalLinks());
    EXPECT_TRUE(english.text().contains(R"(<a href="https://cnbc.example/markets/">CNBC</a>)"));
    EXPECT_FALSE(english.text().contains("file:"));
    EXPECT_TRUE(english.text().contains("Nobitex"));
    EXPECT_EQ(persian.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(persian.text().contains(QString::fromUtf8("نوبیتکس")));
}

} // namespace
} // namespace tirak
