/*
 * Checks the dial that draws a portfolio's shares as a ring: which wedges appear, how arcs are
 * spaced, how shares are written and coloured, and what clicks and steps select. Most tests start
 * from the shared five-holding allocation, turn it into wedges and pass those to the function
 * under test. Wedges and stepping take different inputs: drawing, clicking and describing work on
 * the folded wedges, while stepping walks the unfolded holdings. Expected values are fixed
 * literals, so a change to a threshold or a text must be made here too.
 */
#include "TirakCore/portfolio/PortfolioAllocationDial.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace PortfolioAllocationDial;
using portfoliotest::item;
using testing::dec;

// Keeps the order given and does not check that the fractions add up to 1; each test has to supply
// shares that make sense.
std::vector<PortfolioAllocation> allocation(std::initializer_list<std::pair<const char*, const char*>> shares)
{
    std::vector<PortfolioAllocation> result;
    for (const auto& [id, fraction] : shares) result.push_back({item(id), dec(fraction)});
    return result;
}

// Sorted by share and adding up to 1. The last two, 0.15 and 0.1, fold into the 25% rest when
// nothing is chosen.
const auto five = allocation({{"USD", "0.4"}, {"BTC", "0.2"}, {"EUR", "0.15"}, {"ETH", "0.15"}, {"XAU", "0.1"}});

// Puts a space after every wedge, the last included, which is why the expected strings end in a
// space.
std::string describe(const std::vector<Wedge>& wedges)
{
    std::string text;
    for (const Wedge& wedge : wedges)
        text += (wedge.id.isRemainder() ? std::string("rest") : wedge.id.item->id()) + "=" + percent(wedge.fraction) + " ";
    return text;
}

// Four holdings fit as they are; a fifth forces the tail into a remainder. Choosing XAU gives it
// the third place, so EUR moves into the rest beside ETH: 0.15 + 0.15 = 30%. Choices that already
// have a wedge, or that are not held, leave the result alone.
TEST(PortfolioAllocationDial, KeepsAtMostFourWedges)
{
    const struct {
        const char* name;
        std::vector<PortfolioAllocation> allocation;
        std::optional<Key> choice;
        std::string expected;
    } cases[] = {
        {"one", allocation({{"BTC", "1"}}), std::nullopt, "BTC=100% "},
        {"four stay apart", allocation({{"USD", "0.4"}, {"BTC", "0.3"}, {"EUR", "0.2"}, {"ETH", "0.1"}}),
         std::nullopt, "USD=40% BTC=30% EUR=20% ETH=10% "},
        {"five: three and the rest", five, std::nullopt, "USD=40% BTC=20% EUR=15% rest=25% "},
        {"the chosen fifth replaces the third", five, Key::asset(item("XAU")), "USD=40% BTC=20% XAU=10% rest=30% "},
        {"choosing the first changes nothing", five, Key::asset(item("USD")), "USD=40% BTC=20% EUR=15% rest=25% "},
        {"choosing the rest changes nothing", five, Key::remainder(), "USD=40% BTC=20% EUR=15% rest=25% "},
        {"a choice not held changes nothing", five, Key::asset(item("GBP")), "USD=40% BTC=20% EUR=15% rest=25% "},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(wedges(c.allocation, c.choice)), c.expected) << c.name;
}

// Each arc is shortened at both ends by 12% of its span, but by no more than 0.004 turn. A lone
// full wedge is not shortened, so the ring closes.
TEST(PortfolioAllocationDial, LeavesGapsBetweenArcs)
{
    const auto one = arcs(wedges(allocation({{"BTC", "1"}}), std::nullopt));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].start, 0);
    EXPECT_DOUBLE_EQ(one[0].end, 1);

    // 12% of 0.99 is 0.1188, well over the cap, so 0.004 applies; 12% of 0.01 is 0.0012, under the
    // cap, so the small arc stays visible.
    const auto two = arcs(wedges(allocation({{"USD", "0.99"}, {"BTC", "0.01"}}), std::nullopt));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0].start, 0.004); // capped at 0.004 turn
    EXPECT_DOUBLE_EQ(two[0].end, 0.986);
    EXPECT_NEAR(two[1].start, 0.99 + 0.0012, 1e-12); // 12 % of a small span
    EXPECT_NEAR(two[1].end, 1 - 0.0012, 1e-12);
}

// The limits are tested before rounding. 0.0005 is 0.05%, which would round up to 0.1%, yet it is
// written as below 0.1%; 0.9995 is 99.95%, which would round to 100%, yet only a full share may
// say 100%.
TEST(PortfolioAllocationDial, WritesSharesHalfUp)
{
    const struct {
        const char* fraction;
        const char* expected;
    } cases[] = {
        {"0.25", "25%"},     {"0.253", "25.3%"},  {"0", "0%"},          {"1", "100%"},
        {"0.123", "12.3%"},  {"0.0005", "<0.1%"}, {"0.9995", ">99.9%"}, {"0.001", "0.1%"},
        {"0.999", "99.9%"},  {"0.1235", "12.4%"}, {"0.1225", "12.3%"}, // halves go up, never to even
        {"0.00049", "<0.1%"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent(dec(c.fraction)), c.expected) << c.fraction;
}

TEST(PortfolioAllocationDial, ColoursHoldings)
{
    EXPECT_EQ(fixedColor(item("USD")), TirakPalette::Allocation::usd);
    EXPECT_EQ(fixedColor(item("XAU")), TirakPalette::Allocation::ounce);
    EXPECT_EQ(fixedColor(item("USDT")), TirakPalette::Allocation::usdt);
    EXPECT_FALSE(fixedColor(item("GBP")));
    EXPECT_FALSE(fixedColor(item("EMAMI")));
    // These steps fit multiplying by 31, adding the next character code and keeping the remainder
    // by 360: 71 * 31 + 66 = 2267 leaves 107, and 107 * 31 + 80 = 3397 leaves 157.
    EXPECT_EQ(hue(item("GBP")), 157); // 71, then 107, then 157
}

TEST(PortfolioAllocationDial, ChoosesTheWedgeUnderAClick)
{
    const auto shown = wedges(five, std::nullopt);
    // The centre is at 68, 68 and the clearing radius is 0.31 * 136 = 42.16, so 42.15 and 42.17
    // lie on either side of it.
    constexpr double side = 136;
    const struct {
        const char* name;
        double x, y;
        std::optional<Key> expected;
    } cases[] = {
        {"centre clears", 68, 68, std::nullopt},
        {"just inside 0.31 of the side clears", 68 + 42.15, 68, std::nullopt},
        {"just outside selects by angle", 68, 68 + 42.17, Key::asset(item("BTC"))}, // six o'clock: 0.5 turn
        {"three o'clock", 130, 68, Key::asset(item("USD"))},                       // 0.25 turn
        {"just right of twelve", 68.5, 0, Key::asset(item("USD"))},
        {"just left of twelve is the last wedge", 67.9999, 0, Key::remainder()},
        {"far outside the ring still counts", 68, -400, Key::asset(item("USD"))},
    };
    for (const auto& c : cases) {
        // No angle comes back for a point in the cleared centre, and that must end as no selection
        // rather than as a lookup at zero.
        const auto turns = turnsAt(c.x, c.y, side);
        EXPECT_EQ(turns ? keyAt(*turns, shown) : std::nullopt, c.expected) << c.name;
    }
    // Rounding at the end of the ring: no running total exceeds t.
    EXPECT_EQ(keyAt(0.99999995, wedges(allocation({{"USD", "0.3333333"}, {"BTC", "0.3333333"}, {"ETH", "0.3333333"}}),
                                      std::nullopt)),
              Key::asset(item("ETH")));
    EXPECT_FALSE(keyAt(0.5, {}));
}

// After EUR comes ETH although ETH is hidden in the rest. The remainder is no holding, so a step
// forward from it starts at the first one. The ends differ: forward stops at the last holding,
// backward from the first clears the choice.
TEST(PortfolioAllocationDial, StepsThroughEveryHolding)
{
    const struct {
        const char* name;
        std::optional<Key> choice;
        int direction;
        std::optional<Key> expected;
    } cases[] = {
        {"first step selects the first", std::nullopt, 1, Key::asset(item("USD"))},
        {"from the rest to the first", Key::remainder(), 1, Key::asset(item("USD"))},
        {"walks holdings, not wedges", Key::asset(item("EUR")), 1, Key::asset(item("ETH"))},
        {"stays at the last", Key::asset(item("XAU")), 1, Key::asset(item("XAU"))},
        {"back from the first to all", Key::asset(item("USD")), -1, std::nullopt},
        {"back without a choice", std::nullopt, -1, std::nullopt},
        {"back one", Key::asset(item("XAU")), -1, Key::asset(item("ETH"))},
    };
    for (const auto& c : cases) EXPECT_EQ(stepped(five, c.choice, c.direction), c.expected) << c.name;
}

// The wedges are built without a choice, so XAU has none of its own and its description falls back
// to the whole portfolio.
TEST(PortfolioAllocationDial, TellsTheCentreAndTheSelectionInBothLanguages)
{
    const auto shown = wedges(five, std::nullopt);
    const struct {
        std::optional<Key> choice;
        bool fa;
        std::string expected;
    } descriptions[] = {
        {std::nullopt, false, "All holdings"},
        {std::nullopt, true, "کل سبد"},
        {Key::asset(item("BTC")), false, "Bitcoin 20%"},
        {Key::remainder(), false, "Other assets 25%"},
        {Key::remainder(), true, "سایر دارایی\u200cها 25%"},
        {Key::asset(item("XAU")), false, "All holdings"}, // inside the rest, no wedge of its own
    };
    for (const auto& c : descriptions) EXPECT_EQ(selectionDescription(shown, c.choice, c.fa), c.expected);

    // Persian counts use Persian digits and one noun for any count; English needs the singular for
    // 1 and the plural for 0 and 12.
    const struct {
        std::size_t count;
        bool fa;
        const char* number;
        const char* unit;
    } centres[] = {
        {1, false, "1", "asset"},   {1, true, "۱", "دارایی"},   {12, false, "12", "assets"},
        {12, true, "۱۲", "دارایی"}, {0, false, "0", "assets"},
    };
    for (const auto& c : centres) {
        EXPECT_EQ(countText(c.count, c.fa), c.number);
        EXPECT_EQ(countUnit(c.count, c.fa), c.unit);
    }
    EXPECT_EQ(menuText(five[1], false), "Bitcoin  \u00b7  \u206620%\u2069");
    EXPECT_EQ(title(true), "ترکیب دارایی\u200cها");
    EXPECT_EQ(waitingNote(true), "در انتظار قیمت دارایی\u200cها");
    EXPECT_EQ(legendHint(true), "انتخاب دارایی برای نمایش سهم آن");
}

} // namespace
} // namespace tirak
