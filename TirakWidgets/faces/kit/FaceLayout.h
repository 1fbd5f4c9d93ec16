#pragma once

// The small layout kit of the faces: a tree of nodes (stacks, spacers, text,
// glyphs, shapes, frames, links) that is measured against the space offered
// and then placed into a FacePlan. Stacks share their length the way the
// faces expect: fixed parts first, the most flexible last, higher layout
// priority before lower; "leading" is the right edge in a right-to-left face.

#include "TirakWidgets/faces/kit/FacePlan.h"

#include <QMarginsF>
#include <QUrl>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tirak::widgets::face {

inline constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

enum class Axis { horizontal, vertical };
enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstBaseline };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;

    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment centered() { return {}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
};

// The space offered to a node on each axis; none asks for its ideal size.
struct Proposal {
    std::optional<qreal> width;
    std::optional<qreal> height;

    static Proposal ideal() { return {}; }
    static Proposal of(QSizeF size) { return {size.width(), size.height()}; }
    std::optional<qreal> along(Axis axis) const { return axis == Axis::horizontal ? width : height; }
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

struct PlaceContext {
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool rightToLeft() const { return direction == Qt::RightToLeft; }
};

class Node {
public:
    virtual ~Node() = default;
    // The size the node takes in the space offered (remembered per proposal).
    QSizeF measure(const Proposal& proposal) const;
    // Adds the node's items to the plan, in `rect` (a size it answered).
    virtual void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const = 0;
    // The first text baseline from the top, for a node of `size`.
    virtual qreal firstBaseline(QSizeF size) const { return size.height(); }
    virtual int layoutPriority() const { return 0; }
    // Spacers stretch along their stack and count as nothing across it.
    virtual bool isSpacer() const { return false; }

protected:
    virtual QSizeF sizeFor(const Proposal& proposal) const = 0;

private:
    mutable std::vector<std::pair<Proposal, QSizeF>> measured_;
};

using NodePtr = std::shared_ptr<const Node>;
using Nodes = std::vector<NodePtr>;

// ---- Containers -----------------------------------------------------------

NodePtr hstack(VAlign alignment, qreal spacing, Nodes children);
NodePtr vstack(HAlign alignment, qreal spacing, Nodes children);
NodePtr zstack(Alignment alignment, Nodes children);
NodePtr spacer(qreal minLength = 0);
// The first candidate whose ideal length on `axis` fits the space offered;
// the last one when none does.
NodePtr firstFit(Axis axis, Nodes candidates);
// Nothing at all: takes no space (an absent optional part).
NodePtr empty();

// ---- Leaves ---------------------------------------------------------------

struct TextLook {
    QFont font{};
    QColor color{};
    int lineLimit = 1;          // 0: as many lines as needed
    qreal minimumScale = 1;     // shrinks down to this scale before eliding (its last line)
    HAlign lineAlignment = HAlign::leading;
    bool monospacedDigits = false;
    QString tag{};
};

// Text that wraps at word boundaries up to its line limit, shrinks (one line)
// and then elides at the end.
NodePtr text(QString value, TextLook style);
// A glyph of the bundle in a square of `side` points.
NodePtr symbol(QString name, qreal side, QColor color, QString tag = {});
// An image drawn at a fixed size.
NodePtr image(ImageItem item, QSizeF size);
// Items drawn together at a fixed size, their rects relative to the node's
// top-left corner and never mirrored (a wordmark, a tab).
NodePtr graphic(std::vector<PlanItem> items, QSizeF size);
// A shape that fills the space offered.
NodePtr shape(ShapeItem style);
// A drawing that fills the space offered.
NodePtr painting(PaintItem item);
// A hairline across the space: horizontal for a vertical stack, and the other way.
NodePtr divider(Axis along, QColor color);

// ---- Modifiers ------------------------------------------------------------

struct FrameSize {
    std::optional<qreal> width{}, height{};         // fixed
    std::optional<qreal> minWidth{}, maxWidth{};    // flexible (maxWidth unbounded: as wide as offered)
    std::optional<qreal> minHeight{}, maxHeight{};
    Alignment alignment = Alignment::centered();
};
NodePtr frame(NodePtr child, FrameSize size);
// Leading, top, trailing, bottom.
NodePtr padding(NodePtr child, QMarginsF insets);
NodePtr padding(NodePtr child, qreal all);
NodePtr background(NodePtr child, NodePtr behind);
NodePtr overlay(NodePtr child, NodePtr above, Alignment alignment = Alignment::centered());
// The child at its ideal size on the chosen axes.
NodePtr fixedSize(NodePtr child, bool horizontal, bool vertical);
NodePtr priority(NodePtr child, int value);
// A click region over the child's rectangle (under the child's own regions).
NodePtr link(NodePtr child, QUrl url, QString accessibility, QString identifier);
NodePtr button(NodePtr child, WidgetIntent intent, QString accessibility, QString identifier);

// Lays `root` out in a face of `size` and returns its plan.
FacePlan layout(const NodePtr& root, QSizeF size, Qt::LayoutDirection direction);
// Places `root` into `rect` of an existing plan.
void layoutInto(FacePlan& plan, const NodePtr& root, const QRectF& rect, Qt::LayoutDirection direction);

} // namespace tirak::widgets::face
