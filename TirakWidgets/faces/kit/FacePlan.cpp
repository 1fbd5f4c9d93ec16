/*
 * Turns a finished FacePlan into pixels and answers lookups on it. paintPlan walks the items from
 * the bottom up and hands each to the painter for its type, while click regions are not drawn.
 * Glyphs go through symbolImage, which keeps tinted renderings in a cache guarded by a mutex, so
 * it may be called from several threads. The lookups return pointers into the plan's own vectors,
 * so the plan must outlive them and stay unchanged while they are in use.
 */
#include "TirakWidgets/faces/kit/FacePlan.h"

#include "TirakCore/views/kit/TirakImages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <QCache>

#include <mutex>

#include <cmath>

namespace tirak::widgets::face {

namespace {
// Declared ahead because symbolImage calls it before its definition in the second unnamed
// namespace.
QImage tintedSymbol(const QString& name, const QColor& color, QSize pixels);
}

std::vector<const TextRun*> FacePlan::texts() const
{
    std::vector<const TextRun*> found;
    for (const auto& item : items)
        if (const auto* run = std::get_if<TextRun>(&item)) found.push_back(run);
    return found;
}

// Gives an empty string when no run carries the tag.
QString FacePlan::text(const QString& tag) const
{
    QStringList lines;
    for (const auto* run : tagged<TextRun>(tag)) lines << run->text;
    return lines.join(QLatin1Char(' '));
}

// With duplicate identifiers the first match wins, which is the one lying lowest; null when there
// is none.
const ClickRegion* FacePlan::region(const QString& identifier) const
{
    for (const auto& region : regions)
        if (region.identifier == identifier) return &region;
    return nullptr;
}

QImage symbolImage(const QString& name, const QColor& color, QSize pixels)
{
    // Faces draw the same few glyphs at the same sizes entry after entry.
    static std::mutex mutex;
    static QCache<QString, QImage> made(128);
    // Colour and pixel size are part of the key because the tint and scale are baked into the
    // image: opaque black at 16 by 16 ends in "|4278190080|16x16".
    const QString key = QStringLiteral("%1|%2|%3x%4").arg(name).arg(color.rgba()).arg(pixels.width()).arg(pixels.height());
    {
        std::lock_guard lock(mutex);
        // The copy is taken while the lock is held, since another thread's insert could evict and
        // delete the cached object. QImage shares its pixels, so the copy is cheap.
        if (const QImage* found = made.object(key)) return *found;
    }
    // Rendered outside the lock so a slow glyph does not hold up other threads. Two threads may
    // then render the same glyph, and the later insert replaces the earlier one.
    const QImage image = tintedSymbol(name, color, pixels);
    // A null result is not cached, so an absent glyph is looked up again at the next call.
    if (!image.isNull()) {
        std::lock_guard lock(mutex);
        // The cache takes ownership of the new image. Each entry costs 1 by default, so the limit
        // of 128 counts images, not bytes.
        made.insert(key, new QImage(image));
    }
    return image;
}

namespace {
QImage tintedSymbol(const QString& name, const QColor& color, QSize pixels)
{
    const auto art = TirakImages::shared().image("symbol-" + name.toStdString(), "svg");
    if (!art || pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the tint below relies on alpha being zero
    // wherever the glyph draws nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    art->paint(painter, placedRect(art->size(), QRectF(image.rect()), ContentMode::fit));
    // SourceIn keeps the alpha already drawn and replaces the colour, so the glyph's own colours
    // are lost and its soft edges stay.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// The length of the transformed horizontal unit vector, which a rotation leaves alone: scale 2
// turned by 90 degrees has m11 = 0 and m12 = 2, giving 2. A scale of 0.5 is raised to 1.
qreal deviceScale(const QPainter& painter)
{
    const QTransform& t = painter.worldTransform();
    return std::max<qreal>(1, std::hypot(t.m11(), t.m12()));
}

bool isDigit(QChar c) { return c.isDigit(); }

void paintText(QPainter& painter, const TextRun& run)
{
    painter.setFont(run.font);
    painter.setPen(run.color);
    if (run.digitCell <= 0) {
        QTextOption option(run.alignment);
        option.setTextDirection(run.direction);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(run.rect, run.text, option);
        return;
    }
    // Digits keep one width each in the layout, so a number holds its place
    // as it changes; they are drawn as one word, as the face sets them side
    // by side, in that width: a narrow digit in a cell of its own would stand
    // apart from its neighbour ("۱ ۱").
    const QFontMetricsF metrics(run.font);
    // The width the layout reserved: with a cell of 9 and a colon 4 wide, "12:30" takes 4 × 9 + 4
    // = 40. Centred in a 60 wide box it starts 10 from the left.
    qreal width = 0;
    for (const QChar c : run.text) width += isDigit(c) ? run.digitCell : metrics.horizontalAdvance(c);
    qreal x = run.rect.left();
    if (run.alignment & Qt::AlignHCenter) x += (run.rect.width() - width) / 2;
    else if (run.alignment & Qt::AlignRight) x += run.rect.width() - width;
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(run.direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(x, run.rect.top(), width, run.rect.height()), run.text, option);
}

void paintShape(QPainter& painter, const ShapeItem& shape)
{
    painter.setOpacity(shape.opacity);
    QPainterPath path;
    QRectF rect = shape.rect;
    // A pen straddles its path, so the outline moves in by half the stroke: a 20 wide box with a
    // stroke of 2 is traced from 1 to 19 and inked from 0 to 20. A free path is stroked where it
    // stands.
    if (shape.strokeWidth > 0 && shape.kind != ShapeItem::Kind::path) {
        const qreal half = shape.strokeWidth / 2;
        rect = rect.adjusted(half, half, -half, -half);
    }
    switch (shape.kind) {
    case ShapeItem::Kind::rect: path.addRect(rect); break;
    case ShapeItem::Kind::roundedRect: path.addRoundedRect(rect, shape.radius, shape.radius); break;
    case ShapeItem::Kind::capsule: {
        const qreal r = std::min(rect.width(), rect.height()) / 2;
        path.addRoundedRect(rect, r, r);
        break;
    }
    case ShapeItem::Kind::ellipse: path.addEllipse(rect); break;
    case ShapeItem::Kind::path: path = shape.path; break;
    }
    // The fill goes first so that the inner half of the stroke is not covered by it.
    if (shape.fill.style() != Qt::NoBrush) painter.fillPath(path, shape.fill);
    if (shape.strokeWidth > 0 && shape.stroke.alpha() > 0) painter.strokePath(path, QPen(shape.stroke, shape.strokeWidth));
    painter.setOpacity(1);
}

void paintImage(QPainter& painter, const ImageItem& item)
{
    if (item.image.isNull()) return;
    painter.save();
    // Intersecting keeps a clip the caller has already set; the restore below drops this one.
    if (!item.clip.isEmpty()) painter.setClipRect(item.clip, Qt::IntersectClip);
    painter.setOpacity(item.opacity);
    const QRectF source = item.source.isEmpty() ? QRectF(item.image.rect()) : item.source;
    if (!item.tint) {
        painter.drawImage(item.rect, item.image, source);
    } else {
        // Works on a copy, so the plan's image keeps its colours. The source rectangle is rounded
        // outwards to whole pixels, and the conversion supplies the alpha channel that SourceIn
        // needs.
        QImage tinted = item.image.copy(source.toAlignedRect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), *item.tint);
        tint.end();
        painter.drawImage(item.rect, tinted);
    }
    painter.restore();
}

void paintSymbol(QPainter& painter, const SymbolItem& symbol)
{
    const qreal scale = deviceScale(painter);
    // Rendered at device pixels to stay sharp when scaled, rounded up so no part of a pixel is
    // lost: 10.3 points at scale 2 become 21 pixels.
    const QSize pixels(int(std::ceil(symbol.rect.width() * scale)), int(std::ceil(symbol.rect.height() * scale)));
    const QImage image = symbolImage(symbol.name, symbol.color, pixels);
    if (!image.isNull()) painter.drawImage(symbol.rect, image);
}

} // namespace

void paintPlan(QPainter& painter, const FacePlan& plan)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (const auto& item : plan.items) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, TextRun>) paintText(painter, value);
                else if constexpr (std::is_same_v<T, ShapeItem>) paintShape(painter, value);
                else if constexpr (std::is_same_v<T, ImageItem>) paintImage(painter, value);
                else if constexpr (std::is_same_v<T, SymbolItem>) paintSymbol(painter, value);
                else if (value.paint) {
                    // The callback may change any painter state, so it is fenced off from the
                    // items that follow.
                    painter.save();
                    value.paint(painter, value.rect);
                    painter.restore();
                }
            },
            item);
    }
    painter.restore();
}

} // namespace tirak::widgets::face
