/*
 * Checks calendar days read from ISO text and the step back by one Solar Hijri month.
 */
#include "TirakCore/portfolio/PortfolioDay.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// The number counts days from 1970-01-01, negative before it. Text must have the exact
// four-two-two digit form and name a real day; 0600-01-01 has the form and is refused all the
// same.
TEST(PortfolioDay, ReadsOnlyStrictGregorianDates)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"2025-03-21", 20168},  {"1970-01-01", 0},       {"1970-01-02", 1},       {"1969-12-31", -1},
        {"2024-02-29", 19782},  {"2025-02-29", {}},      {"2025-02-30", {}},      {"2025-3-21", {}},
        {"25-03-21", {}},       {"2025/03/21", {}},      {"2025--03-21", {}},     {"2025-03-21-", {}},
        {"2025-03-2a", {}},     {"2025-+3-21", {}},      {" 2025-03-21", {}},     {"", {}},
        {"2025-13-01", {}},     {"2025-00-10", {}},      {"0600-01-01", {}},
    };
    for (const auto& c : cases) {
        const auto day = PortfolioDay::fromISO(c.text);
        EXPECT_EQ(day ? std::optional(day->number) : std::nullopt, c.number) << c.text;
    }
}

// A fixed number of days would not do: the first row goes back 29 days, the others 31. A day the
// earlier month lacks becomes that month's last day.
TEST(PortfolioDay, MonthAgoFollowsTheSolarHijriMonths)
{
    const struct {
        const char* day;
        const char* monthAgo;
    } cases[] = {
        {"2026-03-21", "2026-02-20"}, // 1 Farvardin 1405 → 1 Esfand 1404
        {"2025-10-07", "2025-09-06"}, // 15 Mehr 1404 → 15 Shahrivar 1404
        {"2026-04-20", "2026-03-20"}, // 31 Farvardin 1405 → 29 Esfand 1404, the shorter month's last day
        {"2025-10-22", "2025-09-21"}, // 30 Mehr 1404 → 30 Shahrivar 1404
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortfolioDay::fromISO(c.day)->monthAgo(), PortfolioDay::fromISO(c.monthAgo)) << c.day;
}

} // namespace
} // namespace tirak
