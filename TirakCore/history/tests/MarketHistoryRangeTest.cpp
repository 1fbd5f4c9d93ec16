/*
 * Fixes the text form of the chart ranges and the window of dates each range admits before an end
 * date. The text table is checked in both directions, with near misses that must not parse. The
 * window cases go through includes(date, end) and sit right at the edges, often a second apart, so
 * a small shift of a boundary fails under the name of its case. The day range is a plain count of
 * seconds, while the longer ones start at midnight in Tehran.
 */
#include "TirakCore/history/MarketHistoryRange.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::at;

TEST(MarketHistoryRange, RawValuesAreExact)
{
    const std::pair<MarketHistoryRange, const char*> table[] = {
        {MarketHistoryRange::day, "1d"},   {MarketHistoryRange::week, "7d"}, {MarketHistoryRange::month, "1m"},
        {MarketHistoryRange::year, "1y"},  {MarketHistoryRange::fiveYears, "5y"},
    };
    // This has to be fatal: the loop below indexes allCases() by table position, so a shorter list
    // would be read past its end.
    ASSERT_EQ(MarketHistoryRange::allCases().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(MarketHistoryRange::allCases()[i], table[i].first);
        EXPECT_EQ(table[i].first.rawValue(), table[i].second);
        EXPECT_EQ(MarketHistoryRange::fromRawValue(table[i].second), table[i].first);
    }
    // Parsing is exact. Letter case and spaces count, so "1M" is not the month's "1m" and "5y "
    // with its trailing space is refused.
    for (const char* text : {"1M", "1D", "7 d", "", "1w", "5y "})
        EXPECT_EQ(MarketHistoryRange::fromRawValue(text), std::nullopt) << text;
}

TEST(MarketHistoryRange, WindowEdges)
{
    // Tehran keeps +03:30 all year since 2022. 2025-06-06 is a Friday.
    const Date friday = at("2025-06-06T10:00:00+03:30");
    struct Case {
        const char* name;
        MarketHistoryRange range;
        Date end;
        Date date;
        bool inside;
    };
    // Both edges are inclusive. An end at 10:00 on Friday 6 June admits the day range back to
    // 10:00 on Thursday, but the week back to midnight of Saturday 31 May, six dates earlier.
    // Dates up to 30 s after the end still count.
    const Case cases[] = {
        {"day: exactly 86,400 s back", MarketHistoryRange::day, friday, friday - 86'400s, true},
        {"day: 86,401 s back", MarketHistoryRange::day, friday, friday - 86'401s, false},
        {"day: 30 s ahead", MarketHistoryRange::day, friday, friday + 30s, true},
        {"day: 31 s ahead", MarketHistoryRange::day, friday, friday + 31s, false},
        {"week: 31 s ahead", MarketHistoryRange::week, friday, friday + 31s, false},
        {"week: Saturday midnight in Tehran", MarketHistoryRange::week, friday, at("2025-05-31T00:00:00+03:30"), true},
        {"week: a second before it", MarketHistoryRange::week, friday, at("2025-05-30T23:59:59+03:30"), false},
        // 23:00 UTC on 5 June is already 6 June in Tehran: the Tehran day counts, not the UTC one.
        {"week: end late in the UTC day", MarketHistoryRange::week, at("2025-06-05T23:00:00Z"),
         at("2025-05-31T00:00:00+03:30"), true},
        {"month: same day a month back", MarketHistoryRange::month, friday, at("2025-05-06T00:00:00+03:30"), true},
        {"month: before it", MarketHistoryRange::month, friday, at("2025-05-05T23:59:59+03:30"), false},
        // 31 March less a month is the last day of February, not 3 March.
        {"month: shorter month, last day", MarketHistoryRange::month, at("2025-03-31T12:00:00+03:30"),
         at("2025-02-28T00:00:00+03:30"), true},
        {"month: shorter month, the day before", MarketHistoryRange::month, at("2025-03-31T12:00:00+03:30"),
         at("2025-02-27T23:59:59+03:30"), false},
        {"year: 29 February to 28 February", MarketHistoryRange::year, at("2024-02-29T12:00:00+03:30"),
         at("2023-02-28T00:00:00+03:30"), true},
        {"year: the day before", MarketHistoryRange::year, at("2024-02-29T12:00:00+03:30"),
         at("2023-02-27T23:59:59+03:30"), false},
        // Tehran still kept summer time (+04:30) in 2020: the window starts at that day's own midnight.
        {"five years", MarketHistoryRange::fiveYears, friday, at("2020-06-06T00:00:00+04:30"), true},
        {"five years: before", MarketHistoryRange::fiveYears, friday, at("2020-06-05T23:59:59+04:30"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.range.includes(c.date, c.end), c.inside) << c.name;
}

} // namespace
} // namespace tirak
