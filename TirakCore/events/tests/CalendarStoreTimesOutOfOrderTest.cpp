// A calendar file's series listing hours, minutes or seconds out of order, with COUNT or UNTIL: the read
// shows RFC 5545's set, each step's times counted and bounded in time order.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/testing/TimesOutOfOrder.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;

// A floating wall time, read in UTC.
Date floatingInUtc(const std::string& wall)
{
    const auto seconds = recurrence::wallSecondsOf(icaltime_from_string(wall.c_str()));
    return Date(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::seconds(seconds)));
}

// An instant as its UTC wall time, "YYYYMMDDTHHMMSS".
std::string wallText(Date instant)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
    return icaltime_as_ical_string(recurrence::wallOf(seconds));
}

TEST_F(CalendarStoreTest, TimesListedOutOfOrderAreCountedAndBoundedInTimeOrder)
{
    for (const auto& c : timesOutOfOrderCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.rule) + " from " + c.from + " through " + c.through);
        const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\nSUMMARY:S\r\nDTSTART:"
                                 + c.rule.start + "\r\nDURATION:PT0S\r\nRRULE:" + c.rule.rule
                                 + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        std::vector<std::string> expected;
        std::istringstream listed(c.times);
        for (std::string wall; listed >> wall;) expected.push_back(wall);
        const StartsRead read = readStarts(text, preferences, floatingInUtc(c.from), floatingInUtc(c.through));
        EXPECT_FALSE(read.cutShort);
        std::vector<std::string> shown;
        for (const Date start : read.starts) shown.push_back(wallText(start));
        EXPECT_EQ(shown, expected);
    }
}

} // namespace
} // namespace tirak
