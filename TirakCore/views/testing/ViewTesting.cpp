#include "TirakCore/views/testing/ViewTesting.h"

#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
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

QImage paintingWithout(QWidget& root, QWidget& hidden, const QColor& under)
{
    // Fully transparent rather than hidden: the layout stays as it is.
    auto* effect = new QGraphicsOpacityEffect;
    effect->setOpacity(0);
    hidden.setGraphicsEffect(effect);
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    // Not the root's window colour: `under` stands for what lies behind it.
    root.render(&image, {}, {}, QWidget::DrawChildren);
    hidden.setGraphicsEffect(nullptr);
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

Side unitSide(const QLabel& label, const QString& unit)
{
    const QString text = label.text();
    const qsizetype unitAt = unit.isEmpty() ? -1 : text.lastIndexOf(unit);
    qsizetype digitAt = -1;
    for (qsizetype i = 0; i < text.size() && digitAt < 0; ++i)
        if (text[i].isDigit()) digitAt = i;
    if (unitAt < 0 || digitAt < 0) return Side::none;
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto box = [&](qsizetype from, qsizetype length) {
        QRectF united;
        for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length))) united |= run.boundingRect();
        return united;
    };
    const QRectF unitBox = box(unitAt, unit.size());
    const QRectF numberBox = box(digitAt, 1);
    return unitBox.center().x() < numberBox.center().x() ? Side::left : Side::right;
}

const char* name(Side side)
{
    switch (side) {
    case Side::none: return "none";
    case Side::left: return "left";
    case Side::right: return "right";
    }
    return "?";
}

} // namespace tirak::viewtesting
