/*
 * Writes face-like pictures as PNG into a memory buffer and reads them back with Qt's own decoder
 * to prove that no pixel changed. The sizes reach from a single pixel to one of several strips,
 * and a null image has to fail without output.
 */
#include "TirakWidgets/host/FacePng.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

namespace tirak::widgets {
namespace {

// A face-like picture: translucent corners, gradients and a hard edge, in
// the premultiplied format faces are drawn in.
QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(16, 30, 68, 250));
    gradient.setColorAt(1, QColor(220, 180, 40, 90));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 20, 20);
    // The integer divisions give a rectangle of 42 by 85 at (56, 42) for a 170 by 170 picture. For
    // the one-pixel image they give an empty rectangle, so nothing is added.
    painter.fillRect(QRect(size.width() / 3, size.height() / 4, size.width() / 4, size.height() / 2), QColor(255, 0, 0, 128));
    return image;
}

// One strip, several strips (the rows split unevenly), and a one-pixel image.
TEST(FacePng, DecodesToTheSamePixelsWhateverTheSize)
{
    testing::application();
    for (const QSize size : {QSize(170, 170), QSize(728, 764), QSize(333, 401), QSize(1, 1)}) {
        const QImage face = picture(size);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeFacePng(face, buffer)) << size.width() << "x" << size.height();

        QImage read;
        ASSERT_TRUE(read.loadFromData(bytes, "PNG")) << size.width() << "x" << size.height();
        EXPECT_EQ(read.size(), size);
        // The decoder may choose another pixel format than the premultiplied one, so both sides
        // are converted to the same plain ARGB format before they are compared.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), face.convertToFormat(QImage::Format_ARGB32))
            << size.width() << "x" << size.height();
    }
}

TEST(FacePng, ANullImageWritesNothing)
{
    testing::application();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // The buffer is open for writing, so the failure comes from the null image alone.
    EXPECT_FALSE(writeFacePng(QImage(), buffer));
    EXPECT_TRUE(bytes.isEmpty());
}

} // namespace
} // namespace tirak::widgets
