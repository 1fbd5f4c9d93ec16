/*
 * Tests the theme, colour mode and scene values, the widget's scene schedule and the stored
 * appearance settings. The schedule cuts time into slots of 10800 seconds counted from the
 * reference date and cycles through five scenes; widgetBackgroundChanges lists the slot boundaries
 * within a range. The settings tests go through JSON files in a temporary folder, so two
 * Preferences objects on one path can play two programs.
 */
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::TempDir;

// Negative arguments give dates before the reference date, which the slot tests need to check
// rounding.
Date at(double secondsSinceReference) { return dateFromSecondsSinceReferenceDate(secondsSinceReference); }

TEST(TirakTheme, RawValuesAreMatchedExactly)
{
    EXPECT_EQ(TirakTheme::fromRawValue("space"), TirakTheme::space);
    EXPECT_FALSE(TirakTheme::fromRawValue("sunset"));
    EXPECT_FALSE(TirakTheme::fromRawValue("Space"));
    EXPECT_EQ(TirakColorMode::fromRawValue("dark"), TirakColorMode::dark);
    EXPECT_FALSE(TirakColorMode::fromRawValue("Dark"));
    EXPECT_EQ(IranScene::fromRawValue("iran-kashan"), IranScene::kashan);
    // The raw value includes the "iran-" prefix, so the bare scene name is refused.
    EXPECT_FALSE(IranScene::fromRawValue("kashan"));
    ASSERT_EQ(TirakTheme::allCases().size(), 8u);
    EXPECT_EQ(TirakTheme::allCases().back(), TirakTheme::business);
    EXPECT_EQ(TirakTheme(TirakTheme::pink).title(false), "Girly");
    EXPECT_EQ(TirakTheme(TirakTheme::business).title(true), "انگیزشی");
    EXPECT_EQ(TirakColorMode(TirakColorMode::system).title(true), "پیروی از دستگاه");
    EXPECT_FALSE(TirakColorMode(TirakColorMode::system).prefersDark());
    EXPECT_EQ(TirakColorMode(TirakColorMode::light).prefersDark(), false);
}

TEST(TirakTheme, ResourceNames)
{
    struct Case {
        TirakTheme theme;
        IranScene scene;
        const char* name;
    };
    // Under the iran theme the scene's own raw value is the resource name. Under the other themes
    // the scene only selects a page: damavand gives calendar, isfahan prices, kashan settings,
    // persepolis tasks and dashboardPersepolis dashboard.
    const Case cases[] = {
        {TirakTheme::iran, IranScene::dashboardPersepolis, "iran-dashboard-persepolis"},
        {TirakTheme::iran, IranScene::kashan, "iran-kashan"},
        {TirakTheme::technology, IranScene::damavand, "scene-technology-calendar"},
        {TirakTheme::business, IranScene::isfahan, "scene-business-prices"},
        {TirakTheme::space, IranScene::kashan, "scene-space-settings"},
        {TirakTheme::pink, IranScene::persepolis, "scene-pink-tasks"},
        {TirakTheme::cars, IranScene::dashboardPersepolis, "scene-cars-dashboard"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.theme.resourceName(c.scene), c.name);
}

TEST(TirakTheme, WidgetSceneTurnsEveryThreeHours)
{
    struct Case {
        double t;
        IranScene scene;
    };
    // Slots round down, also before the reference date. -1 lies in slot -1, which wraps to the
    // fifth scene, where rounding toward zero would give slot 0 and damavand. -10801 lies in slot
    // -2 and gives the fourth, kashan. 54000 is five whole slots, so the cycle starts again.
    const Case cases[] = {
        {0, IranScene::damavand},       {10799, IranScene::damavand},
        {10800, IranScene::isfahan},    {4 * 10800, IranScene::dashboardPersepolis},
        {54000, IranScene::damavand},   {-1, IranScene::dashboardPersepolis},
        {-10800, IranScene::dashboardPersepolis}, {-10801, IranScene::kashan},
        {-54000, IranScene::damavand},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TirakTheme::widgetScene(at(c.t)), c.scene) << c.t;
}

TEST(TirakTheme, BackgroundChangesExcludeTheStartAndIncludeTheEnd)
{
    // The start lies exactly on a boundary and is left out, since that scene is already showing;
    // 32400 is both a boundary and the end, and is kept.
    EXPECT_EQ(TirakTheme::widgetBackgroundChanges(at(10800), at(32400)), (std::vector<Date>{at(21600), at(32400)}));
    EXPECT_EQ(TirakTheme::widgetBackgroundChanges(at(100), at(10800)), (std::vector<Date>{at(10800)}));
    EXPECT_TRUE(TirakTheme::widgetBackgroundChanges(at(100), at(10799)).empty());
    // An end before the start gives an empty list.
    EXPECT_TRUE(TirakTheme::widgetBackgroundChanges(at(32400), at(10800)).empty());
    // The only boundary in this range is -10800; the next one, 0, comes after the end.
    EXPECT_EQ(TirakTheme::widgetBackgroundChanges(at(-10801), at(-1)), (std::vector<Date>{at(-10800)}));
}

TEST(TirakTheme, BackgroundChangesAreCappedAtOneDay)
{
    // A far end (a timeline asked for years ahead) must not build millions of entries.
    const auto changes = TirakTheme::widgetBackgroundChanges(at(0), at(10800.0 * 1e7));
    // One day of 86400 seconds holds eight slots of 10800, so the last entry is exactly one day
    // after the start.
    ASSERT_EQ(changes.size(), 8u);
    EXPECT_EQ(changes.front(), at(10800));
    EXPECT_EQ(changes.back(), at(8 * 10800));
}

// GoogleTest builds a new fixture for each test, so no setting leaks from one test to the next.
// The folder is declared before the preferences because their path is made from it, and it is
// destroyed after them.
class AppearancePreferences : public ::testing::Test {
protected:
    TempDir folder;
    Preferences defaults{folder / "shared.json"};
};

TEST_F(AppearancePreferences, UnknownOrAbsentValuesReadAsDefaults)
{
    EXPECT_EQ(TirakAppearance::theme(defaults), TirakTheme::iran);
    EXPECT_EQ(TirakAppearance::colorMode(defaults), TirakColorMode::system);
    EXPECT_FALSE(TirakAppearance::simpleApp(defaults));
    // A stored text that matches no raw value exactly reads as the default, just like an absent
    // key.
    defaults.set("appearance.theme", "sunset");
    defaults.set("appearance.colorMode", "Dark");
    EXPECT_EQ(TirakAppearance::theme(defaults), TirakTheme::iran);
    EXPECT_EQ(TirakAppearance::colorMode(defaults), TirakColorMode::system);
    defaults.set("appearance.theme", "cars");
    defaults.set("appearance.colorMode", "dark");
    defaults.set("appearance.simpleWidgets", true);
    EXPECT_EQ(TirakAppearance::theme(defaults), TirakTheme::cars);
    EXPECT_EQ(TirakAppearance::colorMode(defaults), TirakColorMode::dark);
    EXPECT_TRUE(TirakAppearance::simpleWidgets(defaults));
}

TEST_F(AppearancePreferences, MigrationCopiesSimpleAppOnce)
{
    // With simpleApp absent the migration still writes false, and the presence of that key is what
    // marks the copy as done.
    TirakAppearance::migratePriceCardPreference(defaults);
    EXPECT_EQ(defaults.boolValue("appearance.simplePriceCards"), false);

    // A second file is needed because the first one already holds the migrated key.
    Preferences other(folder / "other.json");
    other.set("appearance.simpleApp", true);
    TirakAppearance::migratePriceCardPreference(other);
    EXPECT_EQ(other.boolValue("appearance.simplePriceCards"), true);
    // Written once: a later change of simpleApp is not copied again.
    other.set("appearance.simpleApp", false);
    TirakAppearance::migratePriceCardPreference(other);
    EXPECT_EQ(other.boolValue("appearance.simplePriceCards"), true);
}

TEST_F(AppearancePreferences, MigrationLeavesAValueWrittenByTheOtherProgram)
{
    defaults.set("appearance.simpleApp", true);
    // The other program wrote false directly into the file; this instance has not read it yet.
    Preferences otherProgram(folder / "shared.json");
    otherProgram.set("appearance.simplePriceCards", false);
    // The migration has to look at the file as it stands now. Relying on what this instance had in
    // memory, it would find no simplePriceCards and copy true over the other program's false.
    TirakAppearance::migratePriceCardPreference(defaults);
    EXPECT_EQ(otherProgram.boolValue("appearance.simplePriceCards"), false);
    EXPECT_EQ(defaults.boolValue("appearance.simplePriceCards"), false);
}

} // namespace
} // namespace tirak
