// A read shares its work among every series of every calendar: beside loads of costly series (lunar
// birthdays, yearly events of other calendars, rules that would take all the work), an ordinary weekly
// event shows its month wherever it stands, and only a calendar whose own series ran out says so.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/recurrence/Recurrence.h"
#include "TirakCore/recurrence/Scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using namespace std::chrono;

const Date march = utcOf(year{2026} / March / 1);
const Date april = utcOf(year{2026} / April / 1);
const TimeZoneID tehran("Asia/Tehran");

const std::string weeklyEvent = "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:W\r\nDTSTART:20260105T090000\r\n"
                                "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";

std::string fileOf(const std::string& events) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n"; }

// `count` events, the `i`th from the date `startOf(i)` gives ("19500315", or with a time) by `ruleOf(i)`.
std::string eventsOf(int count, const std::function<std::string(int)>& startOf,
                     const std::function<std::string(int)>& ruleOf)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string start = startOf(i);
        text += "BEGIN:VEVENT\r\nUID:load" + std::to_string(i) + "\r\nSUMMARY:L\r\nDTSTART"
                + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + ruleOf(i) + "\r\nEND:VEVENT\r\n";
    }
    return text;
}

// A date in `from` … `to`, spread over the events and their months and days.
std::string spreadDate(int i, int count, int from, int to, bool timed = false)
{
    char text[32];
    std::snprintf(text, sizeof text, timed ? "%04d%02d%02dT090000" : "%04d%02d%02d",
                  from + (to - from) * i / std::max(1, count - 1), 1 + i % 12, 1 + (i * 7) % 28);
    return text;
}

std::string every(const std::string& rule) { return rule; }

struct Load {
    const char* name;
    std::string events;
    bool readWhole; // the load's own calendar reads its month whole
};

std::vector<Load> loads()
{
    const auto birthday = [](const char* scale) {
        return [scale](int i) {
            return std::string("RSCALE=") + scale + ";FREQ=YEARLY;BYMONTH=" + std::to_string(1 + i % 12)
                   + ";BYMONTHDAY=30;SKIP=FORWARD";
        };
    };
    return {
        {"300 all-day Umm al-Qura yearly events from 1950-2020",
         eventsOf(300, [](int i) { return spreadDate(i, 300, 1950, 2020); },
                  [](int) { return every("RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY"); }),
         true},
        {"100 Chinese yearly events from 1950-2020",
         eventsOf(100, [](int i) { return spreadDate(i, 100, 1950, 2020, true); },
                  [](int) { return every("RSCALE=CHINESE;FREQ=YEARLY"); }),
         true},
        {"50 Umm al-Qura lunar birthdays from 1940-1995",
         eventsOf(50, [](int i) { return spreadDate(i, 50, 1940, 1995); }, birthday("ISLAMIC-UMALQURA")), true},
        {"20 Chinese lunar birthdays from 1940-1995",
         eventsOf(20, [](int i) { return spreadDate(i, 20, 1940, 1995); }, birthday("CHINESE")), true},
        {"a Chinese 30th of every month from 1990",
         eventsOf(1, [](int) { return std::string("19900301"); },
                  [](int) { return every("RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD"); }),
         true},
        {"three counts walked through the Chinese calendar since 826",
         eventsOf(3, [](int) { return std::string("08261205T090558"); },
                  [](int) { return every("RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"); }),
         false},
    };
}

std::vector<Date> mondaysOfMarch()
{
    std::vector<Date> mondays;
    // 09:00 in Tehran, 05:30 UTC.
    for (const int day : {2, 9, 16, 23, 30}) mondays.push_back(utcOf(year{2026} / March / day, minutes(5 * 60 + 30)));
    return mondays;
}

std::vector<Date> weeklyStarts(const CalendarStore::Read& read)
{
    std::vector<Date> starts;
    for (const auto& event : read.events)
        if (event.title == "W") starts.push_back(event.start);
    std::sort(starts.begin(), starts.end());
    return starts;
}

bool saidCutShort(const CalendarStore::Read& read, const PersonalCalendar& calendar)
{
    return std::find(read.cutShort.begin(), read.cutShort.end(), calendar.identifier) != read.cutShort.end();
}

TEST_F(CalendarStoreTest, AnOrdinarySeriesShowsItsMonthBesideEveryLoadWhereverItStands)
{
    for (const Load& load : loads()) {
        SCOPED_TRACE(load.name);
        TempDir folder;
        writeCalendar(folder / "load.ics", fileOf(load.events));
        writeCalendar(folder / "weekly.ics", fileOf(weeklyEvent));
        writeCalendar(folder / "first.ics", fileOf(weeklyEvent + load.events));
        writeCalendar(folder / "last.ics", fileOf(load.events + weeklyEvent));
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        const auto calendars = store.calendars();
        const PersonalCalendar costly = calendarTitled(calendars, "load");
        const PersonalCalendar weekly = calendarTitled(calendars, "weekly");

        // Beside the load in another calendar, read before it or after it.
        for (const auto& order : {std::vector{costly, weekly}, std::vector{weekly, costly}}) {
            SCOPED_TRACE(order.front().title + " first");
            const auto read = store.read(march, april, order, tehran);
            EXPECT_EQ(weeklyStarts(read), mondaysOfMarch());
            EXPECT_FALSE(saidCutShort(read, weekly));
            EXPECT_EQ(saidCutShort(read, costly), !load.readWhole);
        }
        // In the load's own file, first or last of its events.
        for (const char* title : {"first", "last"}) {
            SCOPED_TRACE(title);
            const PersonalCalendar both = calendarTitled(calendars, title);
            const auto read = store.read(march, april, {both}, tehran);
            EXPECT_EQ(weeklyStarts(read), mondaysOfMarch());
            EXPECT_EQ(saidCutShort(read, both), !load.readWhole);
        }
    }
}

// The times the engine gives the load's series in the window (wall times in Tehran), its scales asking
// ICU everything.
std::size_t askedTimes(const std::vector<std::pair<std::string, std::string>>& series, const char* from,
                       const char* through)
{
    recurrence::Scale::setSharing(false);
    std::size_t times = 0;
    for (const auto& [start, rule] : series) {
        icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.c_str());
        recurrence::forEachTime(parsed, icaltime_from_string(start.c_str()),
                                recurrence::wallSecondsOf(icaltime_from_string(from)),
                                recurrence::wallSecondsOf(icaltime_from_string(through)),
                                [](std::int64_t) { return true; }, [&](recurrence::WallSeconds, int count) {
                                    times += static_cast<std::size_t>(count);
                                    return true;
                                });
        icalmemory_free_buffer(parsed.rscale);
    }
    recurrence::Scale::setSharing(true);
    return times;
}

// Lunar calendars of every kind at once beside the weekly event, over the month grid around March, the
// month alone and the year: each read whole within the read's work, its times those the engine gives
// asking ICU everything; and again, when the answers its first read found are shared.
TEST_F(CalendarStoreTest, LunarCalendarsTogetherAreReadWholeWithTheirTimes)
{
    using Series = std::vector<std::pair<std::string, std::string>>;
    const auto seriesOf = [](int count, int from, int to, bool timed, const std::function<std::string(int)>& ruleOf) {
        Series series;
        for (int i = 0; i < count; ++i) series.emplace_back(spreadDate(i, count, from, to, timed), ruleOf(i));
        return series;
    };
    const auto birthday = [](const char* scale, const char* month) {
        return [scale, month](int i) {
            return std::string("RSCALE=") + scale + ";FREQ=YEARLY;BYMONTH=" + std::to_string(1 + i % 12) + month
                   + ";BYMONTHDAY=" + (*month ? "5" : "30") + ";SKIP=FORWARD";
        };
    };
    struct Case {
        const char* name;
        std::vector<Series> loads;
        Date from, to;
        const char *wallFrom, *wallThrough;
    };
    const Case cases[] = {
        {"the month grid",
         {seriesOf(300, 1950, 2020, false, [](int) { return std::string("RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY"); }),
          seriesOf(100, 1950, 2020, true, [](int) { return std::string("RSCALE=CHINESE;FREQ=YEARLY"); }),
          seriesOf(50, 1940, 1995, false, birthday("ISLAMIC-UMALQURA", "")),
          seriesOf(50, 1940, 1995, false, birthday("DANGI", "")),
          Series{{"20000101", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=1,15"}},
          seriesOf(300, 1950, 2020, false, [](int) { return std::string("RSCALE=HEBREW;FREQ=YEARLY"); })},
         utcOf(year{2026} / February / 15, -minutes(3 * 60 + 30)), utcOf(year{2026} / April / 12, -minutes(3 * 60 + 30)),
         "20260215T000000", "20260411T235959"},
        {"Dangi leap-month birthdays in March",
         {seriesOf(20, 1950, 2020, false, birthday("DANGI", "L"))},
         march - minutes(3 * 60 + 30), april - minutes(3 * 60 + 30), "20260301T000000", "20260331T235959"},
        {"Chinese month ends over the year",
         {seriesOf(50, 1950, 2020, true, [](int) { return std::string("RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=-1"); })},
         utcOf(year{2026} / January / 1, -minutes(3 * 60 + 30)), utcOf(year{2027} / January / 1, -minutes(3 * 60 + 30)),
         "20260101T000000", "20261231T235959"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        std::size_t expected = 0;
        for (std::size_t i = 0; i < c.loads.size(); ++i) {
            std::string events;
            for (std::size_t j = 0; j < c.loads[i].size(); ++j) {
                const auto& [start, rule] = c.loads[i][j];
                events += "BEGIN:VEVENT\r\nUID:load" + std::to_string(j) + "\r\nSUMMARY:L\r\nDTSTART"
                          + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
            }
            writeCalendar(folder / ("load" + std::to_string(i) + ".ics"), fileOf(events));
            expected += askedTimes(c.loads[i], c.wallFrom, c.wallThrough);
        }
        writeCalendar(folder / "weekly.ics", fileOf(weeklyEvent));
        EXPECT_GT(expected, 0u);
        for (const char* pass : {"first read", "read again"}) {
            SCOPED_TRACE(pass);
            const CalendarStore store({folder / "none", {folder.path()}}, preferences);
            const auto read = store.read(c.from, c.to, store.calendars(), tehran);
            EXPECT_TRUE(read.cutShort.empty());
            // The read also shows what overlaps the window from before it or starts as it ends.
            const auto loaded = static_cast<std::size_t>(std::count_if(read.events.begin(), read.events.end(), [&](const auto& event) {
                return event.title == "L" && event.start >= c.from && event.start < c.to;
            }));
            EXPECT_EQ(loaded, expected);
            EXPECT_GE(weeklyStarts(read).size(), 4u);
        }
    }
}

// Behind a thousand series that each need a little, and one that would take everything, the last
// series of the folder still finishes.
TEST_F(CalendarStoreTest, ASeriesThatNeedsLittleFinishesBehindManyThatNeedMore)
{
    TempDir folder;
    const std::string many = eventsOf(
        1000, [](int i) { return spreadDate(i, 1000, 2000, 2025, true); }, [](int) { return std::string("FREQ=WEEKLY"); });
    const std::string hostile =
        eventsOf(1, [](int) { return std::string("08261205T090558"); },
                 [](int) { return std::string("RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"); });
    writeCalendar(folder / "a.ics", fileOf(hostile + many));
    writeCalendar(folder / "b.ics", fileOf(weeklyEvent));
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const auto calendars = store.calendars();
    const auto read = store.read(march, april, {calendarTitled(calendars, "a"), calendarTitled(calendars, "b")}, tehran);
    EXPECT_EQ(weeklyStarts(read), mondaysOfMarch());
    EXPECT_EQ(read.cutShort, std::vector<std::string>{calendarTitled(calendars, "a").identifier});
    // Every weekly event of the thousand shows its four or five days of March.
    std::size_t loaded = 0;
    for (const auto& event : read.events) loaded += event.title == "L";
    EXPECT_GE(loaded, 4000u);
}

// Two hundred secondly series flood the room a read has for occurrences; the weekly event in their file
// keeps its five Mondays, and the floods share the rest, each its earliest seconds of March.
TEST_F(CalendarStoreTest, SeriesThatFloodShareTheRoomLeftAndLeaveOthersTheirs)
{
    TempDir folder;
    // 00:00 in Tehran on the first of March.
    const std::string secondly =
        eventsOf(200, [](int) { return std::string("20260228T203000Z"); }, [](int) { return std::string("FREQ=SECONDLY"); });
    writeCalendar(folder / "a.ics", fileOf(weeklyEvent + secondly));
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const PersonalCalendar calendar = calendarTitled(store.calendars(), "a");
    const auto read = store.read(march, april, {calendar}, tehran);
    EXPECT_EQ(read.cutShort, std::vector<std::string>{calendar.identifier});
    EXPECT_LE(read.events.size(), calendarexpansion::maxOccurrencesPerRead);
    EXPECT_EQ(weeklyStarts(read), mondaysOfMarch());
    // Some fifty seconds of each of the two hundred, the share the Mondays leave them.
    std::map<std::string, int> seconds;
    for (const auto& event : read.events) {
        if (event.title != "L") continue;
        ++seconds[event.eventIdentifier];
        EXPECT_LT(event.start, march + std::chrono::seconds(50));
    }
    EXPECT_EQ(seconds.size(), 200u);
    for (const auto& [identifier, count] : seconds) EXPECT_GE(count, 49) << identifier;
}

} // namespace
} // namespace tirak
