#include "TirakCore/events/tests/CalendarStoreTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::CalendarStoreTest;

TEST_F(CalendarStoreTest, AccessIsRecordedByTheConnectStepForEveryProcess)
{
    EXPECT_FALSE(store.hasReadAccess());
    EXPECT_TRUE(store.connect());
    EXPECT_TRUE(store.hasReadAccess());
    // The other program reads the same preferences file.
    Preferences other(settings / "preferences.json");
    EXPECT_TRUE(CalendarStore(home.folders(), other).hasReadAccess());
}

} // namespace
} // namespace tirak
