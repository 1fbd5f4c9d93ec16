/*
 * Checks the link reader with two tables and a few single cases. The first table pairs a link with
 * the expected page or with no route, and the second feeds date texts straight to
 * dayFromDateComponent. The single tests then join both halves, following a date or an instrument
 * through path splitting and percent-decoding into the route. No state is shared, so a new case
 * only needs a new row.
 */
#include "TirakApp/state/UrlRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

using Kind = UrlRoute::Kind;

// An empty kind means that routeForURL must give no route, which differs from a calendar route,
// the result for an unknown host.
struct RouteCase {
    std::string url;
    std::optional<Kind> kind; // none: not one of our links
};

// GoogleTest finds this overload by argument type and uses it to print a case. The cut at 60
// characters keeps the over-long link from filling the output.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.url.substr(0, 60); }

class RouteKinds : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteKinds, ReadsTheLink)
{
    const auto route = routeForURL(GetParam().url);
    // Both sides must agree on whether there is a route before the kinds are compared, as the
    // expected kind is dereferenced next.
    ASSERT_EQ(route.has_value(), GetParam().kind.has_value()) << GetParam().url;
    if (route) { EXPECT_EQ(route->kind, *GetParam().kind) << GetParam().url; }
}

// "lomarin:board" has no "//", so it has no host and opens the calendar. The link with
// "user@board:80/x" still reads as the board, since user, port and path are ignored there. The
// escaped bytes are Persian digits in UTF-8, refused as non-ASCII, and the last row passes the
// length limit by its prefix alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RouteKinds,
    ::testing::Values(
        RouteCase{"lomarin://board", Kind::board}, RouteCase{"tirak://board", Kind::board},
        RouteCase{"LOMARIN://board", Kind::board}, RouteCase{"Tirak://board/", Kind::board},
        // The host is compared exactly as written.
        RouteCase{"lomarin://Board", Kind::calendar}, RouteCase{"lomarin://new-task", Kind::newTask},
        RouteCase{"lomarin://prices/BTC", Kind::prices}, RouteCase{"lomarin://date/2025-03-21", Kind::date},
        RouteCase{"lomarin:", Kind::calendar}, RouteCase{"lomarin://", Kind::calendar},
        RouteCase{"lomarin:board", Kind::calendar}, RouteCase{"lomarin://settings", Kind::calendar},
        RouteCase{"lomarin://board?x=1#top", Kind::board}, RouteCase{"lomarin://user@board:80/x", Kind::board},
        // Not ours, or not readable as a link at all.
        RouteCase{"", std::nullopt}, RouteCase{"board", std::nullopt}, RouteCase{"://board", std::nullopt},
        RouteCase{"https://board", std::nullopt}, RouteCase{"lomarin2://board", std::nullopt},
        RouteCase{"file:///etc/passwd", std::nullopt}, RouteCase{"lomarin ://board", std::nullopt},
        RouteCase{"lomarin://bo ard", std::nullopt}, RouteCase{"lomarin://board\n", std::nullopt},
        RouteCase{"lomarin://date/\xdb\xb1\xdb\xb4\xdb\xb0\xdb\xb4-01-01", std::nullopt},
        RouteCase{"lomarin://date/" + std::string(maximumURLLength, '1'), std::nullopt}));

// The input is a Gregorian date, but the expected year, month and day are Solar Hijri, because
// that is how CivilDay reports them.
struct DateCase {
    std::string component;
    std::optional<std::array<std::int64_t, 3>> solarHijri;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.component.substr(0, 40); }

class DateComponents : public ::testing::TestWithParam<DateCase> {};

// Comparing the converted parts, not just success, also catches a swapped month and day or a wrong
// calendar.
TEST_P(DateComponents, AcceptsOnlyThreeDigitRuns)
{
    const auto day = dayFromDateComponent(GetParam().component);
    const auto& expected = GetParam().solarHijri;
    ASSERT_EQ(day.has_value(), expected.has_value()) << GetParam().component;
    if (day) {
        EXPECT_EQ(day->year(), (*expected)[0]);
        EXPECT_EQ(day->month(), (*expected)[1]);
        EXPECT_EQ(day->day(), (*expected)[2]);
    }
}

// Length is judged by digits, not by value: "000002025" has nine and passes as 2025, while
// "0000000002025" has thirteen and fails. A single-digit month is accepted. Doubled, leading and
// trailing dashes each leave an empty piece, which is not a digit run.
INSTANTIATE_TEST_SUITE_P(
    Table, DateComponents,
    ::testing::Values(DateCase{"2025-03-21", std::array<std::int64_t, 3>{1404, 1, 1}},
                      DateCase{"2025-3-21", std::array<std::int64_t, 3>{1404, 1, 1}},
                      DateCase{"2024-03-19", std::array<std::int64_t, 3>{1402, 12, 29}},
                      DateCase{"2025-02-30", std::nullopt}, // no such day
                      DateCase{"2025-03", std::nullopt}, DateCase{"2025-03-21-1", std::nullopt},
                      DateCase{"2025-03-21-", std::nullopt}, DateCase{"-2025-03-21", std::nullopt},
                      DateCase{"2025--03-21", std::nullopt}, DateCase{"+2025-03-21", std::nullopt},
                      DateCase{"2025-+3-21", std::nullopt}, DateCase{"2025-03-21x", std::nullopt},
                      DateCase{"2025-03-2 1", std::nullopt}, DateCase{"0x7e9-03-21", std::nullopt},
                      DateCase{"99999999999999999999-03-21", std::nullopt},
                      DateCase{"9223372036854775807-03-21", std::nullopt},
                      DateCase{"000002025-03-21", std::array<std::int64_t, 3>{1404, 1, 1}},
                      DateCase{"0000000002025-03-21", std::nullopt}, DateCase{"", std::nullopt},
                      DateCase{"--", std::nullopt}));

// Follows a day through the whole link, where the table above tests only the date text.
TEST(UrlRoute, DateLinkCarriesItsDay)
{
    const auto route = routeForURL("tirak://date/2025-03-21");
    ASSERT_TRUE(route && route->day);
    EXPECT_EQ(*route->day, *CivilDay::validated(1404, 1, 1));

    // Percent escapes are read; a broken one leaves no day.
    EXPECT_EQ(routeForURL("lomarin://date/2025%2D03-21")->day, CivilDay::validated(1404, 1, 1));
    // "%2-" is a broken escape because "-" is not a hex digit. The whole component then reads as
    // empty, so no part of the date is kept.
    EXPECT_EQ(routeForURL("lomarin://date/2025%2-03-21")->day, std::nullopt);
    EXPECT_EQ(routeForURL("lomarin://date/2025-03-21%")->day, std::nullopt);
    // Only the last path component counts; query and fragment never do.
    EXPECT_EQ(routeForURL("lomarin://date/x/2025-03-21/")->day, CivilDay::validated(1404, 1, 1));
    EXPECT_EQ(routeForURL("lomarin://date/2025-03-21?2024-01-01")->day, CivilDay::validated(1404, 1, 1));
    // The date stands in the query here and behind the fragment sign below, so in both the path is
    // empty and the route has no day.
    EXPECT_EQ(routeForURL("lomarin://date?2025-03-21")->day, std::nullopt);
    EXPECT_EQ(routeForURL("lomarin://date#/2025-03-21")->day, std::nullopt);
}

TEST(UrlRoute, OverlongPathReadsAsNoComponent)
{
    // 256 letters plus the slashes and the date exceed the path limit, while the link as a whole
    // stays well below 2048. The route therefore survives and only its day is lost, although the
    // last segment alone would be a valid date.
    const std::string padding(maximumPathLength, 'a');
    const auto route = routeForURL("lomarin://date/" + padding + "/2025-03-21");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->kind, Kind::date);
    EXPECT_EQ(route->day, std::nullopt);
}

// The id is found whatever its case, as "btc" shows. An absent, empty or unknown id leaves the
// instrument empty.
TEST(UrlRoute, PricesLinkNamesAnOfferedInstrument)
{
    EXPECT_EQ(routeForURL("lomarin://prices/btc")->instrument, MarketInstrument::fromID("BTC"));
    EXPECT_EQ(routeForURL("lomarin://prices/USD")->instrument, MarketInstrument::fromID("USD"));
    EXPECT_EQ(routeForURL("lomarin://prices")->instrument, std::nullopt);
    EXPECT_EQ(routeForURL("lomarin://prices/")->instrument, std::nullopt);
    EXPECT_EQ(routeForURL("lomarin://prices/NOPE")->instrument, std::nullopt);
    // "%00" decodes to a single NUL character, so the id is not empty and the lookup itself has to
    // refuse it.
    EXPECT_EQ(routeForURL("lomarin://prices/%00")->instrument, std::nullopt);
}

} // namespace
} // namespace tirak
