// Events at a zone's clock changes: a skipped wall time is read with the offset
// before the gap, a repeated one is its first pass, and a window near a change
// holds what starts in it, whichever way its wall times run.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using std::chrono::minutes;

// A zone's change to daylight time and back, with a wall time inside each: one in the
// gap and one in the repeated hour.
struct ClockChange {
    const char* name;
    std::string tzid;
    std::string gapWall;      // skipped
    Date gapChange;           // the instant the clocks moved forward
    Date gapInstant;          // the skipped wall time read with the offset before
    std::string repeatedWall; // given twice
    Date repeatedChange;      // the instant the clocks moved back
    Date firstPass;           // the repeated wall time's first instant
    std::string extra = {};   // a VTIMEZONE
};

std::vector<ClockChange> clockChanges()
{
    const auto at = [](int y, unsigned mo, unsigned d, int h, int mi) { return utcAt(y, mo, d, h, mi); };
    // Europe/Berlin's rules since 1996, under a name ICU does not know.
    const std::string berlinRules =
        "BEGIN:VTIMEZONE\r\nTZID:Mitteleuropa\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "DTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
        "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    return {
        // 02:00 CET → 03:00 CEST on 31 March; 03:00 CEST → 02:00 CET on 27 October.
        {"Berlin", "Europe/Berlin", "20240331T023000", at(2024, 3, 31, 1, 0), at(2024, 3, 31, 1, 30),
         "20241027T023000", at(2024, 10, 27, 1, 0), at(2024, 10, 27, 0, 30)},
        {"Berlin by its own VTIMEZONE", "Mitteleuropa", "20240331T023000", at(2024, 3, 31, 1, 0),
         at(2024, 3, 31, 1, 30), "20241027T023000", at(2024, 10, 27, 1, 0), at(2024, 10, 27, 0, 30), berlinRules},
        // 02:00 EST → 03:00 EDT on 10 March; 02:00 EDT → 01:00 EST on 3 November.
        {"New York", "America/New_York", "20240310T023000", at(2024, 3, 10, 7, 0), at(2024, 3, 10, 7, 30),
         "20241103T013000", at(2024, 11, 3, 6, 0), at(2024, 11, 3, 5, 30)},
        // Midnight +03:30 → 01:00 +04:30 on 21 March 2020; midnight +04:30 → 23:00 +03:30 on 20 September.
        {"Tehran before 2022", "Asia/Tehran", "20200321T003000", at(2020, 3, 20, 20, 30), at(2020, 3, 20, 21, 0),
         "20200920T233000", at(2020, 9, 20, 19, 30), at(2020, 9, 20, 19, 0)},
        // 02:00 +12 → 03:00 +13 on 29 September; 03:00 +13 → 02:00 +12 on 7 April.
        {"Auckland", "Pacific/Auckland", "20240929T023000", at(2024, 9, 28, 14, 0), at(2024, 9, 28, 14, 30),
         "20240407T023000", at(2024, 4, 6, 14, 0), at(2024, 4, 6, 13, 30)},
        // Half an hour: 02:00 +10:30 → 02:30 +11 on 6 October; 02:00 +11 → 01:30 +10:30 on 7 April.
        {"Lord Howe", "Australia/Lord_Howe", "20241006T021500", at(2024, 10, 5, 15, 30), at(2024, 10, 5, 15, 45),
         "20240407T015000", at(2024, 4, 6, 15, 0), at(2024, 4, 6, 14, 50)},
    };
}

std::vector<std::int64_t> startOf(Date start) { return {static_cast<std::int64_t>(secondsSince1970(start))}; }

class ClockChangeTest : public CalendarStoreTest {
protected:
    // The starts of the occurrences of one VEVENT body in [from, through], in seconds since 1970.
    std::vector<std::int64_t> startsOf(const ClockChange& change, const std::string& body, Date from, Date through)
    {
        testing::TempDir folder;
        writeCalendar(folder / "c.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + change.extra
                                            + "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:E\r\n" + body
                                            + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
        std::vector<std::int64_t> starts;
        for (const auto& event : seen(caseStore.events(from, through, caseStore.calendars(), TimeZoneID{"UTC"})))
            starts.push_back(static_cast<std::int64_t>(secondsSince1970(event.start)));
        return starts;
    }

    static std::string start(const ClockChange& change, const std::string& wall)
    {
        return "DTSTART;TZID=" + change.tzid + ":" + wall + "\r\n";
    }

    // The same wall time ("YYYYMMDDTHHMMSS") a week earlier.
    static std::string weekBefore(const std::string& wall)
    {
        using namespace std::chrono;
        const year_month_day day{sys_days(year{std::stoi(wall.substr(0, 4))} / std::stoi(wall.substr(4, 2))
                                          / std::stoi(wall.substr(6, 2)))
                                 - days(7)};
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                      static_cast<unsigned>(day.day()));
        return text + wall.substr(8);
    }
};

TEST_F(ClockChangeTest, ASkippedWallTimeIsReadWithTheOffsetBeforeTheGap)
{
    for (const auto& change : clockChanges()) {
        SCOPED_TRACE(change.name);
        EXPECT_EQ(startsOf(change, start(change, change.gapWall), change.gapChange - minutes(90),
                           change.gapChange + minutes(90)),
                  startOf(change.gapInstant));
    }
}

// A day view that starts at the change (in Tehran, midnight was the change) holds the day's
// occurrence in the gap, though its wall time comes before the window's first.
TEST_F(ClockChangeTest, AWindowFromTheChangeHoldsTheSeriesTimesInTheGap)
{
    for (const auto& change : clockChanges()) {
        SCOPED_TRACE(change.name);
        for (const std::string rule : {"FREQ=DAILY", "FREQ=WEEKLY"}) {
            SCOPED_TRACE(rule);
            const std::string body = start(change, weekBefore(change.gapWall)) + "RRULE:" + rule + "\r\n";
            EXPECT_EQ(startsOf(change, body, change.gapChange, change.gapChange + minutes(60)),
                      startOf(change.gapInstant));
        }
    }
}

// A window that ends in the repeated hour's second pass holds the first pass of a wall time
// later than its end's.
TEST_F(ClockChangeTest, AWindowEndingInTheSecondPassHoldsTheFirstPass)
{
    for (const auto& change : clockChanges()) {
        SCOPED_TRACE(change.name);
        const Date from = change.repeatedChange - minutes(60), through = change.repeatedChange + minutes(15);
        for (const std::string rule : {"FREQ=DAILY", "FREQ=WEEKLY", "FREQ=HOURLY;BYHOUR=0,1,2,3,23"}) {
            SCOPED_TRACE(rule);
            const std::string body = start(change, weekBefore(change.repeatedWall)) + "RRULE:" + rule + "\r\n";
            EXPECT_EQ(startsOf(change, body, from, through), startOf(change.firstPass));
        }
    }
}

// An RDATE in UTC names its instant: in the second pass it stays there.
TEST_F(ClockChangeTest, AnRDateInUTCKeepsItsInstantInTheSecondPass)
{
    for (const auto& change : clockChanges()) {
        SCOPED_TRACE(change.name);
        const Date secondPass = change.repeatedChange + minutes(10);
        const auto utc = std::chrono::floor<std::chrono::days>(secondPass);
        const std::chrono::hh_mm_ss clock(secondPass - utc);
        char rdate[32];
        const std::chrono::year_month_day day(utc);
        std::snprintf(rdate, sizeof rdate, "%04d%02u%02uT%02ld%02ld00Z", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                      static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()));
        const std::string body = start(change, change.gapWall) + "DURATION:PT20M\r\nRDATE:" + rdate + "\r\n";
        const auto events = startsOf(change, body, change.repeatedChange - minutes(120), change.repeatedChange + minutes(120));
        EXPECT_EQ(events, startOf(secondPass));
    }
}

// libical counts the dates of a UTC UNTIL as ICU names them, Julian before 15 October 1582:
// 20 September through 1 October are twelve days.
TEST_F(CalendarStoreTest, AnUntilInUTCBeforeTheGregorianCalendarEndsWhereLibicalEndsIt)
{
    testing::TempDir folder;
    writeCalendar(folder / "c.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nSUMMARY:E\r\n"
                                    "DTSTART:15820920T120000Z\r\nRRULE:FREQ=DAILY;UNTIL=15821001T120000Z\r\n"
                                    "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:w\r\nSUMMARY:W\r\n"
                                    "DTSTART:15820920T120000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=15821004T120000Z\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto events = seen(caseStore.events(utcAt(1582, 9, 1), utcAt(1582, 11, 1), caseStore.calendars(), tehran));
    std::vector<Date> daily, weekly;
    for (const auto& event : events) (event.title == "E" ? daily : weekly).push_back(event.start);
    ASSERT_EQ(daily.size(), 12u);
    // Julian 20 September 1582 is proleptic Gregorian 30 September.
    EXPECT_EQ(daily.front(), utcAt(1582, 9, 30, 12));
    EXPECT_EQ(daily.back(), utcAt(1582, 10, 11, 12));
    EXPECT_EQ(weekly.size(), 3u);
}

// Julian 1 January 1500 was a Wednesday: libical's weekly series from it fall on Wednesdays,
// however far they are moved towards the window.
TEST_F(CalendarStoreTest, AWeeklySeriesFromBeforeTheGregorianCalendarKeepsItsWeekday)
{
    const struct {
        const char* rule;
        std::vector<Date> starts;
    } cases[] = {
        {"FREQ=WEEKLY", {utcAt(2026, 3, 4, 12), utcAt(2026, 3, 11, 12), utcAt(2026, 3, 18, 12)}},
        {"FREQ=WEEKLY;INTERVAL=2", {utcAt(2026, 3, 11, 12)}},
        {"FREQ=WEEKLY;COUNT=30000", {utcAt(2026, 3, 4, 12), utcAt(2026, 3, 11, 12), utcAt(2026, 3, 18, 12)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        testing::TempDir folder;
        writeCalendar(folder / "c.ics", std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\n")
                                            + "DTSTART:15000101T120000Z\r\nRRULE:" + c.rule
                                            + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
        std::vector<Date> starts;
        for (const auto& event : seen(caseStore.events(utcAt(2026, 3, 1), utcAt(2026, 3, 20), caseStore.calendars(), tehran)))
            starts.push_back(event.start);
        EXPECT_EQ(starts, c.starts);
    }
}

// A day whose midnight was skipped starts at the change, as its civil day does.
TEST_F(CalendarStoreTest, AnAllDayEventOnADayWithoutMidnightStartsAtTheChange)
{
    testing::TempDir folder;
    writeCalendar(folder / "c.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nSUMMARY:E\r\n"
                                    "DTSTART;VALUE=DATE:20200321\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto events = caseStore.events(utcAt(2020, 3, 20), utcAt(2020, 3, 23), caseStore.calendars(), tehran);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].start, utcAt(2020, 3, 20, 20, 30));
    EXPECT_EQ(events[0].end, utcAt(2020, 3, 21, 19, 30));
}

} // namespace
} // namespace tirak
