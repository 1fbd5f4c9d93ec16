// Conversions over whole centuries: against the official leap years, against
// an independent Gregorian day count, and against ICU's own answers.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/tests/IcuReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace tirak {
namespace {

using namespace std::chrono;
using testing::IcuReference;
using testing::Triple;

// Leap years of the official Iranian calendar, 1300 ... 1500.
constexpr int officialLeapYears[] = {
    1300, 1304, 1309, 1313, 1317, 1321, 1325, 1329, 1333, 1337, 1342, 1346, 1350, 1354, 1358, 1362, 1366,
    1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408, 1412, 1416, 1420, 1424, 1428, 1432, 1436,
    1441, 1445, 1449, 1453, 1457, 1461, 1465, 1469, 1474, 1478, 1482, 1486, 1490, 1494, 1498,
};

// Meaningful only for 1300 to 1500. Beyond that the list has no entries and the answer is false
// for leap years as well.
bool isOfficialLeapYear(int year)
{
    return std::find(std::begin(officialLeapYears), std::end(officialLeapYears), year) != std::end(officialLeapYears);
}

// Date counts microseconds and ICU's UDate milliseconds, hence the division; the noons compared
// here lose nothing by it.
UDate millis(Date date) { return UDate(date.time_since_epoch().count() / 1000); }

// Brings both date types into the form IcuReference returns, so one comparison covers all three
// fields.
Triple triple(const CivilDay& day) { return {day.year(), day.month(), day.day()}; }
Triple triple(const GregorianDate& date) { return {date.year, date.month, date.day}; }

// Runs first, while the years it uses are not yet kept: many threads filling
// the same years at once must all read ICU's answers.
TEST(CalendarWalk, ConcurrentFirstUseGivesIcuAnswers)
{
    // Used by the main thread alone, before the others start, because each question to it moves
    // its calendars. The threads read only the finished probes.
    IcuReference icu;
    struct Probe {
        Triple gregorian;
        Triple persian;
    };
    std::vector<Probe> probes;
    for (UDate noon = *icu.gregorianNoon(8600, 1, 1); noon < *icu.gregorianNoon(8640, 1, 1); noon += 5 * 86'400'000.0)
        probes.push_back({icu.gregorianAt(noon), icu.persianAt(noon)});

    // One counter per thread, so no lock is needed; they are read after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Captures t by value, since the loop changes it while threads run. The rest may be
        // references because the joins come before the locals go.
        threads.emplace_back([&, t] {
            for (const Probe& probe : probes) {
                const auto [y, m, d] = probe.gregorian;
                const auto day = CivilDay::fromGregorian(y, m, d);
                // The empty case is tested first, so a refused date counts as a mismatch and is
                // not dereferenced.
                if (!day || triple(*day) != probe.persian || triple(day->gregorian()) != probe.gregorian)
                    ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(CalendarWalk, LeapYears1300To1500AreTheOfficialOnes)
{
    IcuReference icu;
    for (int year = 1300; year <= 1500; ++year) {
        const bool leap = isOfficialLeapYear(year);
        for (int month = 1; month <= 12; ++month) {
            // The first six months have 31 days and the next five 30; only the twelfth depends on
            // the year, with 30 days in a leap year and 29 otherwise.
            const int expected = month <= 6 ? 31 : month <= 11 ? 30 : (leap ? 30 : 29);
            const auto first = CivilDay::validated(year, month, 1);
            ASSERT_TRUE(first) << year << "-" << month;
            EXPECT_EQ(first->monthLength(), expected) << year << "-" << month;
            EXPECT_EQ(icu.persianMonthLength(year, month), expected) << year << "-" << month;
        }
        EXPECT_EQ(CivilDay::validated(year, 12, 30).has_value(), leap) << year;
    }
    // In the list each of these is followed by a gap of five years where four is usual: after 1403
    // comes 1408, after 1436 comes 1441, after 1469 comes 1474. The years right after them must be
    // common.
    for (int year : {1403, 1436, 1469})
        EXPECT_EQ(CivilDay::validated(year, 12, 1)->monthLength(), 30) << year;
    for (int year : {1404, 1437, 1470})
        EXPECT_EQ(CivilDay::validated(year, 12, 1)->monthLength(), 29) << year;
}

// Every day from 1 Farvardin 1300 to 29 Esfand 1500, one after another: the
// Gregorian side follows an independent day count, and each day converts
// there and back and agrees with plain ICU conversions.
TEST(CalendarWalk, EveryDayFrom1300To1500RoundTrips)
{
    IcuReference icu;
    CivilDay day = *CivilDay::validated(1300, 1, 1);
    const CivilDay last = *CivilDay::validated(1500, 12, 29);
    // The second counter, stepped by chrono alone and never derived from CivilDay, so an error in
    // the class cannot hide in the expected value. Both must start on the same day.
    sys_days gregorianDay = year(1921) / March / 21;
    int walked = 0;
    // The checks come before the exit, so the last day is tested too. They are assertions because
    // a walk that went wrong could step past the last day and not end.
    for (;;) {
        const year_month_day expected(gregorianDay);
        const GregorianDate gregorian = day.gregorian();
        ASSERT_EQ(triple(gregorian), (Triple{int(expected.year()), unsigned(expected.month()), unsigned(expected.day())}))
            << day;
        ASSERT_EQ(CivilDay::fromGregorian(gregorian.year, gregorian.month, gregorian.day), day) << day;
        ASSERT_EQ(CivilDay::validated(day.year(), day.month(), day.day()), day) << day;

        const auto noon = icu.persianNoon(day.year(), day.month(), day.day());
        ASSERT_TRUE(noon) << day;
        ASSERT_EQ(millis(day.referenceNoon()), *noon) << day;
        ASSERT_EQ(icu.gregorianAt(*noon), triple(gregorian)) << day;
        ASSERT_EQ(day.weekday(), icu.weekdayAt(*noon)) << day;
        // Chrono numbers Sunday 0 and the class numbers it 1, as ICU does. 21 March 1921, a
        // Monday, has encoding 1 and weekday 2.
        ASSERT_EQ(day.weekday(), int(weekday(gregorianDay).c_encoding()) + 1) << day;

        if (day == last)
            break;
        const CivilDay next = day.addingDays(1);
        // Works out the successor from the month length alone: 1404-12-29 ends a month of 29 days
        // and the year, so 1405-1-1 must follow.
        const Triple following = day.day() < day.monthLength() ? Triple{day.year(), day.month(), day.day() + 1}
                                 : day.month() < 12            ? Triple{day.year(), day.month() + 1, 1}
                                                               : Triple{day.year() + 1, 1, 1};
        ASSERT_EQ(triple(next), following) << day;
        day = next;
        gregorianDay += days{1};
        ++walked;
    }
    EXPECT_EQ(day.gregorian(), (GregorianDate{2122, 3, 20}));
    // Counts steps, not days, so it equals the difference between the two ends.
    EXPECT_EQ(walked, int((sys_days(year(2122) / March / 20) - sys_days(year(1921) / March / 21)).count()));
}

// The kept year starts must give ICU's answers over the whole domain,
// including the Julian centuries and the 1582 cutover of ICU's Gregorian calendar.
TEST(CalendarWalk, ConversionsAgreeWithIcuOverTheWholeDomain)
{
    IcuReference icu;
    const UDate end = *icu.gregorianNoon(9999, 12, 31);
    // Every thirteenth day, some 260,000 samples. The last falls in Persian year 9378; DomainEnds
    // looks at the end of year 9999.
    for (UDate noon = *icu.gregorianNoon(622, 1, 1); noon <= end; noon += 13 * 86'400'000.0) {
        const auto [gy, gm, gd] = icu.gregorianAt(noon);
        const auto [py, pm, pd] = icu.persianAt(noon);
        const auto day = CivilDay::fromGregorian(gy, gm, gd);
        // ICU goes on below Persian year 1, but the class must refuse such days. The walk starts
        // on 1 January 622 and year 1 on 18 March, so the first six samples come here.
        if (py < 1) {
            ASSERT_FALSE(day) << gy << "-" << gm << "-" << gd;
            continue;
        }
        ASSERT_TRUE(day) << gy << "-" << gm << "-" << gd;
        ASSERT_EQ(triple(*day), (Triple{py, pm, pd})) << gy << "-" << gm << "-" << gd;
        ASSERT_EQ(triple(day->gregorian()), (Triple{gy, gm, gd})) << *day;
        ASSERT_EQ(millis(day->referenceNoon()), noon) << *day;
        ASSERT_EQ(day->monthLength(), icu.persianMonthLength(py, pm)) << *day;
    }
}

TEST(CalendarWalk, GregorianCutoverFollowsIcu)
{
    IcuReference icu;
    for (int month = 9; month <= 11; ++month) {
        // Runs to 31 in each month, so it takes in 31 September and 31 November, which do not
        // exist, as well as the ten days dropped in October. ICU moves them all, and the class
        // must give none for exactly the same ones.
        for (int d = 1; d <= 31; ++d) {
            const auto noon = icu.gregorianNoon(1582, month, d);
            const auto day = CivilDay::fromGregorian(1582, month, d);
            ASSERT_EQ(day.has_value(), noon.has_value()) << "1582-" << month << "-" << d;
            if (day) {
                EXPECT_EQ(triple(*day), icu.persianAt(*noon)) << "1582-" << month << "-" << d;
            }
        }
    }
    // Thursday 4 October 1582 (Julian) is followed by Friday 15 October.
    EXPECT_FALSE(CivilDay::fromGregorian(1582, 10, 10));
    EXPECT_EQ(CivilDay::fromGregorian(1582, 10, 4)->addingDays(1), CivilDay::fromGregorian(1582, 10, 15));
    EXPECT_EQ(CivilDay::fromGregorian(1582, 10, 15)->gregorian(), (GregorianDate{1582, 10, 15}));
}

// The limits bind the functions that create a day from numbers, not the arithmetic: stepping off
// either end gives a day in year 0 or 10000 that validated() would refuse.
TEST(CalendarWalk, DomainEnds)
{
    EXPECT_EQ(CivilDay::fromGregorian(622, 3, 18), CivilDay::validated(1, 1, 1));
    EXPECT_FALSE(CivilDay::fromGregorian(622, 3, 17));
    EXPECT_EQ(CivilDay::validated(1, 1, 1)->addingDays(-1).year(), 0); // outside the domain, as ICU has it
    const CivilDay last = *CivilDay::validated(9999, 12, 29);
    EXPECT_EQ(last.gregorian(), (GregorianDate{10621, 3, 19}));
    EXPECT_EQ(triple(last.addingDays(1)), (Triple{10000, 1, 1})); // past the domain, still ICU's answer
}

} // namespace
} // namespace tirak
