#include "TirakCore/rates/MarketTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tirak {
namespace {

TEST(MarketISO8601Date, ReadsInternetDateTimes)
{
    struct Case {
        const char* text;
        std::optional<double> secondsSince2001;
    };
    const Case cases[] = {
        {"2026-01-10T12:00:00Z", 789739200},
        {"2026-01-10T12:00:00.5Z", 789739200.5},
        {"2026-01-10T12:00:00.250Z", 789739200.25},
        {"2026-01-10T12:00:00.250000099999999999999999Z", 789739200.25}, // beyond microseconds dropped
        {"2026-01-10T12:00:00+0330", 789739200 - 12600},
        {"2026-01-10T12:00:00+03:30", 789739200 - 12600},
        {"2026-01-10T12:00:00-05:00", 789739200 + 18000},
        {"2026-01-10 12:00:00", std::nullopt},       // a space and no zone
        {"2026-01-10T12:00:00", std::nullopt},       // no zone
        {"2026-01-10T12:00:00.Z", std::nullopt},     // a point without digits
        {"2026-01-10", std::nullopt},
        {"2026-02-30T12:00:00Z", std::nullopt},      // no such day
        {"2026-01-10T24:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"2026-01-10T12:00:00+03:30Z", std::nullopt},
        {"2026-01-10T12:00:00+24:00", std::nullopt},
        {"2026-01-10T12:00:00.5", std::nullopt},
        {"2026-1-10T12:00:00Z", std::nullopt},
        {"+2026-01-10T12:00:00Z", std::nullopt},
        {"2026-01-10T12:00:00ZZ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto date = marketISO8601Date(c.text);
        if (!c.secondsSince2001) {
            EXPECT_EQ(date, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(*date, dateFromSecondsSinceReferenceDate(*c.secondsSince2001)) << c.text;
    }
}

TEST(MarketISO8601Date, HostileTextsCostLittle)
{
    // A fraction of 30,000 digits once took one level of recursion per digit.
    const std::string longFraction = "2026-01-10T11:59:10." + std::string(30'000, '7') + "Z";
    EXPECT_EQ(marketISO8601Date(longFraction), std::nullopt);
    EXPECT_EQ(marketISO8601Date(std::string(1'000'000, '9')), std::nullopt);
    // The longest real form still reads.
    EXPECT_TRUE(marketISO8601Date("2026-01-10T11:59:10.123456789+03:30"));
}

TEST(MarketQuoteTime, ShowsTehranWallClockInEachCalendar)
{
    // 21:00 UTC is 00:30 of the next day in Tehran.
    const Date lateEvening = dateFromSecondsSinceReferenceDate(789739200 + 9 * 3600);
    EXPECT_EQ(marketQuoteTime(lateEvening, false, false), "Jan 11, 2026");
    EXPECT_EQ(marketQuoteTime(lateEvening, true, false), "Jan 11, 2026, 12:30\u202fAM");
    // 21 Dey 1404 in the Solar Hijri calendar, with Persian digits.
    EXPECT_EQ(marketQuoteTime(lateEvening, false, true), "۲۱ دی ۱۴۰۴");
    EXPECT_EQ(marketQuoteTime(lateEvening, true, true), "۲۱ دی ۱۴۰۴، ۰:۳۰");
}

} // namespace
} // namespace tirak
