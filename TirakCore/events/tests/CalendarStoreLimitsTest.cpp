// The work one calendar read may do.

#include "TirakCore/platform/CalendarStoreLimits.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using calendarexpansion::bytesPerLine;
using calendarexpansion::ReadLimits;

TEST(CalendarReadLimits, LongLinesCostMoreAndOneBeyondWhatIsLeftIsRefused)
{
    ReadLimits limits({}, 5, 10);
    EXPECT_TRUE(limits.takeLine(bytesPerLine - 1)); // 1, 9 left
    EXPECT_TRUE(limits.takeLine(3 * bytesPerLine)); // 4, 5 left
    EXPECT_FALSE(limits.takeLine(5 * bytesPerLine)); // 6
    EXPECT_FALSE(limits.takeLine(0));
    // Spent lines leave the walk its steps.
    EXPECT_FALSE(limits.spent());
    EXPECT_TRUE(limits.take(5));
    EXPECT_FALSE(limits.take(1));
    EXPECT_TRUE(limits.spent());

    std::stop_source stop;
    ReadLimits stopped(stop.get_token());
    EXPECT_TRUE(stopped.takeLine(0));
    stop.request_stop();
    EXPECT_FALSE(stopped.takeLine(0));
    EXPECT_TRUE(stopped.spent());
    EXPECT_TRUE(stopped.stopped());
}

} // namespace
} // namespace tirak
