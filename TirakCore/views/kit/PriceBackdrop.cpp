/*
 * Turns an instrument's photograph into a faded layer, with rounded corners if asked, and draws it
 * into a rectangle. paint() works out the size in device pixels and calls processed(), which hands
 * images_ a key, the photograph's file and a function that makes the layer. That function gets the
 * picture, lets finish() scale, fade and colour it, then cuts the corners. Pictures for usdt are
 * tinted first, and two of them stay in this object, each made once.
 */
#include "TirakCore/views/kit/PriceBackdrop.h"

#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <vector>

namespace tirak {

namespace {

MarketInstrument tether() { return MarketInstrument::crypto(CryptoAsset::usdt); }

bool isTether(const MarketInstrument& item)
{
    const auto coin = item.asCrypto();
    return coin && *coin == CryptoAsset::usdt;
}

// The mask's opacity at each of `count` positions, linear between the stops.
std::vector<float> sampleMask(const std::array<GradientStop, 4>& stops, int count)
{
    std::vector<float> values(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // Positions are pixel centres: four pixels give 0.125, 0.375, 0.625 and 0.875. A single
        // pixel takes the start of the mask.
        const double t = count == 1 ? 0.0 : (i + 0.5) / count;
        double value = stops.front().opacity;
        if (t >= stops.back().location) {
            value = stops.back().opacity;
        } else {
            // The stops must be in rising order; a position before the first one keeps the first
            // opacity.
            for (std::size_t s = 0; s + 1 < stops.size(); ++s) {
                const auto& a = stops[s];
                const auto& b = stops[s + 1];
                if (t >= a.location && t <= b.location) {
                    const double span = b.location - a.location;
                    // Between 0.2 at 0.25 and 1.0 at 0.75, position 0.375 gives 0.2 + 0.8 * 0.125
                    // / 0.5 = 0.4. Two stops at one place would divide by zero, so the second's
                    // opacity is taken.
                    value = span <= 0 ? b.opacity : a.opacity + (b.opacity - a.opacity) * (t - a.location) / span;
                    break;
                }
            }
        }
        values[std::size_t(i)] = float(value);
    }
    return values;
}

} // namespace

PriceBackdrops::PriceBackdrops(TirakImages& images)
    : images_(images)
{
}

PriceBackdrops& PriceBackdrops::shared()
{
    static PriceBackdrops* backdrops = new PriceBackdrops(TirakImages::shared());
    return *backdrops;
}

QImage PriceBackdrops::recolorTether(const QImage& source)
{
    // An opaque RGB bitmap: the photograph, then the green in "color" blend mode.
    QImage out = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        // If the conversion shared the caller's pixels, scanLine() detaches them first, so the
        // source stays as it was.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const std::uint32_t rgb = PriceBackdropStyle::colorBlend(line[x] & 0xFFFFFFu, PriceBackdropStyle::tetherGreen,
                                                                     PriceBackdropStyle::tetherOpacity);
            line[x] = 0xFF000000u | rgb;
        }
    }
    return out;
}

std::optional<QImage> PriceBackdrops::tetherEngraving()
{
    // Callers on other threads wait for the first, and afterwards engraving_ is only read, so it
    // needs no lock. A failure is final too: with neither photograph found, later calls return
    // nothing without looking again.
    std::call_once(engravingOnce_, [this] {
        // Tether's own photograph; a bundle without it lends the dollar's.
        auto source = images_.backdrop(MarketArtwork::widgetArtworkResource(tether()));
        if (!source) source = images_.backdrop("market-usd");
        if (source) engraving_ = recolorTether(*source);
    });
    return engraving_;
}

std::optional<QImage> PriceBackdrops::compactTether()
{
    // A flag of its own, so asking for the small picture doesn't load the large one.
    std::call_once(compactOnce_, [this] {
        auto source = images_.thumbnail(MarketArtwork::widgetArtworkResource(tether()), 384);
        if (!source) source = images_.thumbnail("market-usd", 384);
        if (source) compact_ = recolorTether(*source);
    });
    return compact_;
}

std::optional<QImage> PriceBackdrops::widgetBackgroundImage(const MarketInstrument& item)
{
    if (isTether(item)) {
        if (auto engraving = tetherEngraving())
            return engraving;
    }
    return images_.backdrop(MarketArtwork::widgetArtworkResource(item));
}

std::optional<QImage> PriceBackdrops::cardThumbnail(const MarketInstrument& item)
{
    if (isTether(item))
        return compactTether();
    return images_.thumbnail(MarketArtwork::widgetArtworkResource(item), 384);
}

std::optional<QImage> PriceBackdrops::photograph(const MarketInstrument& item, QSize pixels)
{
    auto file = images_.file(MarketArtwork::widgetArtworkResource(item), "jpg");
    if (!file && isTether(item))
        file = images_.file("market-usd", "jpg");
    if (!file || pixels.isEmpty())
        return std::nullopt;
    QImageReader reader(QString::fromStdString(file->string()));
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A turned photograph would be scaled along the wrong sides: read whole.
    if (!full.isEmpty() && reader.transformation() == QImageIOHandler::TransformationNone) {
        // The larger ratio, so that both sides are covered: a 4000 by 3000 photograph for 800 by
        // 300 pixels is read at 0.2, as 800 by 600, and finish() crops the height.
        const double scale =
            std::max(double(pixels.width()) / full.width(), double(pixels.height()) / full.height());
        // Enlarging is left to finish(). Rounding up keeps a side from ending one pixel short.
        if (scale < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(full.width() * scale))),
                                       std::max(1, int(std::ceil(full.height() * scale)))));
    }
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    // Tinted after scaling, so the pixel loop runs over the smaller picture.
    return isTether(item) ? recolorTether(picture) : picture;
}

QImage PriceBackdrops::finish(const QImage& picture, QSize pixels, const BackdropOptions& options, const QColor& ink)
{
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // Scaled to fill, aligned to the right edge.
        QPainter painter(&out);
        // This painter must be gone before the loops below write to the same image through
        // scanLine().
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(placedRect(picture.size(), QRectF(QPointF(), QSizeF(pixels)), ContentMode::fill, +1), picture);
    }
    const double opacity =
        PriceBackdropStyle::opacity(options.layout, options.dark, options.forWidget, options.monochrome);
    const double saturation = PriceBackdropStyle::saturation(options.dark);
    // One value for each column and one for each row; their product is the mask at a pixel.
    const std::vector<float> across = sampleMask(PriceBackdropStyle::horizontalMask(options.layout), pixels.width());
    const std::vector<float> down = sampleMask(PriceBackdropStyle::verticalMask(options.layout), pixels.height());
    const QRgb inkRgb = ink.rgb() & 0xFFFFFFu;
    const double inkAlpha = ink.alphaF();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = qUnpremultiply(line[x]);
            // An opaque pixel at opacity 0.5, with masks of 0.8 and 0.5, gets 0.2, which becomes
            // the alpha byte 51.
            const double alpha = qAlpha(pixel) / 255.0 * opacity * across[std::size_t(x)] * down[std::size_t(y)];
            std::uint32_t rgb;
            double a = alpha;
            if (options.monochrome) {
                // Light parts of the photograph show the text colour, dark parts nothing.
                rgb = inkRgb;
                a *= inkAlpha * PriceBackdropStyle::luminance(pixel & 0xFFFFFFu) / 255.0;
            } else {
                rgb = PriceBackdropStyle::saturate(pixel & 0xFFFFFFu, saturation);
            }
            // Clamped because qRgba() keeps only the low eight bits: 256 would wrap round to fully
            // transparent.
            const int alphaByte = int(std::lround(std::clamp(a, 0.0, 1.0) * 255));
            line[x] = qPremultiply(qRgba(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alphaByte));
        }
    }
    return out;
}

std::optional<QImage> PriceBackdrops::processed(const MarketInstrument& item, QSize pixels,
                                                const BackdropOptions& options, qreal ratio)
{
    if (pixels.isEmpty())
        return std::nullopt;
    if (!PriceBackdropStyle::isShown(options.forWidget, options.simplePriceCards, options.reduceTransparency,
                                     options.increasedContrast))
        return std::nullopt;
    const bool thumbnail = PriceBackdropStyle::usesThumbnail(options.layout, options.forWidget);
    // Tether lends the dollar's photograph when it has none of its own.
    auto source = images_.file(MarketArtwork::widgetArtworkResource(item), "jpg");
    // The same fallback as in photograph(), so the file handed to made() is the one the pixels
    // come from.
    if (!source && isTether(item))
        source = images_.file("market-usd", "jpg");
    if (!source)
        return std::nullopt;
    const QColor ink = TirakColors::ink(options.dark);
    // The key carries the build: a change to finish() names new entries.
    PictureKey key{.kind = "price-backdrop",
                   .subject = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                  .arg(QString::fromStdString(item.id()))
                                  .arg(thumbnail)
                                  .arg(int(options.layout))
                                  .arg(options.monochrome)
                                  .arg(options.dark)
                                  .arg(options.forWidget)
                                  .toStdString(),
                   .size = pixels,
                   .look = std::to_string(ink.rgba())};
    // The radius is in logical pixels but the layer in device pixels: 12 at ratio 2 gives 24, and
    // the key gains "|corner24". Layers of equal pixel size but different corners thus stay apart.
    const qreal corner = options.cornerRadius * ratio;
    if (corner > 0)
        key.look += "|corner" + QString::number(corner).toStdString();
    // Captures by reference, so it must run before processed() returns. A null image tells that
    // there was no picture.
    return images_.made(key, *source, [&]() -> QImage {
        // Not the full-size photograph: a few of those filled the memory
        // cache for good, long after their layers were made.
        const auto picture = thumbnail ? cardThumbnail(item) : photograph(item, pixels);
        if (!picture)
            return QImage();
        QImage layer = finish(*picture, pixels, options, ink);
        if (corner > 0) {
            // What a clip to the card's rounded shape would let through: the
            // layer times the shape's coverage, everywhere.
            QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
            shape.fill(Qt::transparent);
            {
                QPainter mask(&shape);
                mask.setRenderHint(QPainter::Antialiasing);
                QPainterPath rounded;
                rounded.addRoundedRect(QRectF(QPointF(), QSizeF(pixels)), corner, corner);
                mask.fillPath(rounded, Qt::black);
            }
            QPainter cut(&layer);
            // Keeps the layer's pixels multiplied by the shape's alpha: one half covered at the
            // curve keeps half, one outside it becomes transparent.
            cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            cut.drawImage(QPointF(), shape);
        }
        return layer;
    });
}

bool PriceBackdrops::paint(QPainter& painter, const QRectF& rect, const MarketInstrument& item,
                           const BackdropOptions& options)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded to whole pixels: 100.5 by 40 at ratio 2 gives 201 by 80.
    const QSize pixels = (rect.size() * ratio).toSize();
    const auto layer = processed(item, pixels, options, ratio);
    if (!layer)
        return false;
    // Drawn into the rectangle rather than at a point, which brings the layer from device pixels
    // back to logical size.
    painter.drawImage(rect, *layer);
    return true;
}

} // namespace tirak
