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


// While a series is walked, the read keeps back what the parts after it need, at most half of what is
// left; the series cut short there leaves the work to the next, and the read knows it ran short.
TEST(CalendarReadLimits, ASeriesLeavesWhatThePartsAfterItAreKept)
{
    using calendarexpansion::stepsKeptPerPart;
    ReadLimits limits({}, 10 * stepsKeptPerPart);
    limits.setCalendarsAfter(1);
    {
        const ReadLimits::SeriesShare share(limits, 2); // three parts after it keep 3 × stepsKeptPerPart
        EXPECT_TRUE(limits.take(7 * stepsKeptPerPart));
        EXPECT_FALSE(limits.take(1));
        EXPECT_TRUE(limits.spent());
    }
    EXPECT_FALSE(limits.spent());
    EXPECT_TRUE(limits.ranShort());
    {
        const ReadLimits::SeriesShare share(limits, 1000); // half of what is left
        EXPECT_TRUE(limits.take(stepsKeptPerPart + stepsKeptPerPart / 2));
        EXPECT_FALSE(limits.take(1));
    }
    limits.setCalendarsAfter(0);
    {
        const ReadLimits::SeriesShare last(limits, 0);
        EXPECT_TRUE(limits.take(stepsKeptPerPart + stepsKeptPerPart / 2));
        EXPECT_FALSE(limits.take(1));
    }
    EXPECT_TRUE(limits.spent());

    ReadLimits whole({}, 100);
    EXPECT_TRUE(whole.take(100));
    EXPECT_FALSE(whole.ranShort());
}

} // namespace
} // namespace tirak
