/*
 * Finds where texts and widgets stand on an ancestor, lays paper behind such areas, and measures
 * whether an ink stays readable over a picture. textArea and widgetArea return rectangles in the
 * ancestor's coordinates, the form the painting functions and reads take. Something hidden gives
 * an empty rectangle, which the painters pass over and reads accepts as readable. The only lasting
 * state is a luminance table, built on first use.
 */
#include "TirakCore/views/kit/BackdropScrim.h"

#include "TirakCore/views/common/TextWidths.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

namespace tirak {

namespace {

// The relative luminance of a channel byte, looked up rather than raised to
// a power per pixel.
const std::array<double, 256>& linear()
{
    // A function's static is initialised once, even when threads race to it, and the table is
    // constant afterwards.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            // The sRGB curve has a straight foot: bytes up to 10 (0.039) are divided, bytes from
            // 11 (0.043) take the power.
            values[std::size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

double luminance(int r, int g, int b)
{
    const auto& l = linear();
    // The weights add up to 1, so black gives 0 and white gives 1. The channels index the table
    // unchecked and must lie within 0 to 255.
    return 0.2126 * l[std::size_t(r)] + 0.7152 * l[std::size_t(g)] + 0.0722 * l[std::size_t(b)];
}

} // namespace

QColor BackdropScrim::paper(bool dark)
{
    QColor paper = TirakColors::card(dark);
    paper.setAlphaF(0.9f);
    return paper;
}

void BackdropScrim::paint(QPainter& painter, const std::vector<QRectF>& areas, const QColor& paper)
{
    QPainterPath patches;
    // With the default odd-even rule, the overlap of two patches would become a hole.
    patches.setFillRule(Qt::WindingFill);
    for (const QRectF& area : areas) {
        if (area.isEmpty()) continue;
        // The paper reaches half as far vertically: a 40 by 16 area becomes 50 by 21, and its
        // radius is min(10.5, 10) = 10.
        const QRectF patch = area.adjusted(-margin, -margin / 2, margin, margin / 2);
        const qreal radius = std::min<qreal>(patch.height() / 2, 10);
        patches.addRoundedRect(patch, radius, radius);
    }
    if (patches.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled once by winding, so where patches overlap the paper is no denser.
    painter.fillPath(patches, paper);
    painter.restore();
}

void BackdropScrim::paintBand(QPainter& painter, const std::vector<QRectF>& areas, qreal width, qreal bottom,
                              const QColor& paper)
{
    // Starting from `bottom` means an area lying lower cannot push the band's top below it.
    qreal top = bottom;
    for (const QRectF& area : areas)
        if (!area.isEmpty()) top = std::min(top, area.top());
    top -= bandMargin;
    if (top >= bottom) return;
    const qreal from = std::max<qreal>(0, top - bandFade);
    QLinearGradient band(0, from, 0, top);
    // The same colour at zero alpha, so the gradient changes opacity only and does not drift
    // through another hue.
    QColor clear = paper;
    clear.setAlpha(0);
    band.setColorAt(0, clear);
    band.setColorAt(1, paper);
    painter.save();
    // The fade ends where the solid part begins; an overlap would show as a denser stripe.
    painter.fillRect(QRectF(0, from, width, top - from), band);
    painter.fillRect(QRectF(0, top, width, bottom - top), paper);
    painter.restore();
}

QRectF BackdropScrim::textArea(const QLabel& label, const QWidget& ancestor)
{
    // isVisibleTo asks whether the label would show if the ancestor did, so areas can be worked
    // out before the window is on screen.
    if (!label.isVisibleTo(&ancestor) || label.text().isEmpty()) return {};
    const QRect box = label.contentsRect();
    // Text wider than the label is counted only up to the label's own width.
    const qreal advance = std::min<qreal>(TextWidths::advance(label.font(), label.text()), box.width());
    // A label sets plain text by the text's own direction, not its layout's.
    const Qt::LayoutDirection direction = label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment side = QStyle::visualAlignment(direction, label.alignment());
    qreal left = box.left();
    // QRect::right() is one less than left plus width. In a box from 0, 100 wide, text of 30
    // starts at 99 + 1 - 30 = 70, or at 35 when centred.
    if (side & Qt::AlignRight)
        left = box.right() + 1 - advance;
    else if (side & Qt::AlignHCenter)
        left = box.left() + (box.width() - advance) / 2;
    // Only the width follows the text; the height is that of the whole contents box. mapTo
    // requires `ancestor` to be a real parent of the label.
    return QRectF(left, box.top(), advance, box.height()).translated(label.mapTo(&ancestor, QPoint(0, 0)));
}

QRectF BackdropScrim::widgetArea(const QWidget& widget, const QWidget& ancestor)
{
    if (!widget.isVisibleTo(&ancestor)) return {};
    return QRectF(QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size()));
}

bool BackdropScrim::reads(const QImage& layer, qreal ratio, const QColor& base, const QRectF& area, const QColor& ink,
                          double least)
{
    // With no area or no picture there is nothing to disturb the ink, so the answer is yes.
    if (area.isEmpty() || layer.isNull()) return true;
    // The loop reads each scan line as premultiplied 32-bit pixels, so other formats are converted
    // first.
    const QImage pixels = layer.format() == QImage::Format_ARGB32_Premultiplied
                              ? layer
                              : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Grows outwards to whole pixels, then crops to the picture: a span from 10.5, 20 wide, at
    // ratio 1.5 covers 15.75 to 45.75 and is tested from 15 up to 46. An area wholly outside
    // leaves an empty box and passes.
    const QRect box = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & pixels.rect();
    const int baseR = base.red(), baseG = base.green(), baseB = base.blue();
    // Hoisted: the pixel loop reads every pixel behind a card's texts.
    const double inkAlpha = ink.alphaF();
    const double keep = 1 - inkAlpha;
    const double inkR = ink.red() * inkAlpha, inkG = ink.green() * inkAlpha, inkB = ink.blue() * inkAlpha;
    const bool opaqueInk = ink.alpha() == 255;
    const double opaqueText = luminance(ink.red(), ink.green(), ink.blue());
    // Non-negative, so adding a half and truncating rounds as lround does.
    const auto blended = [](double inkPart, double keep, int under) { return int(inkPart + under * keep + 0.5); };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = line[x];
            // For alpha 128, stored red 64 and base red 255, the sum below is 64 + 255 * 127 / 255
            // = 191. The base's own alpha is ignored.
            const int a = qAlpha(p);
            // Premultiplied picture over the opaque base.
            const int r = std::clamp(qRed(p) + baseR * (255 - a) / 255, 0, 255);
            const int g = std::clamp(qGreen(p) + baseG * (255 - a) / 255, 0, 255);
            const int b = std::clamp(qBlue(p) + baseB * (255 - a) / 255, 0, 255);
            const double behind = luminance(r, g, b);
            // Translucent ink takes on some of the colour beneath it, so its luminance has to be
            // worked out for each pixel; opaque ink has one value throughout.
            const double text = opaqueInk ? opaqueText
                                          : luminance(blended(inkR, keep, r), blended(inkG, keep, g),
                                                      blended(inkB, keep, b));
            // One pixel below `least` fails the whole area. White ink over luminance 0.2 gives
            // 1.05 / 0.25 = 4.2 and fails at 4.5; over 0.15 it gives 5.25 and passes.
            if ((std::max(behind, text) + 0.05) / (std::min(behind, text) + 0.05) < least) return false;
        }
    }
    return true;
}

} // namespace tirak
