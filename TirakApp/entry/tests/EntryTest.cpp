#include "TirakApp/entry/DesktopApplication.h"
#include "TirakApp/entry/EntryArguments.h"
#include "TirakApp/commands/TirakCommands.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(EntryArguments, ReadsOptionsAndOneLink)
{
    struct Case {
        QStringList arguments;
        const char* legacyVariable;
        bool legacy;
        std::optional<QString> link;
        std::optional<QString> refused;
    };
    const Case cases[] = {
        {{"lomarin"}, "", false, {}, {}},
        {{"lomarin"}, "1", true, {}, {}},
        {{"lomarin"}, "0", false, {}, {}},
        {{"lomarin", "--legacy"}, "", true, {}, {}},
        {{"lomarin", "lomarin://board"}, "", false, "lomarin://board", {}},
        {{"lomarin", "--legacy", "TIRAK://date/2025-03-21"}, "", true, "TIRAK://date/2025-03-21", {}},
        {{"lomarin", "https://example.com"}, "", false, {}, "https://example.com"},
        {{"lomarin", "lomarin://a", "lomarin://b"}, "", false, "lomarin://a", "lomarin://b"},
        {{"lomarin", "--frobnicate"}, "", false, {}, "--frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const auto parsed = EntryArguments::parse(c.arguments, QString::fromLatin1(c.legacyVariable));
        EXPECT_EQ(parsed.legacy, c.legacy);
        EXPECT_EQ(parsed.link, c.link);
        EXPECT_EQ(parsed.refused, c.refused);
    }
    EXPECT_TRUE(EntryArguments::parse({"lomarin", "--version"}, {}).version);
    EXPECT_FALSE(useCompatibilityMode(false, true));
    EXPECT_TRUE(useCompatibilityMode(true, true));
    EXPECT_TRUE(useCompatibilityMode(false, false));
}

struct ViewsApplication {
    ViewsApplication() { viewtesting::application(); }
};

struct DesktopFixture : ViewsApplication, testing::AppStateFixture {
    DesktopFixture() : state(make()) {}

    DesktopApplication& desktop(bool legacy)
    {
        DesktopApplication::Options options;
        options.legacy = legacy;
        options.controller.trayItem = false;
        options.controller.watchSystem = false;
        options.controller.applyColorMode = [] {};
        options.controller.reportActivity = [](bool) {};
        options.controller.applicationPreferences = std::make_shared<Preferences>(folder / "app.json");
        options.controller.reloadAllWidgets = [](std::function<void(bool)> done) { done(false); };
        made = std::make_unique<DesktopApplication>(state, options);
        return *made;
    }

    ~DesktopFixture()
    {
        made.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    AppState& state;
    std::unique_ptr<DesktopApplication> made;
};

TEST(DesktopApplication, LinkDuringTheLaunchAnimationEndsItAndShowsThePage)
{
    DesktopFixture f;
    f.preferences->set("language", "en");
    DesktopApplication& desktop = f.desktop(false);
    desktop.start();
    ASSERT_TRUE(desktop.window()->isVisible());
    ASSERT_TRUE(desktop.launchOverlay());
    EXPECT_EQ(desktop.window()->objectName(), QStringLiteral("main"));
    EXPECT_TRUE(desktop.window()->menuBar()->findChild<QMenu*>(QStringLiteral("menu.tasks")));

    desktop.window()->hide();
    desktop.open(QStringLiteral("lomarin://board"));
    EXPECT_FALSE(desktop.launchOverlay());
    EXPECT_EQ(f.state.screen(), Destination::board);
    EXPECT_TRUE(desktop.window()->isVisible());

    // Garbage moves nothing.
    desktop.open(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(f.state.screen(), Destination::board);
}

TEST(DesktopApplication, CompatibilityModeShowsItsWindowWithoutPanelOrAnimation)
{
    DesktopFixture f;
    DesktopApplication& desktop = f.desktop(true);
    desktop.start();
    EXPECT_TRUE(desktop.window()->isVisible());
    EXPECT_FALSE(desktop.launchOverlay());
    // Without a tray item, closing the window ends the application.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    desktop.window()->close();
    EXPECT_FALSE(desktop.window()->isVisible());
    desktop.activate();
    EXPECT_TRUE(desktop.window()->isVisible());
    desktop.controller().toggle();
    EXPECT_FALSE(desktop.controller().menuPanel().isOpen());
}

} // namespace
} // namespace tirak
