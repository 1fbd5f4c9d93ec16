/*
 * Holds CivilDay to answers written out by hand: which dates exist, how they map to Gregorian
 * dates and to instants in a time zone, and how they step, sort, print and pass through JSON. Most
 * tests loop over a table of cases, with the expected days built by one helper and the expected
 * instants by another, and name the failing row in the message. Expected instants are given in
 * UTC, so the zone rules must come from the code under test. Apart from two zone constants, the
 * tests share nothing and can run in any order.
 */
#include "TirakCore/calendar/CalendarNames.h"
#include "TirakCore/calendar/CivilDay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace tirak {
namespace {

using namespace std::chrono;

// A date that does not exist is reported as a failure and replaced by 1-1-1, so a slip in a table
// fails the test without dereferencing an empty optional.
CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d)
{
    const auto result = CivilDay::validated(y, m, d);
    EXPECT_TRUE(result) << y << "-" << m << "-" << d;
    return result.value_or(*CivilDay::validated(1, 1, 1));
}

// Midnight UTC of the Gregorian date plus the given time; no zone is involved.
Date utc(int y, unsigned m, unsigned d, int hour, int minute = 0)
{
    return Date(sys_days(year(y) / month(m) / d) + hours(hour) + minutes(minute));
}

// In the 2026 cases Tehran is 3:30 ahead of UTC and New York behind it, so they pull an instant
// near midnight onto different days.
const TimeZoneID tehran{"Asia/Tehran"};
const TimeZoneID newYork{"America/New_York"};

// A date that does not exist gives none and is not rolled over: 1404 is a common year, so
// 1404-12-30 is refused and does not become 1405-1-1, while 1403-12-30 exists. Years run from 1 to
// 9999.
TEST(CivilDay, Validated)
{
    struct Case {
        std::int64_t year, month, day;
        bool exists;
    } cases[] = {
        {1403, 12, 30, true},  {1404, 12, 30, false}, {1404, 12, 29, true}, {1405, 7, 31, false},
        {1405, 6, 31, true},   {1405, 7, 30, true},   {0, 1, 1, false},     {10000, 1, 1, false},
        {1405, 13, 1, false},  {1405, 0, 1, false},   {1405, 1, 0, false},  {1405, 1, 32, false},
        {1, 1, 1, true},       {9999, 12, 29, true},  {-1, 1, 1, false},
    };
    for (const auto& c : cases) {
        const auto result = CivilDay::validated(c.year, c.month, c.day);
        EXPECT_EQ(result.has_value(), c.exists) << c.year << "-" << c.month << "-" << c.day;
        if (result) {
            EXPECT_EQ(result->year(), c.year);
            EXPECT_EQ(result->month(), c.month);
            EXPECT_EQ(result->day(), c.day);
        }
    }
}

// The turn of the year depends on the leap year: 20 March is 30 Esfand in 2025, because 1403 is
// leap, but 29 Esfand in 2026. Impossible Gregorian dates and those outside the domain give none.
TEST(CivilDay, FromGregorian)
{
    struct Case {
        std::int64_t year, month, day;
        std::optional<CivilDay> expected;
    } cases[] = {
        {2026, 3, 21, day(1405, 1, 1)},   {2026, 3, 20, day(1404, 12, 29)}, {2025, 3, 20, day(1403, 12, 30)},
        {2025, 3, 21, day(1404, 1, 1)},   {2024, 2, 29, day(1402, 12, 10)}, {2025, 2, 29, std::nullopt},
        {2026, 4, 31, std::nullopt},      {600, 1, 1, std::nullopt},        {0, 1, 1, std::nullopt},
        {10000, 1, 1, std::nullopt},      {2026, 13, 1, std::nullopt},      {2026, 1, 0, std::nullopt},
        {2027, 3, 21, day(1406, 1, 1)},   {1979, 2, 11, day(1357, 11, 22)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CivilDay::fromGregorian(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

// The day depends on the zone as much as on the instant. In the case before 1970, one minute
// before the epoch, the day count must round down: rounding towards zero would give 1 January
// 1970.
TEST(CivilDay, InstantFallsOnTheZonesDay)
{
    // Exactly midnight in Tehran: 20:30 plus 3:30 is 00:00 on 21 March, the first instant of 1405.
    // One microsecond less is still 1404.
    const Date evening = utc(2026, 3, 20, 20, 30);
    EXPECT_EQ(CivilDay::from(evening, tehran), day(1405, 1, 1));
    EXPECT_EQ(CivilDay::from(evening, TimeZoneID::utc()), day(1404, 12, 29));
    EXPECT_EQ(CivilDay::from(evening - microseconds(1), tehran), day(1404, 12, 29));
    // 02:00 UTC on 21 March is still the evening of the 20th in New York.
    EXPECT_EQ(CivilDay::from(utc(2026, 3, 21, 2), newYork), day(1404, 12, 29));
    // Before 1970, where the day count is negative.
    EXPECT_EQ(CivilDay::from(utc(1969, 12, 31, 23, 59), TimeZoneID::utc()), *CivilDay::fromGregorian(1969, 12, 31));

    // The clock is set by hand, so the result does not depend on when the test runs.
    ManualClock clock(evening);
    EXPECT_EQ(CivilDay::today(tehran, clock), day(1405, 1, 1));
}

// An interval runs from the first instant of the local day to the first of the next, and need not
// be 24 hours long. New York's spring day runs from 05:00 to 04:00 UTC, 23 hours, and its autumn
// day from 04:00 to 05:00, 25 hours.
TEST(CivilDay, IntervalCoversTheZonesDay)
{
    struct Case {
        const char* name;
        CivilDay day;
        TimeZoneID zone;
        Date start, end;
    } cases[] = {
        {"Tehran", day(1405, 1, 1), tehran, utc(2026, 3, 20, 20, 30), utc(2026, 3, 21, 20, 30)},
        {"UTC", day(1405, 1, 1), TimeZoneID::utc(), utc(2026, 3, 21, 0), utc(2026, 3, 22, 0)},
        // Clocks went forward at 02:00 on 8 March 2026: a 23-hour day.
        {"New York spring", *CivilDay::fromGregorian(2026, 3, 8), newYork, utc(2026, 3, 8, 5), utc(2026, 3, 9, 4)},
        {"New York autumn", *CivilDay::fromGregorian(2026, 11, 1), newYork, utc(2026, 11, 1, 4), utc(2026, 11, 2, 5)},
        // Iran's old summer time skipped midnight: the day starts at the change.
        {"Tehran skipped midnight", day(1390, 1, 2), tehran, utc(2011, 3, 21, 20, 30), utc(2011, 3, 22, 19, 30)},
    };
    for (const auto& c : cases) {
        const DateInterval interval = c.day.interval(c.zone);
        EXPECT_EQ(interval.start, c.start) << c.name;
        EXPECT_EQ(interval.end, c.end) << c.name;
        // Mapping both edges back shows that the start belongs to the day and that the end is
        // exclusive, since the last microsecond before it still does.
        EXPECT_EQ(CivilDay::from(interval.start, c.zone), c.day) << c.name;
        EXPECT_EQ(CivilDay::from(interval.end - microseconds(1), c.zone), c.day) << c.name;
    }
}

// Noon is taken in UTC whatever the user's zone. 1348-10-11 is the day of the Unix epoch, so its
// noon is twelve hours after zero.
TEST(CivilDay, ReferenceNoonAndGregorian)
{
    EXPECT_EQ(day(1405, 1, 1).referenceNoon(), utc(2026, 3, 21, 12));
    EXPECT_EQ(day(1405, 1, 1).gregorian(), (GregorianDate{2026, 3, 21}));
    EXPECT_EQ(day(1348, 10, 11).referenceNoon(), utc(1970, 1, 1, 12));
}

// Adding months keeps the day of the month if it can and otherwise shortens it to the last one: 31
// Shahrivar plus a month is 30 Mehr. Years carry in both directions: 17 months before month 5 of
// 1405 is month 12 of 1403.
TEST(CivilDay, Adding)
{
    struct Case {
        CivilDay from;
        std::int64_t days, months;
        CivilDay expected;
    } cases[] = {
        {day(1404, 12, 29), 1, 0, day(1405, 1, 1)},
        {day(1405, 1, 1), -1, 0, day(1404, 12, 29)},
        {day(1403, 12, 29), 1, 0, day(1403, 12, 30)},
        {day(1405, 1, 1), 365, 0, day(1406, 1, 1)},
        {day(1405, 3, 3), 0, 0, day(1405, 3, 3)},
        {day(1404, 12, 15), 0, 1, day(1405, 1, 15)},
        {day(1405, 6, 31), 0, 1, day(1405, 7, 30)},
        {day(1405, 1, 31), 0, -1, day(1404, 12, 29)},
        {day(1403, 12, 30), 0, 12, day(1404, 12, 29)},
        {day(1405, 5, 10), 0, -17, day(1403, 12, 10)},
        {day(1405, 11, 30), 0, 1, day(1405, 12, 29)},
    };
    for (const auto& c : cases) {
        // A row uses either days or months; the row with both at zero goes through addingDays.
        const CivilDay result = c.months != 0 ? c.from.addingMonths(c.months) : c.from.addingDays(c.days);
        EXPECT_EQ(result, c.expected) << c.from << " + " << c.days << " days, " << c.months << " months";
    }
}

// Any day stands for its month. Weeks start on Saturday, which is weekday 7, so a month starting
// on Friday, weekday 6, has six cells before it. Farvardin 1404 thus needs 6 + 31 = 37 cells, six
// weeks, while Esfand 1404 needs 6 + 29 = 35, five weeks.
TEST(CivilDay, MonthGeometry)
{
    struct Case {
        CivilDay month;
        int firstWeekday, weekCount;
        CivilDay gridFirst, gridLast;
    } cases[] = {
        {day(1405, 1, 17), 7, 5, day(1405, 1, 1), day(1405, 2, 11)},
        {day(1404, 1, 1), 6, 6, day(1403, 12, 25), day(1404, 2, 5)},
        {day(1404, 12, 10), 6, 5, day(1404, 11, 25), day(1405, 1, 7)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.month.monthStart().weekday(), c.firstWeekday) << c.month;
        EXPECT_EQ(c.month.monthWeekCount(), c.weekCount) << c.month;
        const auto grid = c.month.monthGrid();
        // The grid has six full weeks even where the month fills only five; days of the next month
        // make up the rest.
        ASSERT_EQ(grid.size(), 42u) << c.month;
        EXPECT_EQ(grid.front(), c.gridFirst) << c.month;
        EXPECT_EQ(grid.back(), c.gridLast) << c.month;
        EXPECT_EQ(grid.front().weekday(), 7) << c.month; // Saturday
        for (std::size_t i = 1; i < grid.size(); ++i)
            EXPECT_EQ(grid[i], grid[i - 1].addingDays(1)) << c.month << " cell " << i;
    }
}

TEST(CivilDay, NameTables)
{
    EXPECT_EQ(day(1405, 1, 1).monthName(false), "Farvardin");
    EXPECT_EQ(day(1405, 12, 1).monthName(true), "اسفند");
    EXPECT_EQ(day(1405, 1, 1).weekdayName(false), "Saturday");
    EXPECT_EQ(day(1405, 1, 4).weekdayName(true), "سه\u200cشنبه");
    EXPECT_EQ(day(1405, 1, 6).weekdayName(true), "پنجشنبه");
    // Numbers outside the table give an empty name and must not wrap around: 13 is not Farvardin,
    // nor is weekday 8 Sunday.
    for (std::int64_t outside : {-1, 0, 13, 1000})
        EXPECT_EQ(persianMonthName(outside, true), "") << outside;
    for (std::int64_t outside : {0, 8, -7})
        EXPECT_EQ(weekdayName(outside, false), "") << outside;
}

// In the Persian labels January takes a joining mark before the year but not when it ends the
// label, so the month-day form cannot be cut from the full one.
TEST(CivilDay, Labels)
{
    struct Case {
        CivilDay day;
        bool persian;
        const char* gregorian;
        const char* monthDay;
        const char* agenda;
    } cases[] = {
        {day(1405, 1, 1), false, "March 21, 2026", "March 21", "Saturday, 1 Farvardin (March 21)"},
        {day(1405, 1, 1), true, "۲۱ مارس ۲۰۲۶", "۲۱ مارس", "شنبه ۱ فروردین برابر با ۲۱ مارس"},
        {day(1405, 10, 14), false, "January 4, 2027", "January 4", "Monday, 14 Dey (January 4)"},
        {day(1405, 10, 15), true, "۵ ژانویهٔ ۲۰۲۷", "۵ ژانویه", "سه\u200cشنبه ۱۵ دی برابر با ۵ ژانویه"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.day.gregorianLabel(c.persian), c.gregorian) << c.day;
        EXPECT_EQ(c.day.gregorianMonthDayLabel(c.persian), c.monthDay) << c.day;
        EXPECT_EQ(c.day.agendaDateLabel(c.persian), c.agenda) << c.day;
    }
}

// The year outranks the month and the month the day: 1404-12-29 sorts before 1405-1-1 although its
// other numbers are larger. The lookup uses a freshly built day, so equal days must hash alike.
TEST(CivilDay, OrderAndHash)
{
    std::vector<CivilDay> days{day(1405, 2, 1), day(1404, 12, 29), day(1405, 1, 31), day(1405, 1, 1)};
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (std::vector<CivilDay>{day(1404, 12, 29), day(1405, 1, 1), day(1405, 1, 31), day(1405, 2, 1)}));
    const std::unordered_set<CivilDay> set(days.begin(), days.end());
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(day(1405, 1, 31)));
    EXPECT_FALSE(set.contains(day(1405, 1, 30)));
}

// Writing uses a fixed member order, while reading accepts any.
TEST(CivilDay, Coding)
{
    EXPECT_EQ(dumpJson(day(1405, 1, 2).toJson()), R"({"year":1405,"month":1,"day":2})");

    using Kind = CivilDay::DecodingError::Kind;
    // For rows that decode, kind and key are only fillers and are not compared. A date that does
    // not exist is reported under "day" even when the month is at fault, as with month 13, and a
    // value that is no object has an empty key.
    struct Case {
        const char* json;
        std::optional<CivilDay> day;
        Kind kind;
        const char* key;
    } cases[] = {
        {R"({"year":1405,"month":1,"day":2})", day(1405, 1, 2), {}, ""},
        {R"({"day":30,"month":12,"year":1403})", day(1403, 12, 30), {}, ""},
        {R"({"year":1404,"month":12,"day":30})", std::nullopt, Kind::dataCorrupted, "day"},
        {R"({"year":1404,"month":13,"day":1})", std::nullopt, Kind::dataCorrupted, "day"},
        {R"({"year":1404,"month":12})", std::nullopt, Kind::keyNotFound, "day"},
        {R"({"year":"1404","month":12,"day":1})", std::nullopt, Kind::typeMismatch, "year"},
        {R"({"year":1404,"month":12.5,"day":1})", std::nullopt, Kind::typeMismatch, "month"},
        {R"([1404,12,1])", std::nullopt, Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        // The texts must all be well-formed JSON, because the parse result is dereferenced; what
        // is tested is the decoding after it.
        const auto decoded = CivilDay::fromJson(*parseJson(c.json));
        if (c.day) {
            ASSERT_TRUE(std::holds_alternative<CivilDay>(decoded)) << c.json;
            EXPECT_EQ(std::get<CivilDay>(decoded), *c.day) << c.json;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CivilDay::DecodingError>(decoded)) << c.json;
        const auto& error = std::get<CivilDay::DecodingError>(decoded);
        EXPECT_EQ(error.kind, c.kind) << c.json;
        EXPECT_EQ(error.key, c.key) << c.json;
        if (c.kind == Kind::dataCorrupted) {
            EXPECT_EQ(error.message, "Invalid Persian civil date.");
        }
    }
}

} // namespace
} // namespace tirak
