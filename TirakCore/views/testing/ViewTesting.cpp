/*
 * Turns widgets and painting callbacks into images and measurements that tests can compare,
 * without a visible window. application() sets up the one QApplication that the rendering needs.
 * paintWithoutTexts() sends a callback through a device whose engine replays shapes on an image
 * and lists the texts apart. drawnBox() and leadingGap() build on ownPainting(), which takes a
 * widget at its current size, so the widget has to be laid out first, for instance by render().
 */
#include "TirakCore/views/testing/ViewTesting.h"

#include "TirakCore/views/kit/TirakFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>

#include <cstdlib>

namespace tirak::viewtesting {

// The lambda runs once, on the first call; later calls return the same object, which is not
// deleted. The environment is set before the constructor because Qt reads it while starting. A
// platform chosen by the caller is kept, but the scale factor is forced to 1.
QApplication& application()
{
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QT_SCALE_FACTOR", "1", 1);
        TirakFonts::useBundledFontsOnly();
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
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
    // Lets show() below run polishing and layout as for a real window, without one appearing.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.ensurePolished();
    // A size with either side zero or less counts as empty: 200 by 0 gives the size hint, not a
    // width of 200. The hint is asked for after polishing, since the style can change it.
    widget.resize(size.isEmpty() ? widget.sizeHint() : size);
    widget.show();
    // Delivers the layout and resize events still queued, so the image shows the settled widget.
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

namespace {

// Replays every drawing call on a painter over an image, except texts, which
// it only notes down.
class TextlessEngine final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating some of them itself, so calls arrive as
    // they were made, with transform and opacity in the state.
    TextlessEngine(QImage& image, std::vector<DrawnText>& texts) : QPaintEngine(AllFeatures), image_(image), texts_(texts) {}

    // The device passed in is ignored; the replay goes to the image.
    bool begin(QPaintDevice*) override { return out_.begin(&image_); }
    bool end() override { return out_.end(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only what changed since the last update is passed on; the rest is still in force on
        // out_.
        const DirtyFlags dirty = state.state();
        // The transform first: a clip comes in the coordinates of the transform sent with it.
        if (dirty & DirtyTransform) out_.setTransform(state.transform());
        if (dirty & DirtyPen) out_.setPen(state.pen());
        if (dirty & DirtyBrush) out_.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) out_.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyFont) out_.setFont(state.font());
        if (dirty & DirtyBackground) out_.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) out_.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) {
            // Setting hints only adds to those present, so the old ones are cleared first.
            // Otherwise antialiasing, once on, would stay on after the callback had switched it
            // off.
            out_.setRenderHints(out_.renderHints(), false);
            out_.setRenderHints(state.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode) out_.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity) out_.setOpacity(state.opacity());
        if (dirty & DirtyClipPath) out_.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipRegion) out_.setClipRegion(state.clipRegion(), state.clipOperation());
        // After the clips, since setting a clip path or region also switches clipping on.
        if (dirty & DirtyClipEnabled) out_.setClipping(state.isClipEnabled());
    }

    // The floating-point overloads are enough: the integer ones in QPaintEngine convert and call
    // these.
    void drawRects(const QRectF* rects, int count) override { out_.drawRects(rects, count); }
    void drawLines(const QLineF* lines, int count) override { out_.drawLines(lines, count); }
    void drawEllipse(const QRectF& rect) override { out_.drawEllipse(rect); }
    void drawPath(const QPainterPath& path) override { out_.drawPath(path); }
    void drawPoints(const QPointF* points, int count) override { out_.drawPoints(points, count); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // A polyline stays open and unfilled. Convex polygons fall to the winding fill, which for
        // them covers the same area as odd-even.
        if (mode == PolylineMode)
            out_.drawPolyline(points, count);
        else
            out_.drawPolygon(points, count, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        out_.drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        out_.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override
    {
        out_.drawImage(rect, image, source, flags);
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        // Opacity is folded into the alpha: a pen at 1.0 under opacity 0.5 is noted as 0.5.
        QColor color = out_.pen().color();
        color.setAlphaF(color.alphaF() * static_cast<float>(out_.opacity()));
        // The origin lies on the baseline, so the box starts one ascent above it: y 20 with ascent
        // 12 and descent 4 gives top 8 and height 16. mapRect then turns it into image
        // coordinates.
        const QRectF run(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts_.push_back({item.text(), color, out_.transform().mapRect(run)});
    }

private:
    QImage& image_;
    std::vector<DrawnText>& texts_;
    QPainter out_;
};

// Gives QPainter the engine above as its target and reports the image's own measures, so that
// fonts and sizes come out as they would on the image.
class TextlessDevice final : public QPaintDevice {
public:
    TextlessDevice(QImage& image, std::vector<DrawnText>& texts) : image_(image), engine_(image, texts) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return image_.width();
        case PdmHeight: return image_.height();
        case PdmWidthMM: return image_.widthMM();
        case PdmHeightMM: return image_.heightMM();
        case PdmNumColors: return image_.colorCount();
        case PdmDepth: return image_.depth();
        case PdmDpiX: return image_.logicalDpiX();
        case PdmDpiY: return image_.logicalDpiY();
        case PdmPhysicalDpiX: return image_.physicalDpiX();
        case PdmPhysicalDpiY: return image_.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage& image_;
    // Mutable because paintEngine() is const but has to hand out a pointer that can be changed.
    mutable TextlessEngine engine_;
};

} // namespace

// The device refers to the image and list inside result, so both are ready before it is built.
// Unlike paint(), this switches no antialiasing on; the callback sets the hints it wants.
TextlessPainting paintWithoutTexts(QSize size, const std::function<void(QPainter&)>& paint)
{
    application();
    TextlessPainting result;
    result.behind = QImage(size, QImage::Format_ARGB32_Premultiplied);
    result.behind.fill(Qt::transparent);
    TextlessDevice device(result.behind, result.texts);
    QPainter painter(&device);
    paint(painter);
    painter.end();
    return result;
}

// With no render flags, children are left out, and a background is drawn only if the widget fills
// its own.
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
    // The widget owns its effect, so this also deletes it, and the widget draws again.
    hidden.setGraphicsEffect(nullptr);
    return image;
}

// One line per visible descendant with text, root itself not included: object name, text, ink and
// placeholder colour, both as #AARRGGBB. A line edit is always listed, since the bar between its
// text and placeholder keeps the string from being empty.
std::string textInks(const QWidget& root)
{
    QStringList result;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            text = field->text() + QLatin1Char('|') + field->placeholderText();
        if (text.isEmpty()) continue;
        const QPalette& palette = widget->palette();
        // All four strings go into one arg() call, so a "%1" inside a label's text is not replaced
        // by a later value.
        result << QStringLiteral("%1 \"%2\" %3 %4")
                      .arg(widget->objectName(), text, palette.color(widget->foregroundRole()).name(QColor::HexArgb),
                           palette.color(QPalette::PlaceholderText).name(QColor::HexArgb));
    }
    // Sorted so that the order in which widgets were created does not matter.
    result.sort();
    return result.join(QLatin1Char('\n')).toStdString();
}

// The smallest rectangle around all pixels that are not fully transparent, in the ancestor's
// coordinates. If nothing was drawn it stays empty, which leadingGap() checks for.
QRect drawnBox(QWidget& widget, QWidget& ancestor)
{
    const QImage image = ownPainting(widget, Qt::transparent);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return box.translated(widget.mapTo(&ancestor, QPoint(0, 0)));
}

int leadingGap(QWidget& widget, Qt::LayoutDirection direction)
{
    const QRect drawn = drawnBox(widget, widget);
    if (drawn.isEmpty()) return -1;
    // right() is the last column inside the box, hence the 1: width 100 and right 89 leave a gap
    // of 100 - 1 - 89 = 10.
    return direction == Qt::RightToLeft ? widget.width() - 1 - drawn.right() : drawn.left();
}

// Tells where the unit lands on screen, which string order does not show once text directions mix.
// It lays the text out on one line and compares the centre of the unit's last occurrence with that
// of the first digit. "101,250 toman" gives right; with a Persian unit after the digits the line
// runs right to left and the answer is left. Without a unit or a digit it is none.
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
        // Fonts can change within the range, so it may come back as several runs, whose boxes are
        // joined.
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
