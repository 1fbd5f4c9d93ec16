/*
 * Pins the alert threshold to one, two and five, whether it is built from a raw integer or read
 * from and written to a bare JSON number.
 */
#include "TirakCore/market/MarketAlertThreshold.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(MarketAlertThreshold, OnlyOneTwoAndFive)
{
    EXPECT_EQ(MarketAlertThreshold::fromRawValue(2), MarketAlertThreshold::two);
    // The gaps 3 and 4 are refused instead of being moved to the nearest case.
    for (const std::int64_t other : {0, 3, 4, -1, -2, 6, 10}) EXPECT_EQ(MarketAlertThreshold::fromRawValue(other), std::nullopt) << other;
    ASSERT_EQ(MarketAlertThreshold::allCases().size(), 3u);
    EXPECT_EQ(MarketAlertThreshold::allCases()[0], MarketAlertThreshold::one);
    EXPECT_EQ(MarketAlertThreshold::allCases()[2], MarketAlertThreshold::five);
}

TEST(MarketAlertThreshold, CodedAsItsNumber)
{
    EXPECT_EQ(dumpJson(MarketAlertThreshold(MarketAlertThreshold::five).toJson()), "5");
    EXPECT_EQ(MarketAlertThreshold::fromJson(*parseJson("1")), MarketAlertThreshold::one);
    EXPECT_EQ(MarketAlertThreshold::fromJson(*parseJson("3")), std::nullopt);
    // A quoted number is refused although its text names a valid case, and 2.5 is not cut to 2.
    EXPECT_EQ(MarketAlertThreshold::fromJson(*parseJson("\"2\"")), std::nullopt);
    EXPECT_EQ(MarketAlertThreshold::fromJson(*parseJson("2.5")), std::nullopt);
}

} // namespace
} // namespace tirak
