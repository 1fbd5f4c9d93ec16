// The yardstick of the render command: a bare Qt program that paints a
// widget-sized picture at scale 2 (a rounded plate, a few lines of text) and
// writes it as PNG, then ends. Usage: bench_bare_render OUT.png

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    QImage image(728, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(0, 0, 364, 170), 20, 20);
        painter.fillPath(plate, QColor(16, 30, 68));
        painter.setPen(Qt::white);
        for (int i = 0; i < 4; ++i)
            painter.drawText(QRectF(16, 16 + 34 * i, 332, 30), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("US Dollar 1,234,567"));
    }
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
