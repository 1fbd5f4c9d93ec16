/*
 * Checks that painted layers are reused and that drawing through one looks like painting directly.
 * The layer calls are static and share one cache, so the keys carry a "test." prefix and the order
 * of requests matters. One test counts how often the paint callback runs; the other compares two
 * frames of the same card pixel by pixel, at single and double density.
 */
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tirak {
namespace {

void roundedCard(QPainter& painter, QSizeF size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset is half the 0.7 pen width, so the stroke's outer edge lands on the card's bounds
    // and neither the layer's edge nor the clip cuts it.
    shape.addRoundedRect(QRectF(QPointF(), size).adjusted(0.35, 0.35, -0.35, -0.35), 9, 9);
    painter.setPen(QPen(QColor(20, 40, 60, 160), 0.7));
    painter.setBrush(QColor(250, 240, 200, 190));
    painter.drawPath(shape);
}

TEST(PaintedLayers, EachLayerIsPaintedOnceForItsKeySizeAndRatio)
{
    viewtesting::application();
    int painted = 0;
    const auto paint = [&painted](QPainter&) { ++painted; };
    struct Case {
        const char* key;
        QSize size;
        qreal ratio;
        int paintedAfter;
    };
    // Rows run in order against the same cache and paintedAfter is a running total: a repeated row
    // must leave it unchanged, while a new key, size or ratio adds one.
    const Case cases[] = {
        {"test.once|a", {40, 30}, 1, 1}, {"test.once|a", {40, 30}, 1, 1}, // kept
        {"test.once|b", {40, 30}, 1, 2},                                  // another key
        {"test.once|a", {41, 30}, 1, 3},                                  // another size
        {"test.once|a", {40, 30}, 2, 4},                                  // another ratio
        {"test.once|a", {40, 30}, 2, 4},
    };
    for (const Case& c : cases) {
        const QImage layer = PaintedLayers::layer(QString::fromLatin1(c.key), c.size, c.ratio, paint);
        // Sizes are given in points, the image's in device pixels: 40 x 30 at ratio 2 gives 80 x
        // 60.
        EXPECT_EQ(layer.size(), c.size * c.ratio) << c.key;
        EXPECT_EQ(layer.devicePixelRatio(), c.ratio) << c.key;
        EXPECT_EQ(painted, c.paintedAfter) << c.key << " " << c.size.width() << " @" << c.ratio;
    }
    EXPECT_TRUE(PaintedLayers::holds(QStringLiteral("test.once|b"), {40, 30}, 1));
    // An empty size has nothing to paint and yields a null image.
    EXPECT_TRUE(PaintedLayers::layer(QStringLiteral("test.once|c"), {}, 1, paint).isNull());
}

TEST(PaintedLayers, ADrawnLayerGivesThePixelsOfPaintingDirectlyInItsRectangle)
{
    viewtesting::application();
    const QSize card(70, 44);
    for (const qreal ratio : {1.0, 2.0}) {
        const auto frame = [&](const std::function<void(QPainter&)>& paint) {
            // The 70 x 44 card moved by (7, 5) ends at (77, 49), inside the 90 x 60 frame, so a
            // misplaced layer shows up against the transparent margin.
            QImage image(QSize(90, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            // As a widget paints: moved to its place and clipped to its rectangle.
            painter.translate(7, 5);
            painter.setClipRect(QRect(QPoint(), card));
            paint(painter);
            return image;
        };
        const QImage direct = frame([&](QPainter& painter) { roundedCard(painter, card); });
        const QImage layered = frame([&](QPainter& painter) {
            PaintedLayers::draw(painter, QPointF(), QStringLiteral("test.card"), card,
                                [&](QPainter& layer) { roundedCard(layer, card); });
        });
        // A finished layer is blended with its own rounding at the antialiased
        // edges: two steps at most, where a misplaced or misscaled one is far off.
        int differing = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = direct.pixel(x, y);
                const QRgb b = layered.pixel(x, y);
                // A pixel counts once if any channel, alpha included, is more than two steps off.
                differing += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                             std::abs(qBlue(a) - qBlue(b)) > 2 || std::abs(qAlpha(a) - qAlpha(b)) > 2;
            }
        }
        EXPECT_EQ(differing, 0) << "at ratio " << ratio;
    }
}

} // namespace
} // namespace tirak
