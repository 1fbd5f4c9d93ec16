/*
 * Checks how the selected day and the visible month of CalendarNavigation move together or apart.
 * Each test builds its own navigation from a fixed Solar Hijri day, so no test depends on the
 * clock or on another test. The visible month is expected as the first day of that month
 * throughout.
 */
#include "TirakCore/calendar/CalendarNavigation.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// The date must exist, because the optional is dereferenced without a check.
CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d) { return *CivilDay::validated(y, m, d); }

TEST(CalendarNavigation, SelectingShowsTheMonth)
{
    CalendarNavigation navigation(day(1405, 3, 14));
    EXPECT_EQ(navigation.selectedDay, day(1405, 3, 14));
    EXPECT_EQ(navigation.visibleMonth, day(1405, 3, 1));
    EXPECT_EQ(navigation.visibleSelection(), day(1405, 3, 14));

    navigation.select(day(1406, 12, 29));
    EXPECT_EQ(navigation.visibleMonth, day(1406, 12, 1));
}

TEST(CalendarNavigation, BrowsingKeepsTheSelection)
{
    CalendarNavigation navigation(day(1405, 6, 31));
    // Mehr has only 30 days, so browsing on from 31 Shahrivar must not depend on the selected day
    // number.
    navigation.browseMonths(1);
    EXPECT_EQ(navigation.visibleMonth, day(1405, 7, 1));
    EXPECT_EQ(navigation.selectedDay, day(1405, 6, 31));
    EXPECT_EQ(navigation.visibleSelection(), std::nullopt);

    navigation.browseMonths(-7);
    EXPECT_EQ(navigation.visibleMonth, day(1404, 12, 1));
    navigation.browseTo(day(1410, 4, 20));
    EXPECT_EQ(navigation.visibleMonth, day(1410, 4, 1));
    // Browsing to day 2 brings back the selection on day 31: only the month counts.
    navigation.browseTo(day(1405, 6, 2));
    EXPECT_EQ(navigation.visibleSelection(), day(1405, 6, 31));
}

TEST(CalendarNavigation, MoveSelection)
{
    CalendarNavigation navigation(day(1404, 12, 25));
    // Esfand 1404 has 29 days: four steps reach its end, three more give 3 Farvardin.
    navigation.moveSelection(7);
    EXPECT_EQ(navigation.selectedDay, day(1405, 1, 3));
    EXPECT_EQ(navigation.visibleMonth, day(1405, 1, 1));

    // After browsing away the move lands on the shown month's first day.
    navigation.browseMonths(2);
    navigation.moveSelection(7);
    EXPECT_EQ(navigation.selectedDay, day(1405, 3, 1));
    EXPECT_EQ(navigation.visibleMonth, day(1405, 3, 1));
}

TEST(CalendarNavigation, UpdateToday)
{
    const CivilDay oldToday = day(1404, 12, 29);
    const CivilDay newToday = day(1405, 1, 1);

    CalendarNavigation following(oldToday);
    following.updateToday(oldToday, newToday);
    EXPECT_EQ(following.selectedDay, newToday);
    EXPECT_EQ(following.visibleMonth, day(1405, 1, 1));

    CalendarNavigation elsewhere(day(1404, 12, 10));
    const CalendarNavigation before = elsewhere;
    elsewhere.updateToday(oldToday, newToday);
    EXPECT_EQ(elsewhere, before);

    // The selection follows the new day, yet the month browsed to stays on screen.
    CalendarNavigation browsed(oldToday);
    browsed.browseMonths(-3);
    browsed.updateToday(oldToday, newToday);
    EXPECT_EQ(browsed.selectedDay, newToday);
    EXPECT_EQ(browsed.visibleMonth, day(1404, 9, 1));
}

} // namespace
} // namespace tirak
