#include "KitFixture.h"

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/IranSceneryView.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace tirak {
namespace {

using testing::TempDir;

TEST(IranSceneryView, FollowsTheThemeAndTheSimplePagesSwitch)
{
    viewtesting::application();
    // Light or dark comes with the palette, whatever a test before left.
    AppColorScheme::applyToApplication(false);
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

TEST(IranSceneryView, EveryPictureIsQuietWhereThePagesControlsStand)
{
    // Headings, buttons, search fields and the lanes' tops sit in the upper
    // part of a page: no disc, column or tower of the picture may draw an
    // edge there that reads as something to click or read.
    viewtesting::application();
    const ResourceBundle& bundle = TirakResources::bundle();
    int checked = 0;
    for (const TirakTheme theme : TirakTheme::allCases()) {
        for (const IranScene scene : IranScene::allCases()) {
            const std::string name = theme.resourceName(scene);
            const auto file = bundle.url(name, "jpg");
            if (!file) continue;
            SCOPED_TRACE(name);
            // At about the size a window shows it, where a column's edge is a few pixels wide.
            const QImage picture = QImage(QString::fromStdString(file->string()))
                                       .scaled(400, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(picture.isNull());
            ++checked;
            double sharpest = 1;
            for (int y = 0; y < picture.height() * 45 / 100; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x + 3 < picture.width(); ++x)
                    sharpest = std::max(sharpest,
                                        testing::contrastRatio(QColor::fromRgb(line[x]), QColor::fromRgb(line[x + 3])));
            }
            EXPECT_LT(sharpest, 2.0);
        }
    }
    EXPECT_GT(checked, 0) << "the build's bundle has no scenery";
}

} // namespace
} // namespace tirak
