/*
 * Checks the appearance controls against a preferences file in a temporary folder. One test goes
 * from stored values to what the controls show, the other from changed controls to what is stored.
 * A counter in the reload callback tells which changes ask the widgets to reload.
 */
#include "KitFixture.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppearanceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::TempDir;

// The values are stored before the controls are built, since the test is about what they pick up
// at construction. Passing true gives Persian texts and a right-to-left layout.
TEST(AppearanceControls, ShowsTheStoredValuesWithoutReloadingWidgets)
{
    viewtesting::application();
    TempDir folder;
    Preferences defaults(folder / "shared.json");
    defaults.set("appearance.theme", "space");
    defaults.set("appearance.colorMode", "dark");
    defaults.set("appearance.simplePriceCards", true);
    int reloads = 0;
    AppearanceControls controls(true, defaults, [&] { ++reloads; });
    viewtesting::render(controls, {420, 260});
    EXPECT_EQ(controls.themePicker()->currentData().toString(), "space");
    EXPECT_EQ(controls.themePicker()->currentText(), "فضا");
    EXPECT_EQ(controls.themePicker()->accessibleDescription(), "فضا");
    EXPECT_EQ(controls.colorModePicker()->currentData().toString(), "dark");
    EXPECT_TRUE(controls.simplePriceCardsSwitch()->isChecked());
    EXPECT_FALSE(controls.simpleAppSwitch()->isChecked());
    EXPECT_EQ(controls.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(controls.simplePriceCardsSwitch()->text(), QStringLiteral("ظاهر سادهٔ کارت\u200cهای قیمت"));
    EXPECT_EQ(controls.findChild<QComboBox*>("appearance.theme"), controls.themePicker());
    EXPECT_EQ(controls.findChild<QCheckBox*>("appearance.simpleWidgets"), controls.simpleWidgetsSwitch());
    // Filling the pickers and switches from stored values must not count as a change by the user.
    EXPECT_EQ(reloads, 0);
}

TEST(AppearanceControls, WritesAtOnceAndReloadsWidgetsOnlyForTheirSettings)
{
    viewtesting::application();
    TempDir folder;
    Preferences defaults(folder / "shared.json");
    int reloads = 0;
    AppearanceControls controls(false, defaults, [&] { ++reloads; });
    EXPECT_EQ(controls.themePicker()->itemText(6), "Girly");

    controls.colorModePicker()->setCurrentIndex(2);
    // A second Preferences object opened on the same path sees the value, so it has already
    // reached the file.
    EXPECT_EQ(Preferences(folder / "shared.json").string("appearance.colorMode"), "dark");
    controls.simpleAppSwitch()->setChecked(true);
    controls.simplePriceCardsSwitch()->setChecked(true);
    EXPECT_EQ(defaults.boolValue("appearance.simpleApp"), true);
    EXPECT_EQ(defaults.boolValue("appearance.simplePriceCards"), true);
    // Three settings have changed by now, none of which concerns the widgets.
    EXPECT_EQ(reloads, 0);

    controls.themePicker()->setCurrentIndex(3);
    EXPECT_EQ(defaults.string("appearance.theme"), "space");
    EXPECT_EQ(controls.themePicker()->accessibleDescription(), "Space");
    // The theme and, below, the simple widgets switch each add exactly one reload.
    EXPECT_EQ(reloads, 1);
    controls.simpleWidgetsSwitch()->setChecked(true);
    EXPECT_EQ(defaults.boolValue("appearance.simpleWidgets"), true);
    EXPECT_EQ(reloads, 2);
}

} // namespace
} // namespace tirak
