/*
 * Checks how the colour mode, the desktop portal and the palette together decide between light and
 * dark, and how accessibility settings are read. The fixture puts a fake portal on the session bus
 * and a preferences file in a temporary folder. Changes from the portal or from another
 * Preferences object arrive through the event loop, so the tests wait for them with waitFor. The
 * last test needs no bus and works on a plain state value.
 */
#include "KitFixture.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/FakeDesktopPortal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::TempDir;

// Declaration order matters here: `defaults` needs `folder` for its path, and `portal` is a
// reference into `fake`.
class AppearanceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtesting::application();
        // Without a session bus the fake portal cannot be registered, so the tests are skipped
        // rather than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        ASSERT_TRUE(fake.registerOnBus());
    }
    // Runs the event loop until the condition holds or 10 seconds have passed. The condition is
    // evaluated once more at the end, so the result reflects the last events handled.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    TempDir folder;
    Preferences defaults{folder / "shared.json"};
    viewtesting::FakePortal fake;
    const AppearanceSettings::Portal& portal = fake.portal;
};

TEST_F(AppearanceSettingsTest, FollowsThePortalsColourSchemeInSystemMode)
{
    // Set before the settings object is built, so the first assertions cover the initial read and
    // not a change signal.
    fake.values[{"org.freedesktop.appearance", "color-scheme"}] = QVariant::fromValue(uint(1));
    AppearanceSettings settings(defaults, portal);
    EXPECT_EQ(settings.state().desktopPrefersDark, true);
    EXPECT_TRUE(settings.dark());

    int changes = 0;
    QObject::connect(&settings, &AppearanceSettings::changed, [&] { ++changes; });
    fake.change("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(waitFor([&] { return !settings.dark(); }));
    // One change in the portal must be announced exactly once.
    EXPECT_EQ(changes, 1);
    // No preference: the desktop palette decides.
    fake.change("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitFor([&] { return !settings.state().desktopPrefersDark.has_value(); }));
}

// The portal says dark throughout, so every light result here comes from the stored mode.
TEST_F(AppearanceSettingsTest, AForcedModeWinsAndFollowsTheOtherProgram)
{
    fake.values[{"org.freedesktop.appearance", "color-scheme"}] = QVariant::fromValue(uint(1));
    defaults.set("appearance.colorMode", "light");
    AppearanceSettings settings(defaults, portal);
    EXPECT_FALSE(settings.dark());
    settings.applyToApplication();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), TirakColors::paper(false));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), TirakColors::ink(false));

    // The other program writes the shared file.
    Preferences other(folder / "shared.json");
    other.set("appearance.colorMode", "dark");
    // Nothing is called on `settings` after the other object's write; the change has to be noticed
    // through the event loop, and the application palette has to follow.
    ASSERT_TRUE(waitFor([&] { return settings.dark(); }));
    // A forced dark mode brings light text with the dark paper.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), TirakColors::paper(true));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), TirakColors::ink(true));
    EXPECT_TRUE(AppColorScheme::isDark());
}

TEST_F(AppearanceSettingsTest, AccessibilitySettingsComeFromThePortalWhenOffered)
{
    // Built while the fake portal holds no values, which shows the defaults. The second object
    // further down is built after the values are set.
    AppearanceSettings plain(defaults, portal);
    EXPECT_FALSE(plain.state().increasedContrast);
    EXPECT_FALSE(plain.state().reduceMotion);
    EXPECT_FALSE(plain.state().reduceTransparency);

    fake.values[{"org.freedesktop.appearance", "contrast"}] = QVariant::fromValue(uint(1));
    // The sense is inverted: animations switched off means reduced motion.
    fake.values[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(false);
    AppearanceSettings settings(defaults, portal);
    EXPECT_TRUE(settings.state().increasedContrast);
    EXPECT_TRUE(settings.state().reduceMotion);
}

// Walks up the order of precedence on one state object. The palette's dark counts until the
// desktop states a preference, that preference counts until a mode is forced, and the forced light
// at the end beats a desktop that prefers dark.
TEST(AppearanceState, DarkByModeThenDesktopThenPalette)
{
    AppearanceState state;
    EXPECT_FALSE(state.dark());
    state.desktopPaletteDark = true;
    EXPECT_TRUE(state.dark());
    state.desktopPrefersDark = false;
    EXPECT_FALSE(state.dark());
    state.colorMode = TirakColorMode::dark;
    EXPECT_TRUE(state.dark());
    state.colorMode = TirakColorMode::light;
    state.desktopPrefersDark = true;
    EXPECT_FALSE(state.dark());
    EXPECT_EQ(AppearanceSettings::prefersDark(QVariant::fromValue(uint(1))), true);
    EXPECT_EQ(AppearanceSettings::prefersDark(QVariant::fromValue(uint(2))), false);
    EXPECT_EQ(AppearanceSettings::prefersDark(QVariant::fromValue(uint(0))), std::nullopt);
    // A value of the wrong type counts as no preference, like 0 above.
    EXPECT_EQ(AppearanceSettings::prefersDark(QVariant(QStringLiteral("dark"))), std::nullopt);
}

} // namespace
} // namespace tirak
