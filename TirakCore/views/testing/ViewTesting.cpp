#include "TirakCore/views/testing/ViewTesting.h"

#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace tirak::viewtesting {

QApplication& application()
{
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QT_SCALE_FACTOR", "1", 1);
        TirakFonts::useBundledFontsOnly();
        static int argc = 1;
        static char name[] = "tirak-view-test";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);
        TirakFonts::registerFonts();
        return created;
    }();
    return *app;
}

QImage render(QWidget& widget, QSize size)
{
    application();
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.ensurePolished();
    widget.resize(size.isEmpty() ? widget.sizeHint() : size);
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

QImage paint(QSize size, const std::function<void(QPainter&)>& paint)
{
    application();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return image;
}

QImage ownPainting(QWidget& widget, const QColor& behind)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(behind);
    widget.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

QRect drawnBox(QWidget& widget, QWidget& ancestor)
{
    const QImage image = ownPainting(widget, Qt::transparent);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return box.translated(widget.mapTo(&ancestor, QPoint(0, 0)));
}

} // namespace tirak::viewtesting
