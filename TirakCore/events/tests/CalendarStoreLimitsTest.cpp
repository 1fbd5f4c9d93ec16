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


// A share grants at most its steps and leaves the rest of the read's work; the series cut short there
// does not spend the read, and the read knows it ran short.
TEST(CalendarReadLimits, AShareGrantsItsStepsAndNoMore)
{
    ReadLimits limits({}, 1000);
    {
        const ReadLimits::Share share(limits, 300);
        EXPECT_TRUE(limits.take(200));
        EXPECT_FALSE(limits.take(101));
        EXPECT_TRUE(limits.spent());
        EXPECT_FALSE(limits.take(1)); // spent stays spent while the share is held
    }
    EXPECT_FALSE(limits.spent());
    EXPECT_TRUE(limits.ranShort());
    EXPECT_EQ(limits.left(), 800);
    {
        // A share larger than what is left is bounded by the read.
        const ReadLimits::Share share(limits, 5000);
        EXPECT_TRUE(limits.take(800));
        EXPECT_FALSE(limits.take(1));
    }
    EXPECT_TRUE(limits.spent());
    EXPECT_EQ(limits.left(), 0);

    ReadLimits whole({}, 100);
    EXPECT_TRUE(whole.take(100));
    EXPECT_FALSE(whole.ranShort());
}

} // namespace
} // namespace tirak
