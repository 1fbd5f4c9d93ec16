/*
 * Builds the decorations faces are drawn with: plate, wordmark, tab, scene and price backdrop. All
 * take their look from a FaceContext except the scene, which goes by the dark flag alone. brandTab
 * lays out brandMark by itself and shifts the result onto the lip. A scene passes from sceneFor,
 * where readableScene fades it towards the paper, to sceneArtwork, which draws it at the opacity
 * that fading assumed. A picture that cannot be had becomes an empty node or nullopt.
 */
#include "TirakWidgets/faces/chrome/WidgetChrome.h"

#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/LaunchOverlay.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakWidgets/faces/chrome/WidgetSurface.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace tirak::widgets::face {

namespace {

// Share of the plate's width taken by the lettering; the emblem has the rest.
constexpr qreal letteringShare = 157.0 / 181.0;

// Moves each channel towards the pixel's luma and leaves alpha as it was. At 0.86, pure red (255,
// 0, 0) has a grey of about 54.2 and becomes (227, 8, 8).
QImage desaturated(const QImage& source, qreal saturation)
{
    // Straight, not premultiplied, alpha: the weights below need the true channel values of
    // translucent pixels.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const qreal grey = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            const auto mix = [&](int c) { return std::clamp(int(std::lround(grey + (c - grey) * saturation)), 0, 255); };
            line[x] = qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p));
        }
    }
    return image;
}

// Used twice for each scheme: readableScene judges contrast at this opacity and sceneArtwork draws
// at it. The two must agree, or the contrast that was measured is not the one on screen.
constexpr qreal darkSceneOpacity = 0.46;
constexpr qreal lightSceneOpacity = 0.42;

// The scene as a scheme shows it, made once per picture and kept on disk
// beside the plain one: muted in the light scheme; in either, drawn towards
// the paper as far as its brightest parts (its darkest, in the light scheme)
// need for the faces' muted ink to keep 6:1 over them, which leaves the
// plates and capsules between the scene and a text room for 4.5:1. Judged
// on the picture averaged over cells of 8 × 8 pixels, so that a speck of
// light does not fade a whole scene.
QImage readableScene(const QImage& plain, bool dark)
{
    const QImage picture = dark ? plain : desaturated(plain, 0.86);
    const QColor paper = surfacePaper(dark);
    FaceContext context;
    context.dark = dark;
    const qreal opacity = dark ? darkSceneOpacity : lightSceneOpacity;
    const QImage cells = picture.scaled(picture.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto over = [](const QImage& image, const QColor& base, qreal strength) {
        QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
        result.fill(base);
        QPainter painter(&result);
        painter.setOpacity(strength);
        painter.drawImage(0, 0, image);
        return result;
    };
    // Starts at full strength and gives up 0.05 a step until the muted ink reads. The loop also
    // ends near 0.05, so a very difficult picture is kept faintly even if the ratio was not
    // reached.
    qreal strength = 1;
    while (strength > 0.05
           && !BackdropScrim::reads(over(cells, Qt::transparent, opacity * strength), 1, paper, QRectF(cells.rect()),
                                    context.widgetMuted(), 6))
        strength -= 0.05;
    // The result is already mixed with paper and is drawn later at `opacity` over the same paper,
    // so the picture's final share is opacity × strength, just what the loop tested. In the dark
    // scheme a strength of 0.5 leaves 0.46 × 0.5 = 0.23.
    return over(picture, paper, strength);
}

std::optional<QImage> sceneFor(TirakTheme theme, Date date, bool dark, TirakImages& images)
{
    const std::string name = theme.resourceName(TirakTheme::widgetScene(date));
    const auto source = images.file(name, "jpg");
    if (!source) return std::nullopt;
    // The scheme is part of the key because readableScene gives a different picture for each;
    // sharing one kind would show the dark blend in the light scheme.
    const PictureKey key{.kind = dark ? "widget-scene-dark" : "widget-scene-muted", .subject = name, .size = QSize(512, 512)};
    return images.made(key, *source, [&] {
        const auto picture = themeWidgetImage(theme, date, images);
        // A null image stands for a theme picture that could not be loaded; sceneArtwork checks
        // for null as well as for nullopt.
        return picture ? readableScene(*picture, dark) : QImage();
    });
}

} // namespace

NodePtr cardPlate(const FaceContext& context, ShapeItem::Kind kind, qreal radius)
{
    ShapeItem plate;
    plate.kind = kind;
    plate.radius = radius;
    plate.fill = context.cardPlate();
    plate.tag = QStringLiteral("cardPlate");
    return shape(std::move(plate));
}

std::optional<QImage> brandMarkImage() { return widgetWordmark(BrandPlates::shared()); }

// Vibrant rendering tints the whole mark with one ink. Accented rendering, and the light scheme
// away from the blue tab, tint only the lettering. What remains, full colour in the dark scheme or
// on the tab, shows the image untouched.
NodePtr brandMark(const FaceContext& context, qreal width, bool onBlueTab)
{
    const auto picture = brandMarkImage();
    if (!picture || picture->isNull()) return empty();
    const QSizeF size(width, width / 3);
    const QColor primary = context.dark ? QColor(Qt::white) : QColor(Qt::black);
    std::vector<PlanItem> items;
    const auto whole = [&](std::optional<QColor> tint) {
        items.emplace_back(ImageItem{QRectF(QPointF(), size), *picture, {}, tint, 1, {}, QStringLiteral("brandMark")});
    };
    if (context.rendering == RenderingMode::vibrant) {
        whole(primary);
    } else if (context.rendering == RenderingMode::accented || (!context.dark && !onBlueTab)) {
        // The lettering takes the scheme's ink, the emblem keeps its colours.
        const qreal split = width * letteringShare;
        // The same share cuts the target in layout units and the source in image pixels, so the
        // two pieces meet without a gap or overlap. A mark 181 wide has 157 of lettering and 24 of
        // emblem.
        const qreal sourceSplit = picture->width() * letteringShare;
        items.emplace_back(ImageItem{QRectF(0, 0, split, size.height()), *picture,
                                     QRectF(0, 0, sourceSplit, picture->height()), primary, 1, {},
                                     QStringLiteral("brandMark.lettering")});
        items.emplace_back(ImageItem{QRectF(split, 0, width - split, size.height()), *picture,
                                     QRectF(sourceSplit, 0, picture->width() - sourceSplit, picture->height()),
                                     std::nullopt, 1, {}, QStringLiteral("brandMark.emblem")});
    } else {
        whole(std::nullopt);
    }
    return graphic(std::move(items), size);
}

// Runs from the bottom left corner up to the flat top and down again, the right flank's control
// points mirroring the left's. For 62 × 15 the flat part spans x = 15.5 to 46.5.
QPainterPath brandLip(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path(QPointF(0, h));
    path.cubicTo(QPointF(0.12 * w, h), QPointF(0.10 * w, 0), QPointF(0.25 * w, 0));
    path.lineTo(0.75 * w, 0);
    path.cubicTo(QPointF(0.90 * w, 0), QPointF(0.88 * w, h), QPointF(w, h));
    path.closeSubpath();
    return path;
}

// The lip depends on the rendering mode: a gradient fill in full colour, a thin outline for other
// modes at the top edge, and nothing at the bottom edge, where the mark then stands alone.
NodePtr brandTab(const FaceContext& context, bool topEdge)
{
    const QSizeF size = topEdge ? QSizeF(78, 19) : QSizeF(62, 15);
    QPainterPath lip = brandLip(size);
    // Maps y to height − y, turning the outline upside down so that its wide base lies along the
    // top edge.
    if (topEdge) lip = QTransform(1, 0, 0, -1, 0, size.height()).map(lip);
    std::vector<PlanItem> items;
    if (context.fullColor()) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
        gradient.setColorAt(0, QColor::fromRgbF(0.06f, 0.33f, 0.66f));
        gradient.setColorAt(1, TirakColors::navy());
        ShapeItem fill;
        fill.kind = ShapeItem::Kind::path;
        fill.rect = QRectF(QPointF(), size);
        fill.path = lip;
        fill.fill = QBrush(gradient);
        fill.tag = QStringLiteral("brandTab.lip");
        items.emplace_back(std::move(fill));
    } else if (topEdge) {
        ShapeItem outline;
        outline.kind = ShapeItem::Kind::path;
        outline.rect = QRectF(QPointF(), size);
        outline.path = lip;
        outline.stroke = context.dark ? QColor(Qt::white) : QColor(Qt::black);
        outline.strokeWidth = 1;
        outline.opacity = 0.66;
        outline.tag = QStringLiteral("brandTab.lip");
        items.emplace_back(std::move(outline));
    }
    const qreal markWidth = topEdge ? 43 : 34;
    // Laid out at the origin first, since the finished items must join the lip's in one list. They
    // are appended after it and so are painted over it.
    FacePlan mark = layout(brandMark(context, markWidth, true), QSizeF(markWidth, markWidth / 3), Qt::LeftToRight);
    // Centres the mark: at the top edge, (78 − 43) / 2 = 17.5 across and (19 − 43 / 3) / 2 ≈ 2.3
    // down.
    const QPointF offset((size.width() - markWidth) / 2, (size.height() - markWidth / 3) / 2);
    for (auto& item : mark.items) {
        // Shifts only each item's target rectangle; the source rectangles that split lettering
        // from emblem stay in image pixels.
        std::visit([&](auto& value) { value.rect.translate(offset); }, item);
        items.push_back(std::move(item));
    }
    return graphic(std::move(items), size);
}

// Scaling to fill can make the picture larger than `rect` on one axis, so the clip holds the
// overflow back.
std::optional<ImageItem> sceneArtwork(TirakTheme theme, WidgetDate date, bool dark, const QRectF& rect)
{
    const Date at(std::chrono::duration_cast<Date::duration>(date.time_since_epoch()));
    const auto picture = sceneFor(theme, at, dark, TirakImages::shared());
    if (!picture || picture->isNull()) return std::nullopt;
    ImageItem item;
    item.rect = placedRect(QSizeF(picture->size()), rect, ContentMode::fill);
    item.image = *picture;
    item.opacity = dark ? darkSceneOpacity : lightSceneOpacity;
    item.clip = rect;
    item.tag = QStringLiteral("scene");
    return item;
}

NodePtr priceBackdrop(const FaceContext& context, const MarketInstrument& item, BackdropLayout layout)
{
    Nodes layers;
    if (layout != BackdropLayout::face) layers.push_back(cardPlate(context));
    // Artwork needs permission and a container background, though accented rendering draws it even
    // without that background. On a face with neither plate nor artwork the stack is simply empty.
    const bool drawn = context.artworkEnabled
        && (context.showsContainerBackground || context.rendering == RenderingMode::accented);
    if (drawn) {
        BackdropOptions options;
        options.layout = layout;
        options.monochrome = !context.fullColor();
        options.forWidget = true;
        options.dark = context.dark;
        layers.push_back(painting(PaintItem{{},
                                            [item, options](QPainter& painter, const QRectF& rect) {
                                                PriceBackdrops::shared().paint(painter, rect, item, options);
                                            },
                                            QStringLiteral("priceBackdrop")}));
    }
    return zstack(Alignment::centered(), std::move(layers));
}

} // namespace tirak::widgets::face
