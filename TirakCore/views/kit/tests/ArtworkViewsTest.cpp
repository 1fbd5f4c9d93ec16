/*
 * Renders the small artwork widgets off screen and checks their widget attributes and resulting
 * pixels. The first test treats an emblem and an icon alike through QWidget pointers; the second
 * recolours one icon twice, by palette and then by explicit colour, and counts matching pixels
 * after each step.
 */
#include "KitFixture.h"

#include "TirakCore/views/kit/ArtworkViews.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(ArtworkViews, DecorativeWidgetsTakeNoInputAndNeverMirror)
{
    viewtesting::application();
    MarketArtworkView emblem(MarketInstrument::fiat(FiatCurrency::usd), 36);
    NavigationIconView icon(NavigationGlyph::tasks, false);
    for (QWidget* widget : std::initializer_list<QWidget*>{&emblem, &icon}) {
        EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(widget->layoutDirection(), Qt::LeftToRight);
    }
    EXPECT_EQ(emblem.size(), QSize(36, 36));
    const QImage flag = viewtesting::render(emblem);
    EXPECT_EQ(flag.pixelColor(18, 18).alpha(), 255);
}

TEST(ArtworkViews, TheNavigationIconTakesTheTextColour)
{
    viewtesting::application();
    NavigationIconView icon(NavigationGlyph::calendar, true);
    QPalette palette = icon.palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    icon.setPalette(palette);
    // Counts only fully opaque pixels of exactly this colour, so blended edge pixels are left out
    // and the threshold of 50 rests on solid strokes.
    const auto count = [](const QImage& image, QRgb rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).alpha() == 255 && image.pixel(x, y) == (0xFF000000u | rgb);
        return n;
    };
    EXPECT_GT(count(viewtesting::render(icon, {32, 32}), qRgb(200, 0, 0)), 50);
    // The palette still says red here, so blue pixels show that an explicit colour wins over it.
    icon.setColor(QColor(0, 0, 200));
    EXPECT_GT(count(viewtesting::render(icon, {32, 32}), qRgb(0, 0, 200)), 50);
}

} // namespace
} // namespace tirak
