// Events at a zone's clock changes: a skipped wall time is read with the offset
// before the gap, a repeated one is its first pass, a window near a change
// holds what starts in it, whichever way its wall times run, and a UTC UNTIL
// keeps the times whose instants are at or before it.

#include "TirakCore/events/tests/RecurrenceReference.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Europe/Berlin's rules since 1996, under a name ICU does not know.
const std::string berlinRules =
    "BEGIN:VTIMEZONE\r\nTZID:Mitteleuropa\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

std::vector<ClockChange> clockChanges()
{
    const auto at = [](int y, unsigned mo, unsigned d, int h, int mi) { return utcAt(y, mo, d, h, mi); };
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

// A UTC UNTIL names an instant, and the series holds every time at or before it. Near a change, or with
// times listed out of order, the walk gives a time past UNTIL before one that is not: the one past it is
// left out and the walk goes on. In a repeated hour the first pass is the time's instant.
TEST_F(CalendarStoreTest, AnUntilInUTCKeepsEveryTimeAtOrBeforeTheInstantWhateverTheirOrder)
{
    const auto at = [](int y, unsigned mo, unsigned d, int h = 0, int mi = 0) { return utcAt(y, mo, d, h, mi); };
    const struct {
        const char* name;
        std::string zone; // also the floating zone the window is read in
        std::string start; // DTSTART
        std::string rule;
        Date from, through;
        std::vector<std::string> starts;
        std::string extra = {}; // a VTIMEZONE
    } rows[] = {
        // Berlin, 31 March 2024: 02:00 CET → 03:00 CEST at 01:00Z; 02:30 is read as 01:30Z.
        {"Berlin spring: weekly into the gap, UNTIL at the change", "Europe/Berlin",
         "TZID=Europe/Berlin:20240324T023000", "FREQ=WEEKLY;UNTIL=20240331T010000Z", at(2024, 3, 23), at(2024, 4, 1),
         {"2024-03-24T01:30:00Z"}},
        // 02:00 in the gap is 01:00Z; 02:30 is 01:30Z, past UNTIL; 03:00 is 01:00Z again.
        {"Berlin spring: half-hourly through the gap", "Europe/Berlin", "TZID=Europe/Berlin:20240331T013000",
         "FREQ=MINUTELY;INTERVAL=30;UNTIL=20240331T011500Z", at(2024, 3, 31), at(2024, 3, 31, 3),
         {"2024-03-31T00:30:00Z", "2024-03-31T01:00:00Z"}},
        {"Berlin spring by its own VTIMEZONE", "Europe/Berlin", "TZID=Mitteleuropa:20240331T013000",
         "FREQ=MINUTELY;INTERVAL=30;UNTIL=20240331T011500Z", at(2024, 3, 31), at(2024, 3, 31, 3),
         {"2024-03-31T00:30:00Z", "2024-03-31T01:00:00Z"}, berlinRules},
        // A date's hours come in the listed order: 02:45 (in the gap, 01:45Z) is past UNTIL, 01:45 after it
        // (00:45Z) is not.
        {"Berlin spring: hours listed out of order", "Europe/Berlin", "TZID=Europe/Berlin:20240324T024500",
         "FREQ=WEEKLY;BYHOUR=2,1;BYMINUTE=45;UNTIL=20240331T013000Z", at(2024, 3, 24), at(2024, 3, 31, 0, 50),
         {"2024-03-24T01:45:00Z", "2024-03-31T00:45:00Z"}},
        // A step shorter than the gap: 02:15 is placed at 01:15Z, past UNTIL; 03:00 CEST is 01:00Z.
        {"Berlin spring: every 45 minutes, 02:15 in the gap past UNTIL, 03:00 before it", "Europe/Berlin",
         "TZID=Europe/Berlin:20240331T000000", "FREQ=MINUTELY;INTERVAL=45;UNTIL=20240331T011000Z",
         at(2024, 3, 30, 22), at(2024, 3, 31, 3),
         {"2024-03-30T23:00:00Z", "2024-03-30T23:45:00Z", "2024-03-31T00:30:00Z", "2024-03-31T01:00:00Z"}},
        // No change at all: on 8 January 16:00 comes before midnight.
        {"UTC: hours listed out of order", "UTC", "VALUE=DATE-TIME:20240101T160000Z",
         "FREQ=WEEKLY;BYHOUR=16,0;UNTIL=20240108T120000Z", at(2024, 1, 1), at(2024, 1, 15),
         {"2024-01-01T16:00:00Z", "2024-01-08T00:00:00Z"}},
        // A local or date UNTIL bounds the wall times.
        {"Berlin spring: a local UNTIL", "Europe/Berlin", "TZID=Europe/Berlin:20240324T023000",
         "FREQ=WEEKLY;UNTIL=20240331T023000", at(2024, 3, 23), at(2024, 4, 1),
         {"2024-03-24T01:30:00Z", "2024-03-31T01:30:00Z"}},
        {"Berlin spring: a date UNTIL", "Europe/Berlin", "TZID=Europe/Berlin:20240324T023000",
         "FREQ=WEEKLY;UNTIL=20240331", at(2024, 3, 23), at(2024, 4, 1), {"2024-03-24T01:30:00Z", "2024-03-31T01:30:00Z"}},
        // Berlin, 27 October 2024: 03:00 CEST → 02:00 CET at 01:00Z; 02:00 to 03:00 comes twice.
        {"Berlin autumn: the first pass before an UNTIL in the second", "Europe/Berlin",
         "TZID=Europe/Berlin:20241027T020000", "FREQ=MINUTELY;INTERVAL=10;UNTIL=20241027T011500Z",
         at(2024, 10, 26, 23), at(2024, 10, 27, 3),
         {"2024-10-27T00:00:00Z", "2024-10-27T00:10:00Z", "2024-10-27T00:20:00Z", "2024-10-27T00:30:00Z", "2024-10-27T00:40:00Z",
          "2024-10-27T00:50:00Z"}},
        {"Berlin autumn: weekly, UNTIL at the second pass's start", "Europe/Berlin",
         "TZID=Europe/Berlin:20241020T023000", "FREQ=WEEKLY;UNTIL=20241027T010000Z", at(2024, 10, 19),
         at(2024, 10, 28), {"2024-10-20T00:30:00Z", "2024-10-27T00:30:00Z"}},
        // New York, 3 November 2024: 02:00 EDT → 01:00 EST at 06:00Z; 01:30's first pass is 05:30Z.
        {"New York autumn: UNTIL a second before the change", "America/New_York",
         "TZID=America/New_York:20241027T013000", "FREQ=WEEKLY;UNTIL=20241103T055959Z", at(2024, 10, 26),
         at(2024, 11, 4), {"2024-10-27T05:30:00Z", "2024-11-03T05:30:00Z"}},
        {"New York autumn: UNTIL at the change", "America/New_York", "TZID=America/New_York:20241027T013000",
         "FREQ=WEEKLY;UNTIL=20241103T060000Z", at(2024, 10, 26), at(2024, 11, 4),
         {"2024-10-27T05:30:00Z", "2024-11-03T05:30:00Z"}},
        {"New York autumn: UNTIL a second before the first pass", "America/New_York",
         "TZID=America/New_York:20241027T013000", "FREQ=WEEKLY;UNTIL=20241103T052959Z", at(2024, 10, 26),
         at(2024, 11, 4), {"2024-10-27T05:30:00Z"}},
        // Tehran, 21 March 2020: midnight +03:30 → 01:00 +04:30 at 20:30Z the day before.
        {"Tehran spring: quarter-hourly through the skipped midnight", "Asia/Tehran",
         "TZID=Asia/Tehran:20200320T233000", "FREQ=MINUTELY;INTERVAL=15;UNTIL=20200320T204000Z",
         at(2020, 3, 20, 19), at(2020, 3, 20, 22), {"2020-03-20T20:00:00Z", "2020-03-20T20:15:00Z", "2020-03-20T20:30:00Z"}},
        // An all-day series ends on UNTIL's UTC date, 20 March, though 21 March starts at UNTIL's instant.
        {"Tehran spring: all-day, to UNTIL's date in UTC", "Asia/Tehran", "VALUE=DATE:20200319",
         "FREQ=DAILY;UNTIL=20200320T203000Z", at(2020, 3, 18), at(2020, 3, 23),
         {"2020-03-18T20:30:00Z", "2020-03-19T20:30:00Z"}},
        // Tehran, 21 September 2020: midnight +04:30 → 23:00 +03:30 at 19:30Z the day before.
        {"Tehran autumn: the first pass before an UNTIL in the second", "Asia/Tehran",
         "TZID=Asia/Tehran:20200920T230000", "FREQ=MINUTELY;INTERVAL=20;UNTIL=20200920T194000Z",
         at(2020, 9, 20, 18), at(2020, 9, 20, 21), {"2020-09-20T18:30:00Z", "2020-09-20T18:50:00Z", "2020-09-20T19:10:00Z"}},
        // Lord Howe, 6 October 2024: 02:00 +10:30 → 02:30 +11 at 15:30Z the day before.
        {"Lord Howe spring: through the half-hour gap", "Australia/Lord_Howe",
         "TZID=Australia/Lord_Howe:20241006T015000", "FREQ=MINUTELY;INTERVAL=10;UNTIL=20241005T154500Z",
         at(2024, 10, 5, 15), at(2024, 10, 5, 17), {"2024-10-05T15:20:00Z", "2024-10-05T15:30:00Z", "2024-10-05T15:40:00Z"}},
        // 02:20 on 6 October is in the gap, 15:50Z, past UNTIL; 02:40 +11 is 15:40Z.
        {"Lord Howe spring: weekly, 02:20 in the gap past UNTIL, 02:40 before it", "Australia/Lord_Howe",
         "TZID=Australia/Lord_Howe:20240929T022000",
         "FREQ=WEEKLY;BYDAY=SU;BYHOUR=2;BYMINUTE=20,40;UNTIL=20241005T154500Z", at(2024, 9, 28), at(2024, 10, 7),
         {"2024-09-28T15:50:00Z", "2024-09-28T16:10:00Z", "2024-10-05T15:40:00Z"}},
        // Lord Howe, 7 April 2024: 02:00 +11 → 01:30 +10:30 at 15:00Z the day before.
        {"Lord Howe autumn: the first pass before an UNTIL in the second", "Australia/Lord_Howe",
         "TZID=Australia/Lord_Howe:20240407T013000", "FREQ=MINUTELY;INTERVAL=10;UNTIL=20240406T150500Z",
         at(2024, 4, 6, 14), at(2024, 4, 6, 16), {"2024-04-06T14:30:00Z", "2024-04-06T14:40:00Z", "2024-04-06T14:50:00Z"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = readCalendarText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + row.extra
                                               + "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:E\r\nDTSTART;" + row.start
                                               + "\r\nRRULE:" + row.rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                           preferences, row.from, row.through, TimeZoneID{row.zone});
        std::vector<std::string> starts;
        for (const auto& event : seen(read.events)) starts.push_back(utcText(event.start));
        EXPECT_EQ(starts, row.starts);
        EXPECT_TRUE(read.cutShort.empty());
    }
}

// An all-day series with a time in UTC as UNTIL (where a date belongs) ends on that time's date in UTC,
// 4 March, in whatever zone it is read: the instant falls on 3 March in New York, on 5 March in Tehran and
// Auckland.
TEST_F(CalendarStoreTest, AnAllDaySeriesEndsOnTheUTCDateOfAnUntilInUTCInEveryZone)
{
    const struct {
        std::string start; // a date
        std::string rule;
        std::vector<int> days; // of March 2024, but 26 and 27 of February
    } series[] = {
        {"20240302", "FREQ=DAILY", {2, 3, 4}},
        {"20240226", "FREQ=WEEKLY;BYDAY=MO,TU", {26, 27, 4}},
    };
    for (const auto& row : series) {
        for (const std::string until : {"20240304T020000Z", "20240304T220000Z"}) {
            for (const char* zone : {"Asia/Tehran", "America/New_York", "UTC", "Pacific/Auckland"}) {
                SCOPED_TRACE(row.rule + ";UNTIL=" + until + " in " + zone);
                const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nSUMMARY:E\r\n"
                                         "DTSTART;VALUE=DATE:" + row.start + "\r\nRRULE:" + row.rule + ";UNTIL=" + until
                                         + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
                const auto read =
                    readCalendarText(text, preferences, utcAt(2024, 2, 20), utcAt(2024, 3, 15), TimeZoneID{zone});
                std::vector<std::string> expected;
                for (const int day : row.days)
                    expected.push_back(utcText(wallsOf(zone).instant(wallTime(2024, day > 20 ? 2 : 3, day))));
                std::vector<std::string> starts;
                for (const auto& event : seen(read.events)) starts.push_back(utcText(event.start));
                EXPECT_EQ(starts, expected);
                EXPECT_TRUE(read.cutShort.empty());
            }
        }
    }
}

// UNTIL swept through each change, a second before a time and at it: the store shows the times of
// libical's walk from the start whose instants are at or before UNTIL, in a window across the change and
// in ones that end before it.
TEST_F(CalendarStoreTest, AnUntilInUTCSweptThroughAChangeKeepsTheTimesOfLibicalsWalkAtOrBeforeIt)
{
    using std::chrono::hours;
    // The date the clocks changed on, after the change.
    const struct {
        const char* zone;
        icaltimetype date;
        Date change;
    } changes[] = {
        {"Europe/Berlin", wallTime(2024, 3, 31), utcAt(2024, 3, 31, 1)},
        {"Europe/Berlin", wallTime(2024, 10, 27), utcAt(2024, 10, 27, 1)},
        {"America/New_York", wallTime(2024, 3, 10), utcAt(2024, 3, 10, 7)},
        {"America/New_York", wallTime(2024, 11, 3), utcAt(2024, 11, 3, 6)},
        {"Asia/Tehran", wallTime(2020, 3, 21), utcAt(2020, 3, 20, 20, 30)},
        {"Asia/Tehran", wallTime(2020, 9, 20), utcAt(2020, 9, 20, 19, 30)},
        {"Australia/Lord_Howe", wallTime(2024, 10, 6), utcAt(2024, 10, 5, 15, 30)},
        {"Australia/Lord_Howe", wallTime(2024, 4, 7), utcAt(2024, 4, 6, 15)},
    };
    // Every ten minutes from 22:10 the day before, and from 00:10 a week before the date's listed hours,
    // which libical gives in their order, the gap's and the repeated hour's among them.
    const struct {
        std::string rule;
        int days;
        int seconds;
    } series[] = {{"FREQ=MINUTELY;INTERVAL=10", -1, 22 * 3600 + 600},
                  {"FREQ=WEEKLY;BYHOUR=3,2,1,0,23;BYMINUTE=45,15", -7, 600}};
    for (const auto& change : changes) {
        const std::pair<Date, Date> windows[] = {{change.change - hours(3), change.change + hours(3)},
                                                 {change.change - hours(3), change.change - minutes(30)},
                                                 {change.change - hours(2), change.change - minutes(5)}};
        for (const auto& [rule, days, seconds] : series) {
            for (int step = -6; step <= 6; ++step) {
                for (const std::chrono::seconds early : {std::chrono::seconds(0), std::chrono::seconds(1)}) {
                    icaltimetype until = wallsOf("UTC").wall(change.change + minutes(15 * step) - early);
                    until.zone = icaltimezone_get_utc_timezone();
                    RecurringEvent event;
                    event.zone = change.zone;
                    event.start = addingCalendarTime(change.date, days, seconds);
                    event.rule = rule + ";UNTIL=" + icalText(until);
                    SCOPED_TRACE(event.text());
                    TempDir folder;
                    writeCalendar(folder / "c.ics", event.text());
                    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
                    for (const auto& [from, through] : windows) {
                        SCOPED_TRACE(utcText(from) + " .. " + utcText(through));
                        const auto expected = referenceRead(event, from, through, TimeZoneID::utc(), 10'000);
                        ASSERT_FALSE(expected.capped);
                        const auto read = caseStore.read(from, through, caseStore.calendars(), TimeZoneID::utc());
                        auto shown = seen(read.events);
                        std::sort(shown.begin(), shown.end(), bySeen);
                        EXPECT_EQ(describe(shown), describe(expected.occurrences));
                        EXPECT_TRUE(read.cutShort.empty());
                    }
                }
            }
        }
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
