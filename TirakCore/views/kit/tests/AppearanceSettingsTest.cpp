#include "KitFixture.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace tirak {
namespace {

using testing::TempDir;

// A desktop portal's Settings interface, answering from a table.
class FakePortal : public QDBusVirtualObject {
public:
    std::map<std::pair<QString, QString>, QVariant> values;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Read") || message.arguments().size() != 2)
            return false;
        const auto it = values.find({message.arguments()[0].toString(), message.arguments()[1].toString()});
        if (it == values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
            return true;
        }
        // Read wraps the value in a second variant.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(it->second))))));
        return true;
    }

    void change(const QString& path, const QString& group, const QString& key, const QVariant& value)
    {
        values[{group, key}] = value;
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }
};

class AppearanceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtesting::application();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        portal.service = QStringLiteral("app.tirak.test.Portal%1x%2").arg(::getpid()).arg(++serial);
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(portal.service));
        ASSERT_TRUE(QDBusConnection::sessionBus().registerVirtualObject(portal.path, &fake));
    }
    void TearDown() override
    {
        QDBusConnection::sessionBus().unregisterObject(portal.path);
        QDBusConnection::sessionBus().unregisterService(portal.service);
    }
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static inline int serial = 0;
    TempDir folder;
    Preferences defaults{folder / "shared.json"};
    FakePortal fake;
    AppearanceSettings::Portal portal;
};

TEST_F(AppearanceSettingsTest, FollowsThePortalsColourSchemeInSystemMode)
{
    fake.values[{"org.freedesktop.appearance", "color-scheme"}] = QVariant::fromValue(uint(1));
    AppearanceSettings settings(defaults, portal);
    EXPECT_EQ(settings.state().desktopPrefersDark, true);
    EXPECT_TRUE(settings.dark());

    int changes = 0;
    QObject::connect(&settings, &AppearanceSettings::changed, [&] { ++changes; });
    fake.change(portal.path, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(waitFor([&] { return !settings.dark(); }));
    EXPECT_EQ(changes, 1);
    // No preference: the desktop palette decides.
    fake.change(portal.path, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitFor([&] { return !settings.state().desktopPrefersDark.has_value(); }));
}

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
    ASSERT_TRUE(waitFor([&] { return settings.dark(); }));
    // A forced dark mode brings light text with the dark paper.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), TirakColors::paper(true));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), TirakColors::ink(true));
    EXPECT_TRUE(AppColorScheme::isDark());
}

TEST_F(AppearanceSettingsTest, AccessibilitySettingsComeFromThePortalWhenOffered)
{
    AppearanceSettings plain(defaults, portal);
    EXPECT_FALSE(plain.state().increasedContrast);
    EXPECT_FALSE(plain.state().reduceMotion);
    EXPECT_FALSE(plain.state().reduceTransparency);

    fake.values[{"org.freedesktop.appearance", "contrast"}] = QVariant::fromValue(uint(1));
    fake.values[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(false);
    AppearanceSettings settings(defaults, portal);
    EXPECT_TRUE(settings.state().increasedContrast);
    EXPECT_TRUE(settings.state().reduceMotion);
}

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
    EXPECT_EQ(AppearanceSettings::prefersDark(QVariant(QStringLiteral("dark"))), std::nullopt);
}

} // namespace
} // namespace tirak
