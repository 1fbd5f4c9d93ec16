// Hours, minutes and seconds listed out of order: each step's times are given, counted and bounded in
// time order, RFC 5545's set, where libical counts them in the listed order.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"
#include "TirakCore/testing/TimesOutOfOrder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tirak::recurrence {
namespace {

WallSeconds at(const char* wall) { return wallSecondsOf(icaltime_from_string(wall)); }

TEST(TimesOutOfOrderTest, CountAndUntilTakeEachStepsTimesInTimeOrder)
{
    for (const auto& c : testing::timesOutOfOrderCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.rule) + " from " + c.from + " through " + c.through);
        Times expected;
        std::istringstream listed(c.times);
        for (std::string wall; listed >> wall;) expected[at(wall.c_str())] = 1;
        // The same set from libical's own walk, its times put in order before COUNT and UNTIL end it.
        const Times reference = between(walkedInTimeOrder(c.rule, at(c.through)), at(c.from), at(c.through));
        EXPECT_TRUE(reference == expected) << difference(expected, reference, "written", "walked ");
        const Found found = engineTimes(c.rule, at(c.from), at(c.through));
        ASSERT_TRUE(found.complete);
        EXPECT_TRUE(found.times == expected) << difference(found.times, expected, "engine ", "written");
    }
}

} // namespace
} // namespace tirak::recurrence
