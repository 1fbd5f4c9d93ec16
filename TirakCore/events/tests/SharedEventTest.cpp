/*
 * Checks how events are assigned to calendar days and how they survive coding to JSON. One table
 * of cases, each holding an event, a zone, an inclusive day range and the days expected, drives
 * two tests: the first builds an EventDayIndex over the case's own range, the second asks occurs()
 * day by day and compares it with an index over a wider range. Further tests cover the bounds of
 * all-day events, the order of events within a day, and the JSON form with its refusals. A new
 * boundary case added to the table is therefore checked against both the index and occurs().
 */
#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/events/tests/EventTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tirak {
namespace {

using testing::gregorianDay;
using testing::newYork;
using testing::tehran;
using testing::tehranAt;
using testing::utcAt;

SharedEvent timed(Date start, Date end) { return SharedEvent("e", "Event", start, end, false, "347760", "c", tehran); }

// The zone is the event's own, in which its start and end are read as calendar days. It is
// separate from the zone an index files by.
SharedEvent allDay(Date start, Date end, const TimeZoneID& zone = tehran)
{
    return SharedEvent("a", "All day", start, end, true, "347760", "c", zone);
}

std::vector<CivilDay> daysFrom(const CivilDay& first, int count)
{
    std::vector<CivilDay> days;
    for (int i = 0; i < count; ++i) days.push_back(first.addingDays(i));
    return days;
}

// The zone here is the one the index files in, while the events built by the helpers above carry
// Tehran as their own. The expected days must be listed in ascending order, because the test
// compares them as a sequence.
struct FilingCase {
    const char* name;
    SharedEvent event;
    TimeZoneID zone;
    CivilDay from;
    CivilDay through;
    std::vector<CivilDay> filed;
};

// All in March 2026; 20 March is 29 Esfand 1404, 21 March is 1 Farvardin 1405.
std::vector<FilingCase> filingCases()
{
    const CivilDay mar10 = gregorianDay(2026, 3, 10);
    const CivilDay mar11 = gregorianDay(2026, 3, 11);
    const CivilDay early = gregorianDay(2026, 3, 1);
    const CivilDay late = gregorianDay(2026, 3, 31);
    // The end of an event is exclusive: 23:00 on 10 March to 00:00 on 11 March touches the 10th
    // alone, and an end of 00:30 adds the 11th. A zero-length event would vanish under that rule,
    // so it is expected on the day it begins, while an end before the start yields no day at all.
    return {
        {"ending at midnight stays on its day", timed(tehranAt(2026, 3, 10, 23), tehranAt(2026, 3, 11)), tehran, early,
         late, {mar10}},
        {"ending after midnight reaches the next day", timed(tehranAt(2026, 3, 10, 23), tehranAt(2026, 3, 11, 0, 30)),
         tehran, early, late, {mar10, mar11}},
        {"zero length at midnight is on the day it begins", timed(tehranAt(2026, 3, 11), tehranAt(2026, 3, 11)),
         tehran, early, late, {mar11}},
        {"zero length inside a day", timed(tehranAt(2026, 3, 10, 15), tehranAt(2026, 3, 10, 15)), tehran, early, late,
         {mar10}},
        {"ending before it starts is never filed", timed(tehranAt(2026, 3, 10, 15), tehranAt(2026, 3, 10, 14)), tehran,
         early, late, {}},
        {"all-day ending at the last second of its third day",
         allDay(tehranAt(2026, 3, 10), tehranAt(2026, 3, 12, 23, 59, 59)), tehran, early, late, daysFrom(mar10, 3)},
        {"all-day ending at the midnight after its third day", allDay(tehranAt(2026, 3, 10), tehranAt(2026, 3, 13)),
         tehran, early, late, daysFrom(mar10, 3)},
        {"all-day ending where it starts keeps its first day", allDay(tehranAt(2026, 3, 10), tehranAt(2026, 3, 10)),
         tehran, early, late, {mar10}},
        {"all-day keeps its calendar days in another zone", allDay(tehranAt(2026, 3, 10), tehranAt(2026, 3, 13)),
         newYork, early, late, daysFrom(mar10, 3)},
        {"clipped to the range on both sides", timed(tehranAt(2026, 3, 1, 8), tehranAt(2026, 3, 20, 8)), tehran, mar10,
         gregorianDay(2026, 3, 12), daysFrom(mar10, 3)},
        {"outside the range", timed(tehranAt(2026, 3, 1, 8), tehranAt(2026, 3, 1, 9)), tehran, mar10, mar11, {}},
        {"a reversed range files nothing", timed(tehranAt(2026, 3, 10, 8), tehranAt(2026, 3, 10, 9)), tehran, mar11,
         mar10, {}},
        // 22:00 to 23:00 UTC on 20 March is 01:30 to 02:30 on 1 Farvardin in Tehran.
        {"an event given in UTC lands on the Tehran day", timed(utcAt(2026, 3, 20, 22), utcAt(2026, 3, 20, 23)), tehran,
         early, late, {gregorianDay(2026, 3, 21)}},
        {"the same event on the UTC day", timed(utcAt(2026, 3, 20, 22), utcAt(2026, 3, 20, 23)), TimeZoneID::utc(),
         early, late, {gregorianDay(2026, 3, 20)}},
        // 18:00 to 20:00 in New York (EDT) is 01:30 to 03:30 of the next day in Tehran.
        {"an evening in New York is the next morning in Tehran",
         timed(testing::wallAt(2026, 3, 19, 18, 0, 0, std::chrono::minutes(-240)),
               testing::wallAt(2026, 3, 19, 20, 0, 0, std::chrono::minutes(-240))),
         tehran, early, late, {gregorianDay(2026, 3, 20)}},
        // Midnight in New York is not midnight in Tehran: the end is inside the Tehran day.
        {"midnight in New York ends inside a Tehran day",
         timed(testing::wallAt(2026, 3, 19, 23, 0, 0, std::chrono::minutes(-240)),
               testing::wallAt(2026, 3, 20, 0, 0, 0, std::chrono::minutes(-240))),
         tehran, early, late, {gregorianDay(2026, 3, 20)}},
    };
}

TEST(EventDayIndex, FilesEachEventUnderTheDaysItTouches)
{
    for (const auto& c : filingCases()) {
        SCOPED_TRACE(c.name);
        const EventDayIndex index({c.event}, c.from, c.through, c.zone);
        std::vector<CivilDay> filed;
        for (const auto& [day, events] : index.byDay) {
            // A day with no events must have no entry in byDay. The assertion ends the test on
            // failure, so front() below is not reached with an empty list.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events.front(), c.event);
            filed.push_back(day);
        }
        EXPECT_EQ(filed, c.filed);
        // Forty days from the first one run past the end of each range here (1 March reaches 9
        // April), so events() is also asked about days outside the range and must answer with an
        // empty list.
        for (const CivilDay& day : daysFrom(c.from, 40))
            EXPECT_EQ(index.events(day).size(), std::count(c.filed.begin(), c.filed.end(), day)) << day;
    }
}

TEST(SharedEvent, OccursOnTheDaysItWouldBeFiledUnder)
{
    // With a range wide enough nothing is clipped, so occurs() must agree with the filing.
    const CivilDay from = gregorianDay(2026, 2, 1);
    const CivilDay through = gregorianDay(2026, 4, 30);
    for (const auto& c : filingCases()) {
        if (c.through < c.from) continue;
        SCOPED_TRACE(c.name);
        const EventDayIndex index({c.event}, from, through, c.zone);
        // Days without the event are compared too, so an occurs() that is true too often fails
        // just like one that misses a day.
        for (CivilDay day = from; day <= through; day = day.addingDays(1))
            EXPECT_EQ(c.event.occurs(day, c.zone), index.byDay.contains(day)) << day;
    }
}

TEST(SharedEvent, AllDayEndIsTheFirstDayAfterTheEventInItsOwnZone)
{
    const CivilDay mar10 = gregorianDay(2026, 3, 10);
    const CivilDay mar13 = gregorianDay(2026, 3, 13);
    const struct {
        const char* name;
        Date end;
    } ends[] = {
        {"last second of the last day", tehranAt(2026, 3, 12, 23, 59, 59)},
        {"midnight after the last day", tehranAt(2026, 3, 13)},
        {"inside the last day", tehranAt(2026, 3, 12, 12)},
    };
    // The three ends all give 13 March: an end inside 12 March, even at its last second, is
    // carried to the next day, while an end exactly at midnight on the 13th already is that day.
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        const SharedEvent event = allDay(tehranAt(2026, 3, 10), end.end);
        EXPECT_EQ(event.allDayStart, mar10);
        EXPECT_EQ(event.allDayEnd, mar13);
    }
    // Read in UTC the same instants fall on the evening before.
    const SharedEvent inUTC = allDay(tehranAt(2026, 3, 10), tehranAt(2026, 3, 13), TimeZoneID::utc());
    // Tehran is 3:30 ahead of UTC, so midnight on 10 March is 20:30 on the 9th and the start moves
    // back a day. The end becomes 20:30 on the 12th, which lies inside that day, so the exclusive
    // end is still the 13th.
    EXPECT_EQ(inUTC.allDayStart, gregorianDay(2026, 3, 9));
    EXPECT_EQ(inUTC.allDayEnd, gregorianDay(2026, 3, 13));

    const SharedEvent notAllDay = timed(tehranAt(2026, 3, 10), tehranAt(2026, 3, 13));
    EXPECT_EQ(notAllDay.allDayStart, std::nullopt);
    EXPECT_EQ(notAllDay.allDayEnd, std::nullopt);
}

TEST(EventDayIndex, KeepsTheGivenOrderWithinADay)
{
    // The later event is given first on purpose: an index that sorted by start time would swap the
    // two on 10 March and fail.
    const SharedEvent late("late", "Late", tehranAt(2026, 3, 10, 20), tehranAt(2026, 3, 10, 21), false, "347760",
                           std::nullopt, tehran);
    const SharedEvent early("early", "Early", tehranAt(2026, 3, 10, 8), tehranAt(2026, 3, 11, 9), false, "347760",
                            std::nullopt, tehran);
    const EventDayIndex index({late, early}, gregorianDay(2026, 3, 1), gregorianDay(2026, 3, 31), tehran);
    EXPECT_EQ(index.events(gregorianDay(2026, 3, 10)), (std::vector{late, early}));
    EXPECT_EQ(index.events(gregorianDay(2026, 3, 11)), (std::vector{early}));
    EXPECT_TRUE(index.events(gregorianDay(2026, 3, 12)).empty());
}

TEST(SharedEvent, CodingRoundTripsAndLeavesOutAbsentFields)
{
    const SharedEvent day = allDay(tehranAt(2026, 3, 21), tehranAt(2026, 3, 22));
    const Json coded = day.toJson();
    // Comparing the text fixes the member names and their order as well as the values. Start and
    // end differ by 86,400 seconds, one day, and allDayEnd is 2 Farvardin because it names the day
    // after the event.
    EXPECT_EQ(dumpJson(coded),
              R"({"id":"a","title":"All day","start":795731400,"end":795817800,"allDay":true,)"
              R"("colorHex":"347760","calendarID":"c","allDayStart":{"year":1405,"month":1,"day":1},)"
              R"("allDayEnd":{"year":1405,"month":1,"day":2}})");
    EXPECT_EQ(SharedEvent::fromJson(coded), day);

    SharedEvent bare = timed(tehranAt(2026, 3, 10, 8), tehranAt(2026, 3, 10, 9));
    // The helper sets a calendar, so it is cleared here to have an event with every optional
    // member absent.
    bare.calendarID.reset();
    const Json codedBare = bare.toJson();
    EXPECT_FALSE(codedBare.contains("calendarID"));
    EXPECT_FALSE(codedBare.contains("allDayStart"));
    EXPECT_FALSE(codedBare.contains("allDayEnd"));
    EXPECT_EQ(SharedEvent::fromJson(codedBare), bare);
}

TEST(SharedEvent, DecodingRefusesMissingMembersAndImpossibleDays)
{
    const Json good = allDay(tehranAt(2026, 3, 21), tehranAt(2026, 3, 22)).toJson();
    // These members are mandatory. calendarID, allDayStart and allDayEnd are not in the list
    // because an event may lack them, as the round trip above shows.
    for (const char* key : {"id", "title", "start", "end", "allDay", "colorHex"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_EQ(SharedEvent::fromJson(missing), std::nullopt) << key;
    }
    Json impossible = good;
    // Esfand 1404 has 29 days, so its 30th does not exist, and the bad day must refuse the whole
    // event.
    impossible["allDayEnd"] = *parseJson(R"({"year":1404,"month":12,"day":30})");
    EXPECT_EQ(SharedEvent::fromJson(impossible), std::nullopt);
    Json mistyped = good;
    // An optional member may be absent, but one of the wrong type must not be read as absent.
    mistyped["calendarID"] = 3;
    EXPECT_EQ(SharedEvent::fromJson(mistyped), std::nullopt);
}

} // namespace
} // namespace tirak
