#include "TirakApp/status/WidgetResetAfterUpdate.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

struct RecordingReload {
    int calls = 0;
    bool acknowledge = true;

    WidgetResetAfterUpdate::ReloadAll function()
    {
        return [this](std::function<void(bool)> done) {
            ++calls;
            done(acknowledge);
        };
    }
};

TEST(WidgetResetAfterUpdate, BuildIsStoredOnlyOnceTheHostAnswered)
{
    const auto preferences = Preferences::suite("widget-reset-test");
    RecordingReload reload;

    // The host is not running: the reset is asked for again next time.
    reload.acknowledge = false;
    WidgetResetAfterUpdate::run("41", preferences, reload.function());
    EXPECT_EQ(reload.calls, 1);
    EXPECT_FALSE(preferences->string(WidgetResetAfterUpdate::key).has_value());

    reload.acknowledge = true;
    WidgetResetAfterUpdate::run("41", preferences, reload.function());
    EXPECT_EQ(reload.calls, 2);
    EXPECT_EQ(preferences->string(WidgetResetAfterUpdate::key), "41");

    // The same build again: nothing.
    WidgetResetAfterUpdate::run("41", preferences, reload.function());
    EXPECT_EQ(reload.calls, 2);

    // A new build resets once more.
    WidgetResetAfterUpdate::run("42", preferences, reload.function());
    EXPECT_EQ(reload.calls, 3);
    EXPECT_EQ(preferences->string(WidgetResetAfterUpdate::key), "42");

    // No build number: skipped, nothing stored.
    WidgetResetAfterUpdate::run("", preferences, reload.function());
    EXPECT_EQ(reload.calls, 3);
}

} // namespace
} // namespace tirak
