#pragma once

// What a face draws, as plain values: text runs (one per laid-out line),
// shapes, images, glyphs of the bundle, and click regions. A face's layout
// step makes a plan; paintPlan() draws it. Tests read the plan, the host's
// region file comes from its regions.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tirak::widgets::face {

struct TextRun {
    QRectF rect; // the line's box; the text is aligned inside it
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // Above zero: every digit sits centred in a cell of this width, left to
    // right, so numbers of equal length line up.
    qreal digitCell = 0;
    QString tag;
};

struct ShapeItem {
    enum class Kind { rect, roundedRect, capsule, ellipse, path };
    Kind kind = Kind::rect;
    QRectF rect;
    qreal radius = 0;   // roundedRect
    QPainterPath path;  // path, in plan coordinates
    QBrush fill = Qt::NoBrush;
    QColor stroke = Qt::transparent;
    qreal strokeWidth = 0; // drawn inside the shape's bounds
    qreal opacity = 1;
    QString tag;
};

struct ImageItem {
    QRectF rect;            // where the image is drawn
    QImage image;
    QRectF source;          // part of the image; empty: all of it
    std::optional<QColor> tint; // template: only the alpha, in this colour
    qreal opacity = 1;
    QRectF clip;            // empty: none
    QString tag;
};

// A glyph of the bundle ("symbol-<name>.svg"), tinted like a template image.
struct SymbolItem {
    QRectF rect;
    QString name; // "checkmark.circle"
    QColor color;
    QString tag;
};

// Drawing that is not worth describing item by item (artwork of the kit).
struct PaintItem {
    QRectF rect;
    std::function<void(QPainter&, const QRectF&)> paint;
    QString tag;
};

using PlanItem = std::variant<TextRun, ShapeItem, ImageItem, SymbolItem, PaintItem>;

struct FacePlan {
    QSizeF size;
    std::vector<PlanItem> items;       // bottom first
    std::vector<ClickRegion> regions;  // later regions lie on top

    std::vector<const TextRun*> texts() const;
    // Items whose tag is `tag`, in drawing order.
    template <class Item>
    std::vector<const Item*> tagged(const QString& tag) const
    {
        std::vector<const Item*> found;
        for (const auto& item : items)
            if (const auto* typed = std::get_if<Item>(&item); typed && typed->tag == tag) found.push_back(typed);
        return found;
    }
    // The joined text of every run tagged `tag` (lines joined by a space).
    QString text(const QString& tag) const;
    const ClickRegion* region(const QString& identifier) const;
};

void paintPlan(QPainter& painter, const FacePlan& plan);

// A glyph of the bundle as a tinted image of `pixels` size; null when absent.
QImage symbolImage(const QString& name, const QColor& color, QSize pixels);

} // namespace tirak::widgets::face
