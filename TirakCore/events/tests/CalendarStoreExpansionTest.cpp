// Expanding the events of the calendar files into occurrences.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stop_token>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST_F(CalendarStoreTest, WeeklySeriesWithAnExceptionAMovedOccurrenceAndACancelledEvent)
{
    const auto work = calendarTitled(store.calendars(), "Work");
    const auto events = store.events(utcAt(2026, 3, 1), utcAt(2026, 4, 30), {work}, tehran);
    const auto standup = [](int month, int day) {
        const Date start = tehranAt(2026, month, day, 9);
        return Seen{"Standup", start, tehranAt(2026, month, day, 9, 30), start};
    };
    // Six Mondays from 2 March; 16 March is excluded, 23 March moved to the 24th
    // at 14:00; the cancelled lunch on 10 March is not there.
    EXPECT_EQ(seen(events), (std::vector<Seen>{
                                standup(3, 2),
                                standup(3, 9),
                                {"Standup (moved)", tehranAt(2026, 3, 24, 14), tehranAt(2026, 3, 24, 14, 30),
                                 tehranAt(2026, 3, 23, 9)},
                                standup(3, 30),
                                standup(4, 6),
                            }));
    for (const auto& event : events) {
        EXPECT_EQ(event.calendarIdentifier, work.identifier);
        EXPECT_EQ(event.eventIdentifier, "standup@tirak.test");
        EXPECT_EQ(event.timeZone, tehran);
        EXPECT_FALSE(event.allDay);
    }

    // A window around the moved occurrence holds it but not the original slot.
    EXPECT_EQ(seen(store.events(tehranAt(2026, 3, 23), tehranAt(2026, 3, 25), {work}, tehran)).size(), 1u);
    EXPECT_TRUE(store.events(tehranAt(2026, 3, 23), tehranAt(2026, 3, 23, 12), {work}, tehran).empty());
}

TEST_F(CalendarStoreTest, AllDayEventsArePlacedInTheReadingZone)
{
    const auto family = calendarTitled(store.calendars(), "Family");
    const auto events = store.events(utcAt(2026, 4, 1), utcAt(2026, 4, 30), {family}, tehran);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Trip");
    EXPECT_TRUE(events[0].allDay);
    EXPECT_EQ(events[0].start, tehranAt(2026, 4, 19));
    EXPECT_EQ(events[0].end, tehranAt(2026, 4, 22));
    EXPECT_EQ(events[0].timeZone, tehran);

    const auto inUTC = store.events(utcAt(2026, 4, 1), utcAt(2026, 4, 30), {family}, TimeZoneID::utc());
    ASSERT_EQ(inUTC.size(), 1u);
    EXPECT_EQ(inUTC[0].start, utcAt(2026, 4, 19));
    EXPECT_EQ(inUTC[0].end, utcAt(2026, 4, 22));
}

// One VEVENT body per case, read in "Asia/Tokyo" (+09:00) so floating times show.
struct ExpansionCase {
    const char* name;
    std::string body;
    Date from;
    Date through;
    std::vector<std::pair<Date, Date>> occurrences;
    std::string extra = {}; // more VCALENDAR content, such as a VTIMEZONE
};

Date newYorkAt(int year, unsigned month, unsigned day, int hour, int minute, bool daylight)
{
    return wallAt(year, month, day, hour, minute, 0, std::chrono::minutes(daylight ? -240 : -300));
}

std::vector<ExpansionCase> expansionCases()
{
    using std::chrono::hours;
    using std::chrono::minutes;
    const auto tokyo = [](int y, unsigned m, unsigned d, int h) { return wallAt(y, m, d, h, 0, 0, minutes(540)); };
    const std::string vtimezone = "BEGIN:VTIMEZONE\r\nTZID:My Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                                  "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // A block that claims the wrong offset for a zone ICU knows by its location.
    const std::string misleading = "BEGIN:VTIMEZONE\r\nTZID:Tehran custom\r\nX-LIC-LOCATION:Asia/Tehran\r\n"
                                   "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
                                   "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const auto noon = [&](const std::string& start) {
        return "DTSTART" + start + "\r\nDURATION:PT1H\r\n";
    };
    const auto hourFrom = [](Date start) { return std::pair{start, start + hours(1)}; };
    // Ten minutes every quarter hour from 00:00 through 01:00 on 2 March 2026.
    std::vector<std::pair<Date, Date>> quarterHoursOf2March;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const Date start = utcAt(2026, 3, 2) + minutes(15 * quarter);
        quarterHoursOf2March.emplace_back(start, start + minutes(10));
    }
    return {
        {"TZID known to ICU", noon(";TZID=Asia/Tehran:20260115T120000"), utcAt(2026, 1, 1), utcAt(2026, 2, 1),
         {hourFrom(tehranAt(2026, 1, 15, 12))}},
        {"prefixed TZID", noon(";TZID=/freeassociation.sourceforge.net/Tzfile/Asia/Tehran:20260115T120000"),
         utcAt(2026, 1, 1), utcAt(2026, 2, 1), {hourFrom(tehranAt(2026, 1, 15, 12))}},
        {"Windows zone name", noon(";TZID=Iran Standard Time:20260115T120000"), utcAt(2026, 1, 1), utcAt(2026, 2, 1),
         {hourFrom(tehranAt(2026, 1, 15, 12))}},
        {"zone database before a misleading VTIMEZONE", noon(";TZID=Tehran custom:20260115T120000"), utcAt(2026, 1, 1),
         utcAt(2026, 2, 1), {hourFrom(tehranAt(2026, 1, 15, 12))}, misleading},
        {"unknown name with its own VTIMEZONE", noon(";TZID=My Zone:20260115T120000"), utcAt(2026, 1, 1),
         utcAt(2026, 2, 1), {hourFrom(wallAt(2026, 1, 15, 12, 0, 0, minutes(300)))}, vtimezone},
        {"unknown name without VTIMEZONE is floating", noon(";TZID=Nowhere/Unknown:20260115T120000"),
         utcAt(2026, 1, 1), utcAt(2026, 2, 1), {hourFrom(tokyo(2026, 1, 15, 12))}},
        {"floating time", noon(":20260115T120000"), utcAt(2026, 1, 1), utcAt(2026, 2, 1),
         {hourFrom(tokyo(2026, 1, 15, 12))}},
        {"UTC time", noon(":20260115T120000Z"), utcAt(2026, 1, 1), utcAt(2026, 2, 1),
         {hourFrom(utcAt(2026, 1, 15, 12))}},
        // Weekly on Tuesdays since 2019: 09:00 stays 09:00 across the change to daylight time on 8 March.
        {"weekly series years old keeps its wall time across daylight saving",
         "DTSTART;TZID=America/New_York:20190101T090000\r\nDTEND;TZID=America/New_York:20190101T100000\r\n"
         "RRULE:FREQ=WEEKLY\r\n",
         utcAt(2026, 3, 1), utcAt(2026, 3, 18),
         {{newYorkAt(2026, 3, 3, 9, 0, false), newYorkAt(2026, 3, 3, 10, 0, false)},
          {newYorkAt(2026, 3, 10, 9, 0, true), newYorkAt(2026, 3, 10, 10, 0, true)},
          {newYorkAt(2026, 3, 17, 9, 0, true), newYorkAt(2026, 3, 17, 10, 0, true)}}},
        {"an UNTIL in UTC is the last occurrence's instant",
         "DTSTART;TZID=Asia/Tehran:20260301T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;UNTIL=20260303T053000Z\r\n",
         utcAt(2026, 2, 1), utcAt(2026, 4, 1),
         {hourFrom(tehranAt(2026, 3, 1, 9)), hourFrom(tehranAt(2026, 3, 2, 9)), hourFrom(tehranAt(2026, 3, 3, 9))}},
        {"RDATE adds and EXDATE by date removes",
         "DTSTART;TZID=Asia/Tehran:20260301T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
         "RDATE;TZID=Asia/Tehran:20260310T180000\r\nEXDATE;VALUE=DATE:20260302\r\n",
         utcAt(2026, 2, 1), utcAt(2026, 4, 1),
         {hourFrom(tehranAt(2026, 3, 1, 9)), hourFrom(tehranAt(2026, 3, 3, 9)), hourFrom(tehranAt(2026, 3, 10, 18))}},
        {"a day of DURATION is a wall-clock day",
         "DTSTART;TZID=America/New_York:20260307T120000\r\nDURATION:P1D\r\n", utcAt(2026, 3, 1), utcAt(2026, 3, 31),
         {{newYorkAt(2026, 3, 7, 12, 0, false), newYorkAt(2026, 3, 8, 12, 0, true)}}},
        {"all-day series with an excluded date",
         "DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\nEXDATE;VALUE=DATE:20260201\r\n",
         utcAt(2026, 1, 15), utcAt(2026, 4, 15),
         {{tokyo(2026, 3, 1, 0), tokyo(2026, 3, 2, 0)}, {tokyo(2026, 4, 1, 0), tokyo(2026, 4, 2, 0)}}},
        // Every fifth hour since 1 January: 1,440 hours before 2 March, a multiple of five.
        {"sub-daily series keeps its phase", "DTSTART:20260101T000000Z\r\nRRULE:FREQ=HOURLY;INTERVAL=5\r\n",
         utcAt(2026, 3, 2), utcAt(2026, 3, 2, 12),
         {{utcAt(2026, 3, 2, 0), utcAt(2026, 3, 2, 0)},
          {utcAt(2026, 3, 2, 5), utcAt(2026, 3, 2, 5)},
          {utcAt(2026, 3, 2, 10), utcAt(2026, 3, 2, 10)}}},
        // 251,000 quarter hours before the window: the walk from the start once gave up long before it.
        {"minutely series from 2019 still shows in 2026",
         "DTSTART:20190101T000000Z\r\nDURATION:PT10M\r\nRRULE:FREQ=MINUTELY;INTERVAL=15\r\n", utcAt(2026, 3, 2),
         utcAt(2026, 3, 2, 1),
         quarterHoursOf2March},
        // The same with a COUNT that lasts until 2047: occurrence 251,235 of the series is the last before
        // the window's first, so the skip ahead must know how many it passed.
        {"counted minutely series from 2019 still shows in 2026",
         "DTSTART:20190101T000000Z\r\nDURATION:PT10M\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=1000000\r\n",
         utcAt(2026, 3, 2), utcAt(2026, 3, 2, 1),
         quarterHoursOf2March},
        // 2,617 days of 96 quarter hours lie before 2 March 2026: the 251,235th occurrence is at 00:30.
        {"a counted series ends at its count",
         "DTSTART:20190101T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=251235\r\n", utcAt(2026, 3, 2),
         utcAt(2026, 3, 2, 1),
         {{utcAt(2026, 3, 2, 0), utcAt(2026, 3, 2, 0)},
          {utcAt(2026, 3, 2, 0, 15), utcAt(2026, 3, 2, 0, 15)},
          {utcAt(2026, 3, 2, 0, 30), utcAt(2026, 3, 2, 0, 30)}}},
        {"a counted series that ended before the window shows nothing",
         "DTSTART:20190101T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=251000\r\n", utcAt(2026, 3, 2),
         utcAt(2026, 3, 2, 1), {}},
        {"hourly series filtered by hour from 2019",
         "DTSTART;TZID=Asia/Tehran:20190101T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=HOURLY;BYHOUR=9\r\n",
         utcAt(2026, 3, 2), utcAt(2026, 3, 3, 12), {hourFrom(tehranAt(2026, 3, 2, 9)), hourFrom(tehranAt(2026, 3, 3, 9))}},
        {"a duration beyond any date is refused", "DTSTART:20260301T090000Z\r\nDURATION:P99999999W\r\n",
         utcAt(2026, 1, 1), utcAt(2026, 12, 1), {}},
        {"a long duration that fits is kept", "DTSTART:20260301T090000Z\r\nDURATION:P520W\r\n", utcAt(2030, 1, 1),
         utcAt(2030, 1, 2), {{utcAt(2026, 3, 1, 9), utcAt(2036, 2, 17, 9)}}},
    };
}

TEST_F(CalendarStoreTest, ExpandsRecurrencesAndResolvesZones)
{
    const TimeZoneID tokyo{"Asia/Tokyo"};
    for (const auto& c : expansionCases()) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        writeCalendar(folder / "c.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + c.extra +
                                                 "BEGIN:VEVENT\r\nUID:case\r\nSUMMARY:Case\r\n" + c.body +
                                                 "END:VEVENT\r\nEND:VCALENDAR\r\n");
        const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
        const auto events = caseStore.events(c.from, c.through, caseStore.calendars(), tokyo);
        std::vector<std::pair<Date, Date>> found;
        for (const auto& event : events) found.emplace_back(event.start, event.end);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.occurrences);
    }
}

// A read keeps ten thousand occurrences, shared among the series that would hold more: each keeps its
// earliest, as many as the others.
TEST_F(CalendarStoreTest, AReadSharesItsTenThousandOccurrencesAmongSeriesThatFlood)
{
    const TimeZoneID tokyo{"Asia/Tokyo"};
    testing::TempDir folder;
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // Twenty secondly series: 1.7 million occurrences in one day.
    for (int i = 0; i < 20; ++i)
        text += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) + "\r\nSUMMARY:S\r\nDTSTART:20260301T000000Z\r\n"
                "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    // An all-day event lasting eight centuries, every hour.
    text += "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:Long\r\nDTSTART;VALUE=DATE:17000101\r\n"
            "DTEND;VALUE=DATE:25000101\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    writeCalendar(folder / "c.ics", text);
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto events = caseStore.events(utcAt(2026, 3, 1), utcAt(2026, 3, 2), caseStore.calendars(), tokyo);
    ASSERT_EQ(events.size(), 10'000u);
    // 476 or 477 each (10,000 among 21), from each one's start.
    std::map<std::string, std::vector<Date>> byEvent;
    for (const auto& event : events) byEvent[event.eventIdentifier].push_back(event.start);
    ASSERT_EQ(byEvent.size(), 21u);
    for (const auto& [identifier, starts] : byEvent) {
        SCOPED_TRACE(identifier);
        EXPECT_GE(starts.size(), 476u);
        EXPECT_LE(starts.size(), 477u);
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
        if (identifier == "long") {
            // 1 January 1700 in Tokyo's local mean time.
            EXPECT_GT(starts.front(), utcAt(1699, 12, 31));
            EXPECT_LT(starts.front(), utcAt(1700, 1, 1));
        } else {
            EXPECT_EQ(starts.front(), utcAt(2026, 3, 1));
            EXPECT_LT(starts.back(), utcAt(2026, 3, 1) + std::chrono::seconds(477));
        }
    }

    // Without the long event the secondly series share the cap, earliest first, in file order.
    std::string seconds = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < 20; ++i)
        seconds += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) + "\r\nSUMMARY:S\r\nDTSTART:20260301T000000Z\r\n"
                   "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    seconds += "END:VCALENDAR\r\n";
    writeCalendar(folder / "c.ics", seconds);
    const auto secondly = caseStore.events(utcAt(2026, 3, 1), utcAt(2026, 3, 2), caseStore.calendars(), tokyo);
    ASSERT_EQ(secondly.size(), 10'000u);
    EXPECT_EQ(secondly.front().eventIdentifier, "s0");
    EXPECT_EQ(secondly.back().eventIdentifier, "s19");
    for (const auto& event : secondly) EXPECT_LT(event.start, utcAt(2026, 3, 1) + std::chrono::seconds(500));
}

TEST_F(CalendarStoreTest, ReportsTheEventZoneOnlyForZonesItKnows)
{
    testing::TempDir folder;
    writeCalendar(folder / "c.ics",
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                       "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Iran Standard Time:20260115T120000\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260115T120000Z\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20260115T120000\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nDTSTART:20260115T130000\r\nSUMMARY:\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n");
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto events = caseStore.events(utcAt(2026, 1, 1), utcAt(2026, 2, 1), caseStore.calendars(), tehran);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].timeZone, tehran);
    EXPECT_EQ(events[1].timeZone, TimeZoneID::utc());
    EXPECT_EQ(events[2].timeZone, std::nullopt);
    // Without UID the event is known by its place in the file; an empty SUMMARY is no title.
    EXPECT_EQ(events[3].eventIdentifier, "#3");
    EXPECT_EQ(events[3].title, std::nullopt);
}

// A calendar of `count` series "s0", "s1" … of one rule from one start.
std::string seriesCalendar(int count, const std::string& start, const std::string& rule)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) + "\r\nDTSTART:" + start + "\r\nRRULE:" + rule
                + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// A read's work is shared by all its series and files, and a stop ends it; the calendars left out are named.
TEST_F(CalendarStoreTest, AReadBoundsItsWorkAndNamesTheCalendarsItCutShort)
{
    const TimeZoneID tokyo{"Asia/Tokyo"};
    testing::TempDir folder;
    // Secondly series on every weekday from a week before the window: hundreds of thousands of idle
    // steps each before their first occurrence in it.
    writeCalendar(folder / "a" / "hostile.ics",
                  seriesCalendar(40, "20260222T000000Z", "FREQ=SECONDLY;BYDAY=MO,TU,WE,TH,FR,SA,SU"));
    writeCalendar(folder / "b" / "plain.ics", seriesCalendar(1, "20260301T120000Z", "FREQ=YEARLY"));
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto calendars = caseStore.calendars();
    ASSERT_EQ(titles(calendars), (std::vector<std::string>{"hostile", "plain"}));

    // The hostile calendar takes no more than its share: the plain one shows its day.
    const auto whole = caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 31), calendars, tokyo);
    EXPECT_EQ(whole.cutShort, (std::vector<std::string>{calendars[0].identifier}));
    EXPECT_LE(whole.events.size(), 10'000u);
    EXPECT_EQ(std::count_if(whole.events.begin(), whole.events.end(),
                            [&](const auto& event) { return event.calendarIdentifier == calendars[1].identifier; }),
              1);

    // The plain calendar alone is read whole.
    const auto plain = caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 31), {calendars[1]}, tokyo);
    EXPECT_TRUE(plain.cutShort.empty());
    EXPECT_EQ(plain.events.size(), 1u);

    // A stop asked for before the read leaves everything out.
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 31), {calendars[1]}, tokyo, stop.get_token());
    EXPECT_TRUE(stopped.events.empty());
    EXPECT_EQ(stopped.cutShort, (std::vector<std::string>{calendars[1].identifier}));
}

// More than a read keeps is also a calendar cut short.
TEST_F(CalendarStoreTest, ACalendarBeyondTheCapIsNamedCutShort)
{
    testing::TempDir folder;
    writeCalendar(folder / "c.ics", seriesCalendar(1, "20260301T000000Z", "FREQ=SECONDLY"));
    const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
    const auto calendars = caseStore.calendars();
    const auto read = caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 2), calendars, tehran);
    EXPECT_EQ(read.events.size(), 10'000u);
    EXPECT_EQ(read.cutShort, (std::vector<std::string>{calendars[0].identifier}));
    EXPECT_TRUE(caseStore.read(utcAt(2026, 3, 1), utcAt(2026, 3, 1, 1), calendars, tehran).cutShort.empty());
}

// The fuzz seeds that once took seconds each: read whole or cut short at the cap, as they should be.
TEST_F(CalendarStoreTest, TheSlowFuzzSeedsReadAsTheyShould)
{
    const fs::path seeds = fs::path(TIRAK_TEST_FIXTURES) / "../../../../fuzz/seeds/icalendar";
    const Date march = utcAt(2026, 3, 1);
    const struct {
        const char* file;
        std::size_t events;
        bool cutShort;
        Date last; // the latest occurrence kept
    } cases[] = {
        // Every quarter hour of March and the midnight that ends it, counted from 2019.
        {"counted-since-2019.ics", 2'977, false, utcAt(2026, 4, 1)},
        // Every second until 2028: the first 10,000 of the month.
        {"counted-to-a-hundred-million.ics", 10'000, true, march + std::chrono::seconds(9'999)},
        // 200 series every second since January: the first 50 seconds of each.
        {"many-secondly-series.ics", 10'000, true, march + std::chrono::seconds(49)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TempDir folder;
        fs::copy_file(seeds / c.file, folder / c.file);
        const CalendarStore caseStore({folder / "none", {folder.path()}}, preferences);
        const auto calendars = caseStore.calendars();
        ASSERT_EQ(calendars.size(), 1u);
        const auto read = caseStore.read(march, utcAt(2026, 4, 1), calendars, tehran);
        EXPECT_EQ(read.events.size(), c.events);
        EXPECT_EQ(read.cutShort.empty(), !c.cutShort);
        Date first = read.events.front().start, last = first;
        for (const auto& event : read.events) {
            first = std::min(first, event.start);
            last = std::max(last, event.start);
        }
        EXPECT_EQ(first, march);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace
} // namespace tirak
