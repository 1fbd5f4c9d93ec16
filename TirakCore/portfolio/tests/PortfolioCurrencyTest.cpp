/*
 * Pins the text of portfolio amounts in dollars and toman, in English and Persian, and the switch
 * between the two currencies. Each row goes through one formatting call, so sign, rounding,
 * smallest unit and language are checked together.
 */
#include "TirakCore/portfolio/PortfolioCurrency.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::dec;

// An amount below the smallest unit is never rounded up to it: 0.005 stays "< $0.01" and half a
// toman stays "< 1". Above that halves go up, so 0.015 gives 0.02 and 1.5 toman gives 2.
TEST(PortfolioCurrency, WritesAmounts)
{
    constexpr auto usd = PortfolioCurrency::usd;
    constexpr auto toman = PortfolioCurrency::toman;
    const struct {
        PortfolioCurrency currency;
        const char* amount;
        bool fa;
        // Asks for a plus on positive amounts. Negative ones carry U+2212, not a hyphen, with or
        // without it, and zero carries no sign. The underscore avoids the C++ keyword.
        bool signed_;
        std::string expected;
    } cases[] = {
        {usd, "0", false, true, "$0"},
        {usd, "12.5", false, false, "$12.5"},
        {usd, "12.50", true, false, "$12.5"}, // Persian keeps Latin digits and "$"
        {usd, "99.996", false, false, "$100"}, // two digits chosen before rounding
        {usd, "99.994", false, false, "$99.99"},
        {usd, "512.4", false, false, "$512"},
        {usd, "512.5", false, false, "$513"}, // halves go up
        {usd, "512.4", false, true, "+$512"},
        {usd, "-512.4", false, false, "\u2212$512"},
        {usd, "-512.4", false, true, "\u2212$512"},
        {usd, "1234567.8", false, false, "$1,234,568"},
        {usd, "0.004", false, false, "< $0.01"},
        {usd, "0.004", false, true, "+< $0.01"},
        {usd, "-0.004", false, false, "\u2212< $0.01"},
        {usd, "0.005", false, false, "< $0.01"}, // still below the smallest unit
        {usd, "0.015", false, false, "$0.02"},
        {toman, "850", false, false, "850 toman"},
        {toman, "850", true, false, "850 تومان"},
        {toman, "0.4", false, false, "< 1 toman"},
        {toman, "0.5", true, false, "< 1 تومان"},
        {toman, "1.5", false, false, "2 toman"},
        {toman, "12345678.5", false, true, "+12,345,679 toman"},
        {toman, "-2500000", true, true, "\u22122,500,000 تومان"},
        {toman, "0", true, true, "0 تومان"},
    };
    // The failure message names every input because the same amount appears in several rows.
    for (const auto& c : cases)
        EXPECT_EQ(portfolioAmount(c.currency, dec(c.amount), c.fa, c.signed_), c.expected)
            << c.amount << (c.currency == usd ? " usd" : " toman") << (c.fa ? " fa" : " en")
            << (c.signed_ ? " signed" : "");
}

TEST(PortfolioCurrency, SwitchesToTheOtherCurrency)
{
    EXPECT_EQ(otherCurrency(PortfolioCurrency::usd), PortfolioCurrency::toman);
    EXPECT_EQ(otherCurrency(PortfolioCurrency::toman), PortfolioCurrency::usd);
}

} // namespace
} // namespace tirak
