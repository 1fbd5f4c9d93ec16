#include "KitFixture.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/IranSceneryView.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tirak {
namespace {

using testing::TempDir;

TEST(IranSceneryView, FollowsTheThemeAndTheSimplePagesSwitch)
{
    viewtesting::application();
    TempDir folder;
    Preferences defaults(folder / "shared.json");
    defaults.set("appearance.colorMode", "light");
    // A portal nobody owns: the desktop offers nothing.
    AppearanceSettings appearance(defaults, {QStringLiteral("app.tirak.test.NoPortal%1").arg(::getpid()),
                                             QStringLiteral("/org/freedesktop/portal/desktop")});
    IranSceneryView page(IranScene::kashan, false, defaults, appearance);

    const QColor paper = TirakColors::paper(false);
    const QImage iran = viewtesting::render(page, {320, 200});
    EXPECT_EQ(iran.size(), QSize(320, 200));
    // The bundle's picture under the shade: not the plain paper.
    EXPECT_NE(iran.pixelColor(160, 100), paper);

    defaults.set("appearance.simpleApp", true);
    QElapsedTimer clock;
    clock.start();
    QImage plain;
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        plain = viewtesting::render(page, {320, 200});
    } while (plain.pixelColor(160, 100) != paper && clock.elapsed() < 10000);
    EXPECT_EQ(plain.pixelColor(160, 100), paper);

    defaults.set("appearance.simpleApp", false);
    defaults.set("appearance.theme", "space");
    page.update();
    const QImage space = viewtesting::render(page, {320, 200});
    EXPECT_NE(space.pixelColor(160, 100), paper);
    EXPECT_NE(space, iran);
}

} // namespace
} // namespace tirak
