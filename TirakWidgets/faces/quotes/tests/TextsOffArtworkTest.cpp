#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/quotes/QuoteStyle.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace tirak::widgets {
namespace {

TEST(TextsOffArtwork, PaperGoesOnlyUnderATextThatWouldNotReadOnThePicture)
{
    // A dark appearance's light ink over a picture with a pale mark on its
    // right half: the text on the mark gets paper under it, the one on the
    // dark half none; without a guard, or out of full colour, nothing.
    viewtesting::application();
    QuoteStyle style;
    style.dark = true;
    const QColor ink = style.primary();
    const QRectF tile(0, 0, 200, 60);
    QPainterPath shape;
    shape.addRect(tile);
    QImage backdrop(tile.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(TirakColors::card(true));
    QPainter(&backdrop).fillRect(QRectF(100, 0, 100, 60), QColor(230, 225, 240));
    const QRectF onMark(120, 20, 60, 20), offMark(20, 20, 60, 20);

    const auto painted = [&](const QuoteStyle& look, bool guarded) {
        return viewtesting::paint(tile.size().toSize(), [&](QPainter& painter) {
            painter.drawImage(QPointF(), backdrop);
            std::optional<TextsOffArtwork> guard;
            if (guarded) guard.emplace(look, shape, backdrop);
            paperUnderText(painter, onMark, ink);
            paperUnderText(painter, offMark, ink);
        });
    };
    const QImage guarded = painted(style, true);
    EXPECT_GE(testing::leastContrast(guarded, onMark.toAlignedRect().adjusted(1, 1, -1, -1), ink), 4.5);
    EXPECT_EQ(guarded.pixelColor(50, 30), backdrop.pixelColor(50, 30));
    EXPECT_EQ(painted(style, false).pixelColor(150, 30), backdrop.pixelColor(150, 30));
    QuoteStyle tinted = style;
    tinted.mode = RenderingMode::accented;
    EXPECT_EQ(painted(tinted, true).pixelColor(150, 30), backdrop.pixelColor(150, 30));
}

} // namespace
} // namespace tirak::widgets
