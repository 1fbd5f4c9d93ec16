// Series that began long before the window read: the walk starts close to the
// window, and counted series still end where their count ends.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace std::chrono;

// Year 1 began on a Monday, as 2 March 2026 does.
constexpr sys_days yearOne = year{1} / January / 1;
constexpr sys_days monday = year{2026} / March / 2;

Date utcOf(sys_days day, seconds time = seconds(0)) { return Date(duration_cast<microseconds>(day.time_since_epoch() + time)); }

std::string utcText(sys_days day, int hour = 0)
{
    const year_month_day ymd(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d0000Z", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour);
    return text;
}

// One event "S" from `start` by `rule`, with more lines after the rule.
std::string oneSeries(const std::string& start, const std::string& rule, const std::string& more = "")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:long\r\nSUMMARY:S\r\nDTSTART:" + start + "\r\nRRULE:"
           + rule + "\r\n" + more + "END:VEVENT\r\n" + "END:VCALENDAR\r\n";
}

// Every `step` from `first`, as far as the window reaches.
std::vector<Date> every(Date first, microseconds step, Date from, Date through)
{
    std::vector<Date> starts;
    Date at = first + ((from - first + step - microseconds(1)) / step) * step;
    for (; at <= through; at += step) starts.push_back(at);
    return starts;
}

struct Read {
    std::vector<Date> starts;
    bool cutShort = false;
};

Read readOne(const std::string& text, Date from, Date through, Preferences& preferences)
{
    TempDir folder;
    writeCalendar(folder / "c.ics", text);
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const auto read = store.read(from, through, store.calendars(), TimeZoneID::utc());
    Read found{{}, !read.cutShort.empty()};
    for (const auto& event : seen(read.events)) found.starts.push_back(event.start);
    return found;
}

TEST_F(CalendarStoreTest, LongSeriesShowTheirOccurrencesInAFarWindowForEveryFrequency)
{
    const Date from = utcOf(monday, hours(12));
    const std::int64_t daysSince = (monday - yearOne).count();
    const struct {
        const char* rule;
        Date through;
        std::vector<Date> starts;
    } cases[] = {
        {"FREQ=SECONDLY;INTERVAL=7", from + seconds(30),
         every(utcOf(yearOne), seconds(7), from, from + seconds(30))},
        {"FREQ=MINUTELY;INTERVAL=13", from + hours(1), every(utcOf(yearOne), minutes(13), from, from + hours(1))},
        {"FREQ=HOURLY;INTERVAL=5", from + days(1), every(utcOf(yearOne), hours(5), from, from + days(1))},
        {"FREQ=HOURLY", from + hours(3), every(utcOf(yearOne), hours(1), from, from + hours(3))},
        // Hours of Mondays in March only, a cycle of whole days.
        {"FREQ=HOURLY;BYMONTH=3;BYDAY=MO", utcOf(monday + days(7), hours(2)),
         {utcOf(monday, hours(12)), utcOf(monday, hours(13)), utcOf(monday, hours(14)), utcOf(monday, hours(15)),
          utcOf(monday, hours(16)), utcOf(monday, hours(17)), utcOf(monday, hours(18)), utcOf(monday, hours(19)),
          utcOf(monday, hours(20)), utcOf(monday, hours(21)), utcOf(monday, hours(22)), utcOf(monday, hours(23)),
          utcOf(monday + days(7)), utcOf(monday + days(7), hours(1)), utcOf(monday + days(7), hours(2))}},
        {"FREQ=DAILY;INTERVAL=3", from + days(9), every(utcOf(yearOne), days(3), from, from + days(9))},
        {"FREQ=WEEKLY;INTERVAL=2", from + days(30), every(utcOf(yearOne), days(14), from, from + days(30))},
        {"FREQ=MONTHLY;BYMONTHDAY=2,20", utcOf(monday + days(20)),
         {utcOf(monday + days(18))}}, // the 2nd at midnight is before noon
        {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=3", from + days(400),
         {utcOf(monday + days(1)), utcOf(monday + days(366))}},
        // Counted series that end inside the window, each one way of counting: a plain daily count,
        // two a week, the hours of Mondays, a plain hourly one and a monthly one.
        {"FREQ=DAILY;COUNT=", from + days(10), {}},
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=", from + days(20), {}},
        {"FREQ=HOURLY;BYDAY=MO;COUNT=", from + days(10), {}},
        {"FREQ=HOURLY;COUNT=", from + days(1), {}},
        {"FREQ=MONTHLY;COUNT=", from + days(90), {}},
    };
    // The counts, and what they leave in the window.
    const std::map<std::string, std::pair<std::int64_t, std::vector<Date>>> counted = {
        // Up to Thursday 5 March.
        {"FREQ=DAILY;COUNT=", {daysSince + 4, {utcOf(monday + days(1)), utcOf(monday + days(2)), utcOf(monday + days(3))}}},
        // Up to Wednesday 4 March: two a week before it, then Monday and Wednesday.
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=", {daysSince / 7 * 2 + 2, {utcOf(monday + days(2))}}},
        // The Mondays' hours up to 2 March 14:00.
        {"FREQ=HOURLY;BYDAY=MO;COUNT=", {daysSince / 7 * 24 + 15, {utcOf(monday, hours(12)), utcOf(monday, hours(13)),
                                                                  utcOf(monday, hours(14))}}},
        // Up to 2 March 13:00.
        {"FREQ=HOURLY;COUNT=", {daysSince * 24 + 14, {utcOf(monday, hours(12)), utcOf(monday, hours(13))}}},
        // Every month from January of year 1 up to April 2026.
        {"FREQ=MONTHLY;COUNT=", {2025 * 12 + 4, {utcOf(monday + days(31))}}},
    };
    for (const auto& c : cases) {
        std::string rule = c.rule;
        std::vector<Date> expected = c.starts;
        if (const auto found = counted.find(rule); found != counted.end()) {
            rule += std::to_string(found->second.first);
            expected = found->second.second;
        }
        SCOPED_TRACE(rule);
        // Monthly from the 2nd, so that the count's last lands in the window.
        const std::string start = rule.starts_with("FREQ=MONTHLY;COUNT") ? "00010102T000000Z" : "00010101T000000Z";
        const Read read = readOne(oneSeries(start, rule), from, c.through, preferences);
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(read.starts, expected);
    }
}

// Exclusions, extra dates and moved occurrences of a long series apply in a far window, counted or not.
TEST_F(CalendarStoreTest, LongSeriesKeepTheirExceptions)
{
    const std::string exceptions = "EXDATE:" + utcText(monday + days(1), 10) + "\r\nRDATE:" + utcText(monday + days(2), 15)
                                   + "\r\n";
    const std::string moved = "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:Moved\r\nRECURRENCE-ID:" + utcText(monday + days(3), 10)
                              + "\r\nDTSTART:" + utcText(monday + days(3), 18) + "\r\nEND:VEVENT\r\n";
    const std::vector<Date> expected = {utcOf(monday, hours(10)), utcOf(monday + days(2), hours(10)),
                                        utcOf(monday + days(2), hours(15)), utcOf(monday + days(3), hours(18)),
                                        utcOf(monday + days(4), hours(10))};
    for (const std::string rule : {"FREQ=DAILY", "FREQ=DAILY;COUNT=1000000", "FREQ=HOURLY;BYHOUR=10;COUNT=1000000"}) {
        SCOPED_TRACE(rule);
        std::string text = oneSeries("00010101T100000Z", rule, exceptions);
        text.insert(text.find("END:VCALENDAR"), moved);
        const Read read = readOne(text, utcOf(monday), utcOf(monday + days(5)), preferences);
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(read.starts, expected);
    }
}

} // namespace
} // namespace tirak
