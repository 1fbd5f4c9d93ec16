// A read drops nothing that fits: large and costly calendars, beside an ordinary weekly one in
// either order, show every occurrence the read's work and room can hold, as libical's walk gives
// them, and only a calendar that needs more than its share is said cut short. Counted in the read's
// steps, so the outcome does not depend on the machine.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreClocks.h"
#include "TirakCore/testing/RecurrenceWalk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using namespace std::chrono;

const TimeZoneID tehran("Asia/Tehran");

std::string fileOf(const std::string& events) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n"; }

// One event of a load: its start as a file writes it ("19500315" for a date, "20190101T000000Z"), its
// rule, and any more lines of it ("EXDATE:20260101T000000Z").
struct LoadEvent {
    std::string start;
    std::string rule;
    std::string lines;
};

std::string textOf(const std::vector<LoadEvent>& events, const std::string& title)
{
    std::string text;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const LoadEvent& event = events[i];
        text += "BEGIN:VEVENT\r\nUID:" + title + std::to_string(i) + "\r\nSUMMARY:" + title + "\r\nDTSTART"
                + (event.start.size() == 8 ? ";VALUE=DATE:" : ":") + event.start + "\r\n";
        if (!event.rule.empty()) text += "RRULE:" + event.rule + "\r\n";
        text += event.lines + "END:VEVENT\r\n";
    }
    return text;
}

// `count` events from dates spread over `from` … `to`, their months and days.
std::vector<LoadEvent> spread(int count, int from, int to, const std::function<std::string(int)>& ruleOf,
                              const char* time = "")
{
    std::vector<LoadEvent> events;
    for (int i = 0; i < count; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d%02d%02d%s", from + (to - from) * i / std::max(1, count - 1),
                      1 + i % 12, 1 + (i * 7) % 28, time);
        events.push_back({date, ruleOf(i)});
    }
    return events;
}

std::vector<LoadEvent> same(int count, const LoadEvent& event) { return std::vector<LoadEvent>(count, event); }

// The instants an event's EXDATE lines exclude (times in UTC).
std::set<Date> excludedBy(const LoadEvent& event)
{
    std::set<Date> excluded;
    for (std::size_t at = event.lines.find("EXDATE:"); at != std::string::npos; at = event.lines.find("EXDATE:", at + 1)) {
        const icaltimetype time = icaltime_from_string(event.lines.substr(at + 7, 16).c_str());
        excluded.insert(calendarexpansion::dateFromSeconds(icaltime_as_timet(time)));
    }
    return excluded;
}

// The starts libical's walk gives the events in [from, to), all-day ones at midnight in Tehran. Rules
// whose times come in order need no look past the window (`late`).
std::vector<Date> libicalStarts(const std::vector<LoadEvent>& events, Date from, Date to, int late = 400)
{
    static std::map<std::string, WalkedTimes> walked; // loads repeat their events
    std::vector<Date> starts;
    for (const LoadEvent& event : events) {
        const std::string key = event.start + event.rule + std::to_string(to.time_since_epoch().count()) + "/"
                                + std::to_string(late);
        auto found = walked.find(key);
        if (found == walked.end()) {
            const recurrence::WallSeconds through = calendarexpansion::floorSeconds(to) + 2 * recurrence::secondsPerDay;
            found = walked.emplace(key, walkedTimes({event.start, event.rule}, through, late)).first;
        }
        const bool allDay = event.start.size() == 8;
        const std::set<Date> excluded = excludedBy(event);
        for (const auto& [wall, times] : found->second) {
            // A time in UTC is its instant; a date is the day's midnight in Tehran (+03:30 all year now).
            const Date start = calendarexpansion::dateFromSeconds(wall) - (allDay ? minutes(210) : minutes(0));
            if (start >= from && start < to && !excluded.contains(start)) starts.push_back(start);
        }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

struct Load {
    const char* name;
    std::vector<LoadEvent> events;
    Date from;
    Date to;
    bool readWhole; // its calendar shows all it holds in the window
};

const Date march = utcOf(year{2026} / March / 1) - minutes(210);
const Date april = utcOf(year{2026} / April / 1) - minutes(270); // Tehran keeps +03:30 all year

std::vector<Load> loads()
{
    const auto yearly = [](int) { return std::string("FREQ=YEARLY"); };
    return {
        {"18,000 yearly all-day events from 1950-2019", spread(18'000, 1950, 2019, yearly), march, april, true},
        {"6 Dangi first-leap-month birthdays from 1950",
         same(6, {"19500223", "RSCALE=DANGI;FREQ=YEARLY;BYMONTH=1L;BYMONTHDAY=5;SKIP=FORWARD"}), march, april, true},
        {"50 Chinese last days of the month, over 2026",
         same(50, {"20240110", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=-1"}), utcOf(year{2026} / January / 1) - minutes(210),
         utcOf(year{2027} / January / 1) - minutes(210), true},
        {"one minutely series from 2019", same(1, {"20190101T000000Z", "FREQ=MINUTELY"}), march, april, false},
        {"3,000 secondly series from 2026", same(3000, {"20260101T000000Z", "FREQ=SECONDLY"}), march, april, false},
    };
}

const std::string weeklyEvent = "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:W\r\nDTSTART:20260105T090000\r\n"
                                "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";

std::vector<Date> startsTitled(const CalendarStore::Read& read, const std::string& title)
{
    std::vector<Date> starts;
    for (const auto& event : read.events)
        if (event.title == title) starts.push_back(event.start);
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::vector<Date> mondaysOf(Date from, Date to)
{
    std::vector<Date> mondays;
    // 09:00 in Tehran.
    for (Date day = utcOf(year{2026} / January / 5, minutes(330)); day < to; day += days(7))
        if (day >= from) mondays.push_back(day);
    return mondays;
}

TEST_F(CalendarStoreTest, LoadsBesideAWeeklyCalendarShowAllThatFitsAndNameOnlyTheCalendarCutShort)
{
    for (const Load& load : loads()) {
        SCOPED_TRACE(load.name);
        TempDir folder;
        writeCalendar(folder / "load.ics", fileOf(textOf(load.events, "L")));
        writeCalendar(folder / "weekly.ics", fileOf(weeklyEvent));
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        const auto calendars = store.calendars();
        const PersonalCalendar costly = calendarTitled(calendars, "load");
        const PersonalCalendar weekly = calendarTitled(calendars, "weekly");
        const std::vector<Date> expected = load.readWhole ? libicalStarts(load.events, load.from, load.to)
                                                          : std::vector<Date>{};
        for (const auto& order : {std::vector{costly, weekly}, std::vector{weekly, costly}}) {
            SCOPED_TRACE(order.front().title + " first");
            const auto read = store.read(load.from, load.to - microseconds(1), order, tehran);
            EXPECT_EQ(startsTitled(read, "W"), mondaysOf(load.from, load.to));
            const std::vector<std::string> named = load.readWhole ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{costly.identifier};
            EXPECT_EQ(read.cutShort, named);
            const std::vector<Date> shown = startsTitled(read, "L");
            if (load.readWhole) {
                EXPECT_EQ(shown.size(), expected.size());
                EXPECT_EQ(shown, expected);
            } else {
                // A flood keeps its earliest, as many as the read has room for beside the weekly one.
                EXPECT_EQ(shown.size(), calendarexpansion::maxOccurrencesPerRead - mondaysOf(load.from, load.to).size());
            }
        }
    }
}

// Loads of several calendars: the ones whose occurrences fit show them whole whatever the others do, and
// a flood keeps its earliest, as many as the others leave of the read's room, so the read keeps all that
// fits in it. Read in the calendars' order and reversed.
struct LoadCalendar {
    std::string title;
    std::vector<LoadEvent> events;
    // For a flood: the starts of its first occurrences in the window, each of its series' in turn; it is
    // said cut short and keeps what the others leave. Otherwise it shows all libical gives.
    std::function<std::vector<Date>(Date from, Date to, std::size_t count)> floodStarts;
};

struct MixedLoad {
    const char* name;
    std::vector<LoadCalendar> calendars;
    Date from;
    Date to;
};

// A series every `period` from `first`, the first `count` of its times in [from, to), or fewer where it ends.
auto every(Date first, seconds period, std::size_t ends = SIZE_MAX)
{
    return [first, period, ends](Date from, Date to, std::size_t count) {
        std::vector<Date> starts;
        const auto skipped = first >= from ? 0 : (from - first + period - microseconds(1)) / period;
        for (auto at = static_cast<std::size_t>(skipped); starts.size() < count && at < ends; ++at) {
            const Date start = first + period * static_cast<std::int64_t>(at);
            if (start >= to) break;
            starts.push_back(start);
        }
        return starts;
    };
}

// `series`, with `extra` among its times.
auto with(std::function<std::vector<Date>(Date, Date, std::size_t)> series, Date extra)
{
    return [series, extra](Date from, Date to, std::size_t count) {
        std::vector<Date> starts = series(from, to, count);
        if (extra >= from && extra < to) starts.insert(std::lower_bound(starts.begin(), starts.end(), extra), extra);
        starts.resize(std::min(starts.size(), count));
        return starts;
    };
}

std::vector<MixedLoad> mixedLoads()
{
    const auto yearly = [](int) { return std::string("FREQ=YEARLY"); };
    const auto mondaysOfMarch = [](int) { return std::string("FREQ=YEARLY;BYMONTH=3;BYDAY=MO;COUNT=100000"); };
    const auto birthdays = [&] { return LoadCalendar{"B", spread(6'000, 1950, 2019, yearly), {}}; };
    const auto weekly = [] { return LoadCalendar{"W", {{"20260105T053000Z", "FREQ=WEEKLY"}}, {}}; };
    const auto minutely = [] {
        return LoadCalendar{"M", {{"20190101T000017Z", "FREQ=MINUTELY"}},
                            every(utcOf(year{2019} / January / 1, seconds(17)), minutes(1))};
    };
    const Date day = utcOf(year{2026} / March / 17) - minutes(210);
    const Date eighth = utcOf(year{2026} / March / 8) - minutes(210), ninth = eighth + days(1);
    const Date newYear = utcOf(year{2026} / January / 1);
    // Calendars of a daily event each, every fifth with a weekly one too whose exclusion falls in the week.
    const auto smallCalendars = [](int count) {
        std::vector<LoadCalendar> calendars;
        for (int i = 0; i < count; ++i) {
            LoadCalendar calendar{"D" + std::to_string(i), {{"20260101T053000Z", "FREQ=DAILY"}}, {}};
            if (i % 5 == 0)
                calendar.events.push_back({"20260105T063000Z", "FREQ=WEEKLY;BYDAY=MO,TH", "EXDATE:20260312T063000Z\r\n"});
            calendars.push_back(std::move(calendar));
        }
        return calendars;
    };
    const auto besides = [](std::vector<LoadCalendar> calendars, LoadCalendar flood) {
        calendars.push_back(std::move(flood));
        return calendars;
    };
    return {
        {"10 quarter-hourly series, each excluding its own start, beside a weekly event",
         {{"Q", same(10, {"20260101T000000Z", "FREQ=MINUTELY;INTERVAL=15", "EXDATE:20260101T000000Z\r\n"}),
           every(newYear, minutes(15))},
          weekly()},
         march, april},
        {"10 secondly series whose exclusion excludes nothing beside a weekly event",
         {{"S", same(10, {"20260101T000000Z", "FREQ=SECONDLY", "EXDATE:20251231T120000Z\r\n"}), every(newYear, seconds(1))},
          weekly()},
         march, april},
        {"10 minutely series, each with an extra time between two of its first, beside a weekly event",
         {{"R", same(10, {"20260228T200017Z", "FREQ=MINUTELY", "RDATE:20260228T203042Z\r\n"}),
           with(every(utcOf(year{2026} / February / 28, hours(20) + seconds(17)), minutes(1)),
                utcOf(year{2026} / February / 28, hours(20) + minutes(30) + seconds(42)))},
          weekly()},
         march, april},
        {"100 secondly series, each excluding its own start, beside 6,000 yearly birthdays",
         {{"S", same(100, {"20260101T000000Z", "FREQ=SECONDLY", "EXDATE:20260101T000000Z\r\n"}), every(newYear, seconds(1))},
          birthdays()},
         march, april},
        {"1,100 small calendars beside a minutely series, a week", besides(smallCalendars(1'100), minutely()), eighth,
         eighth + days(7)},
        {"3,000 small calendars beside a secondly series, a day",
         besides(smallCalendars(3'000), {"S", {{"20260101T000000Z", "FREQ=SECONDLY"}}, every(newYear, seconds(1))}), ninth,
         ninth + days(1)},
        {"a minutely series from 2019 beside 6,000 yearly birthdays and a weekly event",
         {minutely(), birthdays(), weekly()}, march, april},
        {"9,800 minutes from 5 March beside 6,000 yearly birthdays",
         {{"M", {{"20260305T000017Z", "FREQ=MINUTELY;COUNT=9800"}},
           every(utcOf(year{2026} / March / 5, seconds(17)), minutes(1), 9'800)},
          birthdays()},
         march, april},
        {"3,000 secondly series beside 100 Chinese yearly events and a weekly event",
         {{"S", same(3'000, {"20260101T000000Z", "FREQ=SECONDLY"}), every(utcOf(year{2026} / January / 1), seconds(1))},
          {"C", spread(100, 1950, 2020, [](int) { return std::string("RSCALE=CHINESE;FREQ=YEARLY"); }, "T090000"), {}},
          weekly()},
         day, day + days(1)},
        {"1,025 yearly series of March's Mondays from 1900-1905 beside a weekly event",
         {{"Y", spread(1'025, 1900, 1905, mondaysOfMarch), {}}, weekly()}, march, april},
        {"1,500 yearly series of March's Mondays from 1900-1905 beside a weekly event",
         {{"Y", spread(1'500, 1900, 1905, mondaysOfMarch), {}}, weekly()}, march, april},
        {"600 yearly series of March's Mondays in each of two calendars beside a weekly event",
         {{"Y", spread(600, 1900, 1905, mondaysOfMarch), {}}, {"Z", spread(600, 1901, 1905, mondaysOfMarch), {}},
          weekly()},
         march, april},
        {"a minutely series and 3,000 secondly series beside 6,000 yearly birthdays",
         {minutely(), {"S", same(3'000, {"20260101T000000Z", "FREQ=SECONDLY"}), every(utcOf(year{2026} / January / 1), seconds(1))},
          birthdays()},
         march, april},
    };
}

class CalendarStoreMixedLoadTest : public CalendarStoreTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CalendarStoreMixedLoadTest, CalendarsThatFitShowWholeBesideFloodsWhichKeepAllTheRoomLeft)
{
    {
        const MixedLoad load = mixedLoads().at(GetParam());
        SCOPED_TRACE(load.name);
        TempDir folder;
        for (const LoadCalendar& calendar : load.calendars)
            writeCalendar(folder / (calendar.title + ".ics"), fileOf(textOf(calendar.events, calendar.title)));
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        const auto calendars = store.calendars();
        std::vector<PersonalCalendar> order;
        std::map<std::string, std::vector<Date>> whole; // the calendars that fit, by title
        std::size_t fitting = 0, floods = 0;
        for (const LoadCalendar& calendar : load.calendars) {
            order.push_back(calendarTitled(calendars, calendar.title));
            if (calendar.floodStarts) {
                ++floods;
                continue;
            }
            whole[calendar.title] = libicalStarts(calendar.events, load.from, load.to, 1);
            fitting += whole[calendar.title].size();
        }
        ASSERT_LT(fitting, calendarexpansion::maxOccurrencesPerRead);
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn == 0 ? "in order" : "reversed");
            const auto read = store.read(load.from, load.to - microseconds(1), order, tehran);
            std::map<std::string, std::vector<Date>> shownBy; // by title
            std::map<std::string, std::map<std::string, std::vector<Date>>> seriesBy; // by title, then series
            for (const auto& event : read.events) {
                shownBy[*event.title].push_back(event.start);
                seriesBy[*event.title][event.eventIdentifier].push_back(event.start);
            }
            std::vector<std::string> named;
            std::size_t kept = 0;
            for (const LoadCalendar& calendar : load.calendars) {
                SCOPED_TRACE(calendar.title);
                std::vector<Date>& shown = shownBy[calendar.title];
                std::sort(shown.begin(), shown.end());
                kept += shown.size();
                if (!calendar.floodStarts) {
                    EXPECT_EQ(shown, whole[calendar.title]);
                    continue;
                }
                named.push_back(calendarTitled(calendars, calendar.title).identifier);
                // Floods share what the others leave, the odd one to either; each of a flood's series keeps
                // its earliest.
                const std::size_t room = (calendarexpansion::maxOccurrencesPerRead - fitting) / floods;
                EXPECT_NEAR(static_cast<double>(shown.size()), static_cast<double>(room), static_cast<double>(floods - 1));
                const auto& bySeries = seriesBy[calendar.title];
                for (auto [series, starts] : bySeries) {
                    std::sort(starts.begin(), starts.end());
                    EXPECT_EQ(starts, calendar.floodStarts(load.from, load.to, starts.size())) << series;
                    // Its series share its room alike, none left empty.
                    if (calendar.events.size() <= room)
                        EXPECT_NEAR(static_cast<double>(starts.size()), static_cast<double>(room / calendar.events.size()), 1.0)
                            << series;
                }
                if (calendar.events.size() <= room) EXPECT_EQ(bySeries.size(), calendar.events.size());
            }
            std::sort(named.begin(), named.end());
            std::vector<std::string> said = read.cutShort;
            std::sort(said.begin(), said.end());
            EXPECT_EQ(said, named);
            EXPECT_EQ(kept, floods ? calendarexpansion::maxOccurrencesPerRead : fitting);
            std::reverse(order.begin(), order.end());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, CalendarStoreMixedLoadTest, ::testing::Range(std::size_t{0}, mixedLoads().size()));

// Costly series, more than the read's work can finish: as many finish as it allows, and a calendar whose
// series need less than half the work finishes whole beside them. Each series has one day in the week,
// Monday 9 March.
TEST_F(CalendarStoreTest, CostlySeriesFinishAsManyAsTheWorkAllows)
{
    const auto mondaysOfMarch = [](int) { return std::string("FREQ=YEARLY;BYMONTH=3;BYDAY=MO;COUNT=100000"); };
    const Date from = utcOf(year{2026} / March / 8) - minutes(210), to = from + days(7);
    const Date monday = from + days(1);
    struct Costly {
        const char* name;
        std::vector<int> counts; // series per calendar
        std::vector<bool> whole; // the calendars read whole
    };
    for (const Costly& load : {Costly{"10,000 alone", {10'000}, {false}},
                               Costly{"800 beside 10,000", {800, 10'000}, {true, false}}}) {
        SCOPED_TRACE(load.name);
        TempDir folder;
        for (std::size_t at = 0; at < load.counts.size(); ++at) {
            const std::string title = "Y" + std::to_string(at);
            writeCalendar(folder / (title + ".ics"), fileOf(textOf(spread(load.counts[at], 1900, 1905, mondaysOfMarch), title)));
        }
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        std::vector<PersonalCalendar> order;
        for (std::size_t at = 0; at < load.counts.size(); ++at)
            order.push_back(calendarTitled(store.calendars(), "Y" + std::to_string(at)));
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn == 0 ? "in order" : "reversed");
            const auto read = store.read(from, to - microseconds(1), order, tehran);
            std::size_t finished = 0;
            for (std::size_t at = 0; at < load.counts.size(); ++at) {
                const std::string title = "Y" + std::to_string(at);
                const std::vector<Date> shown = startsTitled(read, title);
                finished += shown.size();
                EXPECT_EQ(shown, std::vector<Date>(shown.size(), monday)) << title;
                const PersonalCalendar calendar = calendarTitled(store.calendars(), title);
                const bool named = std::find(read.cutShort.begin(), read.cutShort.end(), calendar.identifier)
                                   != read.cutShort.end();
                EXPECT_EQ(named, !load.whole[at]) << title;
                if (load.whole[at]) EXPECT_EQ(shown.size(), static_cast<std::size_t>(load.counts[at])) << title;
            }
            EXPECT_GE(finished, 1'500u);
            std::reverse(order.begin(), order.end());
        }
    }
}

// Twenty thousand yearly birthdays over a year, twice the room: the read keeps each series' share, the
// first ten thousand in the file, not the year's earliest ten thousand days.
TEST_F(CalendarStoreTest, TwentyThousandBirthdaysOverAYearKeepTheFirstInTheirFile)
{
    TempDir folder;
    const std::vector<LoadEvent> events = spread(20'000, 1950, 2019, [](int) { return std::string("FREQ=YEARLY"); });
    writeCalendar(folder / "birthdays.ics", fileOf(textOf(events, "B")));
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const Date newYear = utcOf(year{2026} / January / 1) - minutes(210);
    const auto read = store.read(newYear, newYear + days(365) - microseconds(1), store.calendars(), tehran);
    EXPECT_EQ(read.cutShort.size(), 1u);
    std::set<std::string> kept;
    std::map<unsigned, int> byMonth;
    for (const auto& event : read.events) {
        kept.insert(event.eventIdentifier);
        ++byMonth[static_cast<unsigned>(year_month_day(floor<days>(event.start + minutes(210))).month())];
    }
    std::set<std::string> first;
    for (int i = 0; i < 10'000; ++i) first.insert("B" + std::to_string(i));
    EXPECT_EQ(kept, first);
    for (const auto& [month, count] : byMonth) EXPECT_NEAR(count, 10'000 / 12, 50) << month;
}

// Twenty thousand weekly events in one calendar: a day's read shows every one of that weekday.
TEST_F(CalendarStoreTest, TwentyThousandWeeklyEventsShowTheirDayWhole)
{
    TempDir folder;
    const auto weekly = [](int) { return std::string("FREQ=WEEKLY"); };
    const std::vector<LoadEvent> events = spread(20'000, 2000, 2025, weekly, "T090000");
    writeCalendar(folder / "many.ics", fileOf(textOf(events, "L")));
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const Date day = utcOf(year{2026} / March / 16) - minutes(210);
    const auto read = store.read(day, day + hours(24) - microseconds(1), store.calendars(), tehran);
    EXPECT_TRUE(read.cutShort.empty());
    std::size_t mondays = 0;
    for (const LoadEvent& event : events) {
        const int y = std::stoi(event.start.substr(0, 4)), m = std::stoi(event.start.substr(4, 2)),
                  d = std::stoi(event.start.substr(6, 2));
        mondays += weekday(sys_days(year{y} / m / d)) == Monday;
    }
    EXPECT_EQ(read.events.size(), mondays);
}

} // namespace
} // namespace tirak
