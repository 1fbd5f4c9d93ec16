/*
 * Paints instrument emblems, coin logos, tinted glyphs, glass surfaces and page scenery with the
 * caller's QPainter, and makes the images and icons that are kept between paints. marketEmblem
 * first looks for a kept image under a key and uses paintMarketArtwork to make a new one. That
 * painter asks MarketArtwork for a choice, then falls back from the artwork file to the backdrop
 * photograph to a ticker disc. Changes to the caller's painter are wrapped in save and restore, so
 * clips, pens and hints set here do not leak into later drawing.
 */
#include "TirakCore/views/kit/ArtworkPainters.h"

#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/views/kit/PictureCache.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tirak {

namespace {

QPainterPath circle(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// The device pixels `rect` covers on the painter's device.
QSize devicePixels(const QPainter& painter, const QRectF& rect)
{
    // The painter's own scaling counts as well as the screen's ratio: a 40 by 40 rect under a 2x
    // transform at ratio 1.5 asks for 120 by 120 pixels.
    return (painter.worldTransform().mapRect(rect).size() * PaintedLayers::ratioOf(painter)).toSize();
}

// A bundle photograph filling `frame`, centred, decoded at the size drawn.
bool drawFilledPhoto(QPainter& painter, const std::string& name, const QRectF& frame, TirakImages& images)
{
    const auto picture = images.filled(name, devicePixels(painter, frame));
    // False means nothing was painted, so the caller can still draw a fallback in the same place.
    if (!picture)
        return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, *picture);
    painter.restore();
    return true;
}

// What an instrument without a picture shows: its ticker on a disc of its
// own colour, so no card or row has an empty circle.
void paintTickerDisc(QPainter& painter, const QRectF& rect, const QString& ticker)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    // Only the hue depends on the ticker; saturation and value are fixed, so discs differ in
    // colour but not in strength.
    painter.setBrush(QColor::fromHsv(MarketArtwork::toneHue(ticker.toStdString()), 150, 200));
    painter.drawEllipse(rect);
    QFont font;
    font.setFamily(QStringLiteral("Inter"));
    font.setWeight(QFont::Black);
    // On a disc 40 high, three letters get int(13.6) = 13 pixels and four get int(10.4) = 10. The
    // floor of 1 matters because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, int(rect.height() * (ticker.size() > 3 ? 0.26 : 0.34))));
    const qreal room = rect.width() * 0.82;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(ticker);
    // Shrinks long tickers in proportion to the overrun: a 40 wide disc has room for 32.8, so text
    // measuring 40 at 10 pixels is set at int(8.2) = 8.
    if (natural > room && natural > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * room / natural)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, ticker);
    painter.restore();
}

} // namespace

void paintCoinLogo(QPainter& painter, const QRectF& rect, CryptoAsset asset, TirakImages& images)
{
    const auto logo = images.image(MarketArtwork::coinLogoName(asset), "png");
    if (!logo) {
        // Without a logo the coin gets a ticker disc in capitals. A string_view need not end in a
        // null, so its length is passed explicitly.
        const std::string_view ticker = asset.rawValue();
        paintTickerDisc(painter, rect, QString::fromUtf8(ticker.data(), qsizetype(ticker.size())).toUpper());
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting narrows a clip that is already set, such as the one from paintMarketArtwork;
    // the default operation would replace it.
    painter.setClipPath(circle(rect), Qt::IntersectClip);
    logo->paint(painter, placedRect(logo->size(), rect, ContentMode::fit));
    painter.restore();
}

void paintListedArtwork(QPainter& painter, const QRectF& rect, std::string_view listingID, TirakImages& images)
{
    // The result is dropped because there is no fallback here: a missing photograph leaves `rect`
    // as it was.
    drawFilledPhoto(painter, MarketArtwork::listedBackdropName(listingID), rect, images);
}

void paintMarketArtwork(QPainter& painter, const QRectF& rect, const MarketInstrument& item, bool dark,
                        TirakImages& images)
{
    const MarketArtworkChoice choice = MarketArtwork::choose(item);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(circle(rect), Qt::IntersectClip);
    // Coins are settled first and never reach the file lookup below, because paintCoinLogo finds
    // its own file and has its own fallback.
    if (choice.fit == ArtworkFit::coin) {
        if (const auto coin = item.asCrypto())
            paintCoinLogo(painter, rect, *coin, images);
    } else if (const auto art = images.image(choice.file.name, choice.file.extension)) {
        switch (choice.fit) {
        case ArtworkFit::flagLeading:
        case ArtworkFit::flagCentred: {
            // Flags keep their left edge in both languages; the euro and the
            // lira are cropped around their centre.
            const QRectF placed = placedRect(art->size(), rect, ContentMode::fill,
                                             choice.fit == ArtworkFit::flagCentred ? 0 : -1);
            art->paint(painter, placed);
            break;
        }
        case ArtworkFit::goldDisc: {
            // The fill covers the whole square, but the circular clip set above trims it to a disc
            // behind the fitted artwork.
            painter.fillRect(rect, QColor::fromRgbF(0.97f, 0.89f, 0.69f));
            // Eight percent on each side: a 50 wide emblem keeps a border of 4 and fits the
            // artwork into 42.
            const double pad = rect.width() * 0.08;
            art->paint(painter, placedRect(art->size(), rect.adjusted(pad, pad, -pad, -pad), ContentMode::fit));
            break;
        }
        case ArtworkFit::fit:
        case ArtworkFit::coin:
            art->paint(painter, placedRect(art->size(), rect, ContentMode::fit));
            break;
        }
    } else if (!choice.listedBackdrop || !drawFilledPhoto(painter, *choice.listedBackdrop, rect, images)) {
        // Reached when the artwork is absent and there is no backdrop name, or its photograph
        // could not be drawn. A listing shows its symbol, anything else its id.
        const ListedInstrument* listed = item.asListed();
        paintTickerDisc(painter, rect, QString::fromStdString(listed ? listed->symbol : item.id()));
    }
    // Drops the circular clip before the ring is stroked, so the clip's edge does not cut into the
    // line.
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = TirakColors::ink(dark);
    ring.setAlphaF(0.12f);
    painter.setPen(QPen(ring, 0.6));
    painter.setBrush(Qt::NoBrush);
    // Half of the 0.6 pen lies outside the path, so the 0.3 inset puts the ring's outer edge
    // exactly on the edge of `rect`.
    painter.drawEllipse(rect.adjusted(0.3, 0.3, -0.3, -0.3));
    painter.restore();
}

namespace {

// The bundle file an emblem is drawn from; none for a ticker disc.
std::optional<std::filesystem::path> emblemSource(const MarketInstrument& item, TirakImages& images)
{
    // Follows the same order of choices as paintMarketArtwork. Change the two together, or an
    // emblem would be kept against a file it was not drawn from.
    const MarketArtworkChoice choice = MarketArtwork::choose(item);
    if (choice.fit == ArtworkFit::coin) {
        const auto coin = item.asCrypto();
        return coin ? images.file(MarketArtwork::coinLogoName(*coin), "png") : std::nullopt;
    }
    if (auto file = images.file(choice.file.name, choice.file.extension))
        return file;
    if (choice.listedBackdrop)
        return images.file(*choice.listedBackdrop, "jpg");
    return std::nullopt;
}

} // namespace

QImage marketEmblem(const MarketInstrument& item, QSize size, qreal ratio, bool dark, TirakImages& images)
{
    // A 36 by 36 emblem at ratio 1.5 is made at 54 by 54 pixels. An empty size stops here, before
    // a painter is opened on an image without pixels.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (pixels.isEmpty())
        return {};
    const auto paint = [&](QPainter& painter) {
        paintMarketArtwork(painter, QRectF(QPointF(), QSizeF(size)), item, dark, images);
    };
    // Everything that alters the pixels is part of the key, so a move to another screen ratio or a
    // switch between light and dark asks for a different picture.
    const PictureKey key{.kind = "emblem", .subject = item.id(), .size = size, .ratio = ratio,
                         .look = dark ? "dark" : "light"};
    std::optional<QImage> emblem;
    if (const auto source = emblemSource(item, images)) {
        emblem = images.made(key, *source, [&] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens, so `paint` works in logical units and its `size`
            // square fills all the device pixels.
            image.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels; without this the corners outside the circle
            // would show them.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paint(painter);
            return image;
        });
    } else {
        // A ticker disc has no bundle file to be kept against, so it takes this route instead.
        emblem = PaintedLayers::layer(key, paint);
    }
    if (!emblem || emblem->isNull())
        return {};
    // A picture read back from disk carries no ratio of its own.
    if (emblem->devicePixelRatio() != ratio)
        emblem->setDevicePixelRatio(ratio);
    return *emblem;
}

void paintNavigationIcon(QPainter& painter, const QRectF& rect, NavigationGlyph glyph, bool selected,
                         const QColor& color, TirakImages& images)
{
    const auto art = images.image(glyph.imageName(selected), "svg");
    if (!art || rect.isEmpty())
        return;
    // Drawn as a template: the glyph's shape in the caller's colour.
    const QRectF target = placedRect(art->size(), rect, ContentMode::fit);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At least one pixel each way, so a very small target still gives an image that can be painted
    // on.
    const QSize pixels = (target.size() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage mask = art->toImage(pixels);
    QPainter tint(&mask);
    // SourceIn keeps the alpha already in the mask and replaces its colour, so the glyph's shape
    // and soft edges survive the fill.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), color);
    // Painting on the mask has to finish before the mask is itself used as a picture.
    tint.end();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mask);
    painter.restore();
}

QIcon symbolIcon(const std::string& name, const QColor& color, int size)
{
    // Pages ask for the same few glyphs each time they are built; each is rendered once.
    // Kept past the application's end: pixmaps must not be freed after it.
    static auto* made = new PictureCache<QIcon>({.memoryLimit = 256});
    // The hex form of rgba() includes alpha, so opaque and translucent versions of one colour are
    // kept apart: opaque red is "ffff0000".
    const PictureKey key{.kind = "symbol-icon", .subject = name, .size = QSize(size, size),
                         .look = QString::number(color.rgba(), 16).toStdString()};
    if (const auto kept = made->find(key))
        return *kept;
    const auto art = TirakImages::shared().image(name, "svg");
    // Returns before anything is kept, so a later call for the same name looks for the file again.
    if (!art)
        return {};
    QIcon icon;
    // A size of 16 gives pixmaps of 16 and 32 pixels, which lets QIcon choose the sharper one on a
    // dense screen.
    for (const int scale : {1, 2}) {
        QImage image(QSize(size, size) * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is copied into a pixmap.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            art->paint(painter, placedRect(art->size(), QRectF(image.rect()), ContentMode::fit));
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        // Set only after painting, which worked in device pixels; from here the 32 pixel image
        // counts as 16 logical ones.
        image.setDevicePixelRatio(scale);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    made->keep(key, icon);
    return icon;
}

std::optional<QImage> sceneIllustration(IranScene scene, TirakImages& images)
{
    return images.backdrop(std::string(scene.rawValue()));
}

std::optional<QImage> sceneWidgetIllustration(IranScene scene, TirakImages& images)
{
    return images.thumbnail(std::string(scene.rawValue()), 512);
}

std::optional<QImage> themeImage(TirakTheme theme, IranScene scene, TirakImages& images)
{
    return images.backdrop(theme.resourceName(scene));
}

std::optional<QImage> themeWidgetImage(TirakTheme theme, Date date, TirakImages& images)
{
    // Kept on disk: the widget host's render command is a process of its own
    // each time, and decoding the artwork was a good part of its run.
    const std::string name = theme.resourceName(TirakTheme::widgetScene(date));
    const auto source = images.file(name, "jpg");
    if (!source)
        return std::nullopt;
    // The maker has to return a QImage, so a failed thumbnail is handed over as a null one.
    return images.made(widgetSceneKey(name), *source, [&] { return images.thumbnail(name, 512).value_or(QImage()); });
}

PictureKey widgetSceneKey(const std::string& name)
{
    // Repeats the 512 that themeWidgetImage passes to thumbnail. Change both together, or pictures
    // kept at the old size would still match the key.
    return {.kind = "widget-scene", .subject = name, .size = QSize(512, 512)};
}

void paintGlass(QPainter& painter, const QPainterPath& surface, const std::optional<QColor>& tint, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(surface, TirakColors::panel(dark));
    if (tint)
        painter.fillPath(surface, *tint);
    QColor outline = TirakColors::line(dark);
    // Replaces the line colour's own alpha rather than scaling it.
    outline.setAlphaF(0.25f);
    painter.strokePath(surface, QPen(outline, 0.75));
    painter.restore();
}

void paintScenery(QPainter& painter, const QRectF& rect, IranScene scene, const SceneryOptions& options,
                  TirakImages& images)
{
    // Paper goes down first, so each early return below leaves a finished plain page.
    if (!options.overMaterial)
        painter.fillRect(rect, TirakColors::paper(options.dark));
    if (options.simpleApp || options.reduceTransparency || options.increasedContrast)
        return;
    // Without a photograph the shade is skipped too, since it would only discolour the bare paper.
    if (!drawFilledPhoto(painter, options.theme.resourceName(scene), rect, images))
        return;
    painter.fillRect(rect, TirakColors::sceneryShade());
}

} // namespace tirak
