/*
 * Checks when DayBoundary announces a new day and where it aims next. Each test builds a Fixture
 * with a ManualClock set near a known midnight, calls schedule(), then moves the clock or the zone
 * and looks at the boundary, the armed interval and the count of dayMayHaveChanged. The manual
 * clock stands still unless a test moves it, while the Qt timer runs in real time, so the two can
 * be set against each other.
 */
#include "TirakApp/status/DayBoundary.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tirak {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

Date utc(year_month_day day, hours h, minutes m = 0min, milliseconds ms = 0ms)
{
    return Date(sys_days(day) + h + m + ms);
}

struct Fixture {
    std::shared_ptr<ManualClock> clock;
    // zone must be declared before boundary, whose callback reads it through this. Tests change
    // the zone by assigning this field, and the Fixture must stay where it was built.
    TimeZoneID zone;
    DayBoundary boundary;

    Fixture(Date start, std::string zoneId)
        : clock(std::make_shared<ManualClock>(start))
        , zone{std::move(zoneId)}
        , boundary(clock, [this] { return zone; })
    {
        viewtesting::application();
    }
};

TEST(DayBoundary, RollsOverAtLocalMidnight)
{
    struct Case {
        const char* zone;
        Date midnight; // the start of 14 December 2025 in the zone
    };
    // Midnight in UTC is local midnight less the zone's offset: Tehran at +3:30 gives 20:30 the
    // day before, New York at -5 gives 05:00, Kathmandu at +5:45 gives 18:15 the day before.
    const Case cases[] = {
        {"Asia/Tehran", utc(2025y / 12 / 13, 20h, 30min)},
        {"America/New_York", utc(2025y / 12 / 14, 5h)},
        {"Asia/Kathmandu", utc(2025y / 12 / 13, 18h, 15min)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Fixture f(c.midnight - 300ms, c.zone);
        f.boundary.schedule();
        ASSERT_EQ(f.boundary.boundary(), c.midnight);
        EXPECT_LE(f.boundary.armedInterval(), 300);
        // One millisecond of slack allows for rounding in the armed interval.
        EXPECT_GE(f.boundary.armedInterval(), 299);

        QSignalSpy changed(&f.boundary, &DayBoundary::dayMayHaveChanged);
        // Advancing the clock does not fire the timer; it makes the clock read midnight by the
        // time the real 300 ms have run out.
        f.clock->advance(300ms);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(CivilDay::from(f.clock->now(), f.zone), *CivilDay::validated(1404, 9, 23));
        // Aimed at the following midnight at once.
        EXPECT_TRUE(f.boundary.isArmed());
        // Exactly 24 hours holds because none of these zones shifts its clocks that night.
        EXPECT_EQ(f.boundary.boundary(), c.midnight + 24h);
    }
}

TEST(DayBoundary, EarlyFiringOnlyReaimsTheTimer)
{
    const Date midnight = utc(2025y / 12 / 13, 20h, 30min);
    Fixture f(midnight - 50ms, "Asia/Tehran");
    QSignalSpy changed(&f.boundary, &DayBoundary::dayMayHaveChanged);
    f.boundary.schedule();
    // The timer runs out but the wall clock says the day has not ended.
    QTest::qWait(400);
    // 400 ms of real time outlast the 50 ms timer, yet the manual clock still reads 50 ms before
    // midnight.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(f.boundary.isArmed());
    EXPECT_EQ(f.boundary.boundary(), midnight);
}

TEST(DayBoundary, WakeAfterMidnightRollsOverAndAimsAtTheNextDay)
{
    const Date midnight = utc(2025y / 12 / 13, 20h, 30min);
    Fixture f(midnight - 4h, "Asia/Tehran");
    f.boundary.schedule();
    QSignalSpy changed(&f.boundary, &DayBoundary::dayMayHaveChanged);

    // Asleep over midnight: the monotonic timer has not run out.
    f.clock->setNow(midnight + 7h);
    f.boundary.reschedule();
    // No wait is needed: reschedule() itself must emit when the day has already ended.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.boundary.boundary(), midnight + 24h);
}

TEST(DayBoundary, WakeBeforeMidnightKeepsTheBoundary)
{
    const Date midnight = utc(2025y / 12 / 14, 5h);
    Fixture f(midnight - 4h, "America/New_York");
    f.boundary.schedule();
    f.clock->setNow(midnight - 3h);
    f.boundary.reschedule();
    EXPECT_EQ(f.boundary.boundary(), midnight);
    EXPECT_TRUE(f.boundary.isArmed());
}

TEST(DayBoundary, ClockJumpReaimsTheTimer)
{
    const Date midnight = utc(2025y / 12 / 13, 20h, 30min);
    Fixture f(midnight - 5h, "Asia/Tehran");
    f.boundary.schedule();
    // Five hours are 18,000,000 ms, so the interval must exceed 14,400,000.
    EXPECT_GT(f.boundary.armedInterval(), 4 * 3600 * 1000);

    // The clock is set forward to just before midnight: same boundary, but
    // the timer must not wait the old five hours.
    f.clock->setNow(midnight - 200ms);
    f.boundary.reschedule();
    EXPECT_EQ(f.boundary.boundary(), midnight);
    EXPECT_LE(f.boundary.armedInterval(), 200);

    QSignalSpy changed(&f.boundary, &DayBoundary::dayMayHaveChanged);
    f.clock->advance(200ms);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(f.boundary.boundary(), midnight + 24h);

    // Set back a whole day: the boundary follows the clock.
    f.clock->setNow(midnight - 20h);
    f.boundary.reschedule();
    // Twenty hours before midnight is still after the previous midnight, so the same boundary
    // comes next again.
    EXPECT_EQ(f.boundary.boundary(), midnight);
}

TEST(DayBoundary, ZoneChangeMovesTheBoundary)
{
    const Date tehranMidnight = utc(2025y / 12 / 13, 20h, 30min);
    Fixture f(tehranMidnight - 2h, "Asia/Tehran");
    f.boundary.schedule();
    ASSERT_EQ(f.boundary.boundary(), tehranMidnight);

    f.zone = TimeZoneID{"America/New_York"};
    f.boundary.reschedule();
    // The clock still reads 18:30 UTC, which is 13:30 on 13 December in New York, so that day ends
    // at 05:00 UTC.
    EXPECT_EQ(f.boundary.boundary(), utc(2025y / 12 / 14, 5h));

    // Moving east past midnight: the day changed at once.
    f.clock->setNow(utc(2025y / 12 / 13, 20h, 59min, 500ms));
    f.zone = TimeZoneID{"Asia/Tokyo"};
    QSignalSpy changed(&f.boundary, &DayBoundary::dayMayHaveChanged);
    f.boundary.reschedule();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.boundary.boundary(), utc(2025y / 12 / 14, 15h));
    EXPECT_EQ(CivilDay::from(f.clock->now(), f.zone), *CivilDay::validated(1404, 9, 23));
}

} // namespace
} // namespace tirak
