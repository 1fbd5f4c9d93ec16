/*
 * Checks that the theme and simple-widgets settings are kept in memory between draws and read
 * again just when needed. A counting reader wraps the real one, so each test compares both the
 * values and the number of reads. Changes come from the same Preferences object, from a second one
 * over the same file, and from an explicit invalidate().
 */
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/timelines/FacePreferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tirak::widgets {
namespace {

const std::string themeKey(TirakAppearance::themeKey);
const std::string simpleKey(TirakAppearance::simpleWidgetsKey);

// The order of members matters: `preferences` is built from `defaults` and its reader counts in
// `reads`, so it is declared last and destroyed first.
struct Counted {
    tirak::testing::TempDir folder;
    std::shared_ptr<Preferences> defaults = std::make_shared<Preferences>(folder / "shared.json");
    std::atomic<int> reads{0};
    FacePreferences preferences{defaults, [this](const Preferences& suite) {
                                    ++reads;
                                    return readSurfacePreferences(suite);
                                }};
};

TEST(FacePreferences, AreReadAtTheFirstDrawAndAgainOnlyAfterOneOfThemChanges)
{
    Counted c;
    for (int draw = 0; draw < 3; ++draw) EXPECT_EQ(c.preferences.current(), SurfacePreferences{});
    EXPECT_EQ(c.reads, 1);

    c.defaults->set("language", "fa");
    c.preferences.current();
    EXPECT_EQ(c.reads, 1) << "another key changed";

    struct Case {
        const char* name;
        std::string key;
        std::optional<PreferenceValue> value; // none: removed
        SurfacePreferences seen;
    };
    // The cases build on each other: the last removes the theme, which falls back to iran, while
    // simple widgets stays on from the case before.
    const Case cases[] = {
        {"the theme", themeKey, std::string(TirakTheme(TirakTheme::space).rawValue()), {TirakTheme::space, false}},
        {"simple widgets", simpleKey, true, {TirakTheme::space, true}},
        {"the theme removed", themeKey, std::nullopt, {TirakTheme::iran, true}},
    };
    int reads = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.value) c.defaults->set(k.key, *k.value);
        else c.defaults->remove(k.key);
        for (int draw = 0; draw < 2; ++draw) EXPECT_EQ(c.preferences.current(), k.seen);
        // One more read for two draws: the first reads again, the second is answered from memory.
        EXPECT_EQ(c.reads, ++reads);
    }

    // A reload asks for them again, whether or not this process noticed a change.
    c.preferences.invalidate();
    c.preferences.current();
    EXPECT_EQ(c.reads, reads + 1);
}

TEST(FacePreferences, AChangeTheOtherProgramMadeIsSeenAtTheNextDraw)
{
    Counted c;
    EXPECT_EQ(c.preferences.current().theme, TirakTheme(TirakTheme::iran));
    // Told after the face preferences, which subscribed first.
    std::mutex mutex;
    std::condition_variable told;
    bool changed = false;
    const auto token = c.defaults->subscribe([&](const std::vector<std::string>&) {
        std::lock_guard lock(mutex);
        changed = true;
        told.notify_all();
    });
    // A second object over the same file stands in for the other program.
    Preferences other(c.folder / "shared.json");
    other.set(themeKey, std::string(TirakTheme(TirakTheme::cars).rawValue()));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a notice that arrives before the wait starts; 20 s is just the
        // limit before the test fails.
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] { return changed; }));
    }
    // Ends the subscription while the locals its callback refers to still exist.
    c.defaults->unsubscribe(token);
    EXPECT_EQ(c.preferences.current().theme, TirakTheme(TirakTheme::cars));
    EXPECT_EQ(c.reads, 2);
}

} // namespace
} // namespace tirak::widgets
