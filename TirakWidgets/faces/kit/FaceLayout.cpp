/*
 * Turns a tree of layout nodes into a flat plan of drawing items and click regions. It works in
 * two passes: a parent proposes a size, in which either axis may be left open, and the child
 * answers with the size it takes; then the parent hands the child a rectangle, and the leaves
 * append their items to the plan. Containers work out their children's sizes again from the final
 * rectangle when placing, so sizing has to give the same answer for the same proposal. Writing
 * direction matters in the placing pass alone, where leading and trailing become left or right.
 * The functions at the end build the nodes and run both passes.
 */
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tirak::widgets::face {

// Answers are remembered per proposal and not dropped again, so sizeFor may depend on nothing but
// the proposal and members that stay unchanged. A stack asks each child for its smallest, its
// largest and its final size, and asks again when placing; without the memory that work would
// multiply with each level of nesting. The method is const but writes to the memory, so a tree
// belongs to one thread at a time.
QSizeF Node::measure(const Proposal& proposal) const
{
    for (const auto& [asked, size] : measured_)
        if (asked == proposal) return size;
    const QSizeF size = sizeFor(proposal);
    measured_.emplace_back(proposal, size);
    return size;
}

namespace {

qreal along(QSizeF size, Axis axis) { return axis == Axis::horizontal ? size.width() : size.height(); }
qreal across(QSizeF size, Axis axis) { return axis == Axis::horizontal ? size.height() : size.width(); }
Axis other(Axis axis) { return axis == Axis::horizontal ? Axis::vertical : Axis::horizontal; }

// Builds a proposal from lengths along and across an axis, so the stack and FirstFit need no
// separate code for rows and columns.
Proposal make(Axis axis, std::optional<qreal> main, std::optional<qreal> cross)
{
    return axis == Axis::horizontal ? Proposal{main, cross} : Proposal{cross, main};
}

// x of a box of `width` aligned in `rect`, leading meaning the right edge in right to left.
qreal alignX(const QRectF& rect, qreal width, HAlign alignment, const PlaceContext& context)
{
    // A box of 40 in a width of 100 starts at 0 for leading and 60 for trailing, and the other way
    // round in right to left. A box wider than the rectangle is not cut: centred, it sticks out
    // equally on both sides.
    switch (alignment) {
    case HAlign::center: return rect.left() + (rect.width() - width) / 2;
    case HAlign::leading: return context.rightToLeft() ? rect.right() - width : rect.left();
    case HAlign::trailing: return context.rightToLeft() ? rect.left() : rect.right() - width;
    }
    return rect.left();
}

qreal alignY(const QRectF& rect, qreal height, VAlign alignment)
{
    switch (alignment) {
    case VAlign::top: return rect.top();
    case VAlign::bottom: return rect.bottom() - height;
    // A single box has no neighbour to share a baseline with, so firstBaseline falls back to the
    // centre here. Stack::positions handles real baselines before it comes to this function.
    case VAlign::center:
    case VAlign::firstBaseline: return rect.top() + (rect.height() - height) / 2;
    }
    return rect.top();
}

QRectF aligned(const QRectF& rect, QSizeF size, Alignment alignment, const PlaceContext& context)
{
    return {alignX(rect, size.width(), alignment.horizontal, context), alignY(rect, size.height(), alignment.vertical),
            size.width(), size.height()};
}

// ---- Stack ----------------------------------------------------------------

class Empty final : public Node {
public:
    void place(const QRectF&, const PlaceContext&, FacePlan&) const override {}

protected:
    // Stack recognises this class by its exact type. Wrapped in a frame or padding it is no longer
    // recognised and counts as a child, with spacing around it.
    QSizeF sizeFor(const Proposal&) const override { return {0, 0}; }
};


// Lines its children up in a row or a column. Measuring, placing and finding the baseline all go
// through arrange for the sizes, and the last two through positions for the frames, so they agree
// as long as they start from the same proposal.
class Stack final : public Node {
public:
    Stack(Axis axis, HAlign h, VAlign v, qreal spacing, Nodes children)
        : axis_(axis), h_(h), v_(v), spacing_(spacing), children_(std::move(children))
    {
        // Absent parts take no spacing either.
        std::erase_if(children_, [](const NodePtr& child) { return !child || dynamic_cast<const Empty*>(child.get()); });
    }

    // The space is shared out anew from the final rectangle, which may differ from what was
    // proposed during measuring, for instance when the stack was first asked for its ideal size.
    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        const auto sizes = arrange(Proposal::of(rect.size()));
        const auto frames = positions(rect, sizes, context);
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->place(frames[i], context, plan);
    }

    // Works in local coordinates with the stack's top at zero. The default context is enough,
    // because direction moves children sideways and just the top is read. Without a child that is
    // not a spacer the bottom edge serves as the baseline.
    qreal firstBaseline(QSizeF size) const override
    {
        if (children_.empty()) return size.height();
        const auto sizes = arrange(Proposal::of(size));
        const auto frames = positions(QRectF(QPointF(), size), sizes, PlaceContext{});
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (!children_[i]->isSpacer()) return frames[i].top() + children_[i]->firstBaseline(sizes[i]);
        return size.height();
    }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        const auto sizes = arrange(proposal);
        // The count is unsigned, so an empty stack is treated as having one child; otherwise the
        // subtraction would wrap round to a huge number. Three children with a spacing of 8 give
        // 16.
        qreal main = spacing_ * qreal(std::max<std::size_t>(children_.size(), 1) - 1);
        qreal cross = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            main += along(sizes[i], axis_);
            // A spacer answers with the whole proposed length across the stack too, and would
            // stretch a row to the full height if it counted.
            if (!children_[i]->isSpacer()) cross = std::max(cross, across(sizes[i], axis_));
        }
        return axis_ == Axis::horizontal ? QSizeF(main, cross) : QSizeF(cross, main);
    }

private:
    // Decides the length of each child along the axis and returns the sizes in child order. Rigid
    // children are served before flexible ones, so what they leave over reaches those that can use
    // it. With 300 to share between a fixed 50 and two fillings, the fixed child is offered 100
    // and takes 50, then the fillings get 125 each.
    std::vector<QSizeF> arrange(const Proposal& proposal) const
    {
        const auto main = proposal.along(axis_);
        const auto cross = proposal.along(other(axis_));
        std::vector<QSizeF> sizes(children_.size());
        // With no finite length there is nothing to divide, so each child gets the open or
        // unbounded proposal as it stands.
        if (!main || std::isinf(*main)) {
            for (std::size_t i = 0; i < children_.size(); ++i) sizes[i] = children_[i]->measure(make(axis_, main, cross));
            return sizes;
        }
        struct Share {
            std::size_t index;
            qreal minimum;
            qreal flexibility;
            int priority;
        };
        std::vector<Share> shares;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            // Asking for zero and for unbounded room shows the range a child can cover. The
            // difference is zero for a child of fixed size and large for one that fills.
            const qreal low = along(children_[i]->measure(make(axis_, 0.0, cross)), axis_);
            const qreal high = along(children_[i]->measure(make(axis_, unbounded, cross)), axis_);
            shares.push_back({i, low, high - low, children_[i]->layoutPriority()});
        }
        // Higher priorities come first, and within one priority the least flexible. The sort is
        // stable, so equal children keep their order and the result does not vary between runs.
        std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) {
            if (a.priority != b.priority) return a.priority > b.priority;
            return a.flexibility < b.flexibility;
        });
        qreal remaining = *main - spacing_ * qreal(std::max<std::size_t>(children_.size(), 1) - 1);
        for (auto group = shares.begin(); group != shares.end();) {
            const auto end = std::find_if(group, shares.end(), [&](const Share& s) { return s.priority != group->priority; });
            // The minimums of the lower priorities are set aside before this group is offered its
            // share. With 200 to give and a later child that needs at least 30, the group shares
            // 170.
            const qreal lower = std::accumulate(end, shares.end(), 0.0, [](qreal sum, const Share& s) { return sum + s.minimum; });
            qreal offered = remaining - lower;
            // Spacers come last and keep only their minimum from the others.
            qreal spacerMinimums = 0;
            std::ptrdiff_t parts = 0;
            for (auto it = group; it != end; ++it) {
                // Spacers do not count as parts, so the others divide the room as if just the
                // spacers' minimums were gone. In a row of 100, a child of 40 beside a spacer of
                // at least 8 is offered 92; it takes 40 and the spacer gets 60.
                if (children_[it->index]->isSpacer()) spacerMinimums += it->minimum;
                else ++parts;
            }
            for (auto it = group; it != end; ++it) {
                const bool isSpacer = children_[it->index]->isSpacer();
                if (isSpacer) spacerMinimums -= it->minimum;
                const qreal share = isSpacer ? offered - spacerMinimums : (offered - spacerMinimums) / qreal(std::max<std::ptrdiff_t>(parts, 1));
                // When the minimums exceed the room the share would be negative, so it stops at
                // zero. A child may still answer with more than it was offered, and the stack then
                // becomes longer than proposed.
                sizes[it->index] = children_[it->index]->measure(make(axis_, std::max<qreal>(0, share), cross));
                const qreal taken = along(sizes[it->index], axis_);
                // What the child took is subtracted, not what it was offered, so the unused part
                // goes to those after it. The first sum serves the rest of this group, the second
                // carries over to the next priority.
                offered -= taken;
                remaining -= taken;
                if (!isSpacer) --parts;
            }
            group = end;
        }
        return sizes;
    }

    // Sets the sizes one after another, from the right edge in a right to left row. Children of 30
    // and 20 with a spacing of 10 in a width of 100 start at 0 and 40, or at 70 and 40 from the
    // right. Columns always run from top to bottom.
    std::vector<QRectF> positions(const QRectF& rect, const std::vector<QSizeF>& sizes, const PlaceContext& context) const
    {
        std::vector<QRectF> frames(sizes.size());
        qreal baseline = 0;
        // The lowest first baseline in the row sets the line, and the other children move down to
        // meet it: with baselines at 12 and 20 the tops lie at 8 and 0.
        if (axis_ == Axis::horizontal && v_ == VAlign::firstBaseline)
            for (std::size_t i = 0; i < sizes.size(); ++i)
                if (!children_[i]->isSpacer()) baseline = std::max(baseline, children_[i]->firstBaseline(sizes[i]));
        qreal offset = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const QSizeF size = sizes[i];
            if (axis_ == Axis::horizontal) {
                const qreal x = context.rightToLeft() ? rect.right() - offset - size.width() : rect.left() + offset;
                const qreal y = v_ == VAlign::firstBaseline ? rect.top() + baseline - children_[i]->firstBaseline(size)
                                                            : alignY(rect, size.height(), v_);
                frames[i] = QRectF(x, y, size.width(), size.height());
            } else {
                frames[i] = QRectF(alignX(rect, size.width(), h_, context), rect.top() + offset, size.width(), size.height());
            }
            offset += along(size, axis_) + spacing_;
        }
        return frames;
    }

    Axis axis_;
    HAlign h_;
    VAlign v_;
    qreal spacing_;
    Nodes children_;
};

// Lays its children over one another. They enter the plan in the order given, and each is sized
// and aligned on its own within the same rectangle.
class ZStack final : public Node {
public:
    ZStack(Alignment alignment, Nodes children) : alignment_(alignment), children_(std::move(children))
    {
        // Null children go here because the loops below use each pointer unchecked.
        std::erase(children_, nullptr);
    }

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        for (const auto& child : children_)
            child->place(aligned(rect, child->measure(Proposal::of(rect.size())), alignment_, context), context, plan);
    }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        QSizeF size(0, 0);
        // Each side is the largest among the children, so a single filling child makes the whole
        // stack take the proposal.
        for (const auto& child : children_) size = size.expandedTo(child->measure(proposal));
        return size;
    }

private:
    Alignment alignment_;
    Nodes children_;
};

class Spacer final : public Node {
public:
    explicit Spacer(qreal minLength) : minLength_(minLength) {}
    void place(const QRectF&, const PlaceContext&, FacePlan&) const override {}
    // This mark makes Stack serve it differently from other children and leave it out of cross
    // sizes and baselines.
    bool isSpacer() const override { return true; }

protected:
    // Stretches on both axes; its stack reads only its own axis.
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        // With an axis left open it shrinks to its minimum, so an ideal size has no stretch in it.
        return {std::max(minLength_, proposal.width.value_or(minLength_)),
                std::max(minLength_, proposal.height.value_or(minLength_))};
    }

private:
    qreal minLength_;
};

// Shows the first candidate whose ideal length along the axis fits, so candidates belong in order
// from the roomiest to the tightest. The last one is taken even if it does not fit.
class FirstFit final : public Node {
public:
    FirstFit(Axis axis, Nodes candidates) : axis_(axis), candidates_(std::move(candidates))
    {
        std::erase(candidates_, nullptr);
    }

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        // The choice is made again from the rectangle, not remembered from measuring. A candidate
        // that was ideal at 80 in a room of 100 is placed at 80 and has to pass the test again
        // there.
        if (const auto* chosen = choose(Proposal::of(rect.size()))) chosen->place(rect, context, plan);
    }
    qreal firstBaseline(QSizeF size) const override
    {
        const auto* chosen = choose(Proposal::of(size));
        return chosen ? chosen->firstBaseline(size) : size.height();
    }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        const auto* chosen = choose(proposal);
        return chosen ? chosen->measure(proposal) : QSizeF(0, 0);
    }

private:
    const Node* choose(const Proposal& proposal) const
    {
        const auto room = proposal.along(axis_);
        for (const auto& candidate : candidates_) {
            const auto ideal = candidate->measure(make(axis_, std::nullopt, proposal.along(other(axis_))));
            // The slack of 0.01 keeps rounding from rejecting a candidate in a rectangle of
            // exactly its own width. With an open length nothing can be too long, so the first
            // candidate wins.
            if (!room || along(ideal, axis_) <= *room + 0.01) return candidate.get();
        }
        return candidates_.empty() ? nullptr : candidates_.back().get();
    }

    Axis axis_;
    Nodes candidates_;
};

// ---- Text -----------------------------------------------------------------

QFont scaled(const QFont& font, qreal scale)
{
    // A font set in points reports a pixel size of -1, so whichever unit is in use gets scaled.
    // Pixel sizes are whole numbers: 14 at 0.9 is 12.6 and becomes 13. They stop at 1 because Qt
    // does not accept zero.
    QFont result = font;
    if (font.pixelSize() > 0) result.setPixelSize(std::max(1, int(std::round(font.pixelSize() * scale))));
    else result.setPointSizeF(font.pointSizeF() * scale);
    return result;
}

// A text that shrinks, wraps or is cut to fit its width. The result of lay is not kept; measuring,
// placing and the baseline each compute it for the width they are given, so it must come out the
// same for a width the text itself reported.
class Text final : public Node {
public:
    Text(QString value, TextLook style) : value_(std::move(value)), style_(std::move(style)) {}

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        const Laid laid = lay(rect.width());
        const QFontMetricsF metrics(laid.font);
        Qt::Alignment horizontal = Qt::AlignHCenter;
        // Leading in left to right and trailing in right to left both mean left, which is what
        // comparing the two conditions yields.
        if (style_.lineAlignment != HAlign::center)
            horizontal = (style_.lineAlignment == HAlign::leading) != context.rightToLeft() ? Qt::AlignLeft : Qt::AlignRight;
        for (std::size_t i = 0; i < laid.lines.size(); ++i) {
            TextRun run;
            // Each line gets the full width and leaves its horizontal position to the alignment
            // flag. Lines are one line spacing apart, matching the height in sizeFor: three lines
            // with a height of 20 and a spacing of 22 take 64.
            run.rect = QRectF(rect.left(), rect.top() + qreal(i) * metrics.lineSpacing(), rect.width(), metrics.height());
            run.text = laid.lines[i];
            run.font = laid.font;
            run.color = style_.color;
            run.alignment = horizontal | Qt::AlignVCenter;
            run.direction = context.direction;
            run.digitCell = laid.digitCell;
            run.tag = style_.tag;
            plan.items.emplace_back(std::move(run));
        }
    }

    // The width matters because a narrow one can lead to a smaller font, and so to a smaller
    // ascent.
    qreal firstBaseline(QSizeF size) const override { return QFontMetricsF(lay(size.width()).font).ascent(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        const Laid laid = lay(proposal.width);
        const QFontMetricsF metrics(laid.font);
        const qreal height = metrics.height() + qreal(std::max<std::size_t>(laid.lines.size(), 1) - 1) * metrics.lineSpacing();
        return {laid.width, height};
    }

private:
    struct Laid {
        std::vector<QString> lines;
        QFont font;
        qreal width = 0;
        qreal digitCell = 0;
    };

    // The width of the widest digit, given to each digit so the text keeps its width when the
    // numbers change. Zero means that digits keep their own widths.
    qreal cellOf(const QFont& font) const
    {
        if (!style_.monospacedDigits) return 0;
        const QFontMetricsF metrics(font);
        // U+06F0 to U+06F9 are the Persian digits. A single one in the text makes the cell be
        // measured on them, as they can differ in width from 0 to 9.
        const bool persian = std::any_of(value_.begin(), value_.end(), [](QChar c) { return c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9; });
        qreal cell = 0;
        for (int d = 0; d < 10; ++d) cell = std::max(cell, metrics.horizontalAdvance(QChar((persian ? 0x06F0 : 0x30) + d)));
        return cell;
    }

    qreal advance(const QString& line, const QFont& font, qreal cell) const
    {
        const QFontMetricsF metrics(font);
        if (cell <= 0) return metrics.horizontalAdvance(line);
        qreal width = 0;
        // Adding up character by character is needed to swap in the cell: 9:05 measures three
        // cells plus the colon.
        for (const QChar c : line) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
        return width;
    }

    // Finds the font, the lines and the width for the room given. A text of one line shrinks first
    // and is elided last; one of several lines is wrapped at each size tried. The returned digit
    // cell belongs to the returned font and changes with it.
    Laid lay(std::optional<qreal> width) const
    {
        // Unbounded room is the same as none: the text takes its natural width on one line.
        if (width && std::isinf(*width)) width.reset();
        Laid laid;
        laid.font = style_.font;
        laid.digitCell = cellOf(laid.font);
        if (style_.lineLimit == 1 || !width) {
            qreal natural = advance(value_, laid.font, laid.digitCell);
            // The slack lets a text fit again into a rectangle made from its own measured width,
            // despite rounding.
            if (!width || natural <= *width + 0.01) {
                laid.lines = {value_};
                laid.width = natural;
                return laid;
            }
            // Smaller type first, down to the minimum scale.
            for (qreal scale = 0.98; scale >= style_.minimumScale - 0.001; scale -= 0.02) {
                // Each step scales the original font, so rounding to whole pixels does not add up.
                // The 0.001 in the loop condition makes up for the error of repeated subtraction,
                // so a minimum of 0.9 is itself tried. With a minimum of 1 the loop does not run.
                const QFont font = scaled(style_.font, scale);
                const qreal cell = cellOf(font);
                natural = advance(value_, font, cell);
                laid.font = font;
                laid.digitCell = cell;
                if (natural <= *width + 0.01) {
                    laid.lines = {value_};
                    laid.width = natural;
                    return laid;
                }
            }
            // The loop leaves the smallest size tried in place, so the text is cut at that size,
            // or at full size if no shrinking was allowed.
            const QFontMetricsF metrics(laid.font);
            const QString elided = metrics.elidedText(value_, Qt::ElideRight, *width);
            laid.lines = {elided};
            // Eliding measures the digits at their own widths, while the cells may be wider, so
            // the sum is capped at the room available.
            laid.width = std::min(*width, advance(elided, laid.font, laid.digitCell));
            return laid;
        }
        // Smaller type before the last line is cut, down to the minimum scale,
        // where what still does not fit is cut.
        bool whole = wrap(laid, *width);
        // Without a line limit wrap always reports success, so such a text grows downwards and
        // keeps its size. An attempt that fails still replaces the one before, which leaves the
        // smallest size when none fits.
        for (qreal scale = 0.98; !whole && scale >= style_.minimumScale - 0.001; scale -= 0.02) {
            Laid smaller;
            smaller.font = scaled(style_.font, scale);
            smaller.digitCell = cellOf(smaller.font);
            whole = wrap(smaller, *width);
            laid = std::move(smaller);
        }
        return laid;
    }

    // Wraps the text into `laid.font` at `width`, eliding the last allowed
    // line; whether it all fits.
    bool wrap(Laid& laid, qreal width) const
    {
        // Lines are appended, so the caller passes a Laid with no lines in it, just the font and
        // the digit cell.
        bool whole = true;
        QTextLayout layout(value_, laid.font);
        QTextOption option;
        // A word longer than the line is broken inside rather than left to run past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        const QFontMetricsF metrics(laid.font);
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // A hair of slack, so a line measured to its own width lays out the same again.
            line.setLineWidth(width + 0.5);
            // With a limit of 2 this is true once one line is stored. A limit of zero or less
            // means no limit.
            const bool last = style_.lineLimit > 0 && int(laid.lines.size()) + 1 == style_.lineLimit;
            // Reaches from this line to the end of the whole text, so the cut line is filled with
            // as much as fits, including words the layout would have moved to the next line.
            const QString rest = value_.mid(line.textStart());
            if (last && line.textStart() + line.textLength() < value_.size()) {
                // Simplifying turns line breaks and runs of spaces into single spaces, since the
                // rest now has to stand on one line. If the result comes back unshortened, nothing
                // was lost and the text counts as whole.
                const QString elided = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
                whole = elided == rest.simplified();
                laid.lines.push_back(elided);
                laid.width = std::max(laid.width, metrics.horizontalAdvance(elided));
                break;
            }
            laid.lines.push_back(value_.mid(line.textStart(), line.textLength()).trimmed());
            laid.width = std::max(laid.width, line.naturalTextWidth());
            if (last) break;
        }
        layout.endLayout();
        // An empty result still holds one line, in step with the height in sizeFor, which does not
        // go below one line either.
        if (laid.lines.empty()) laid.lines = {QString()};
        // Rounding up gives the text a little room when it is laid out again at this width, and
        // the cap keeps it within the offer: 80.3 becomes 81, but 80.5 if that was the width.
        laid.width = std::min(std::ceil(laid.width), width);
        return whole;
    }

    QString value_;
    TextLook style_;
};

// A single item of a given size, whatever is proposed. The item gets the rectangle it is placed
// in, so an enclosing node decides where it lands.
class Fixed final : public Node {
public:
    Fixed(PlanItem item, QSizeF size) : item_(std::move(item)), size_(size) {}
    void place(const QRectF& rect, const PlaceContext&, FacePlan& plan) const override
    {
        // Works on a copy, since the node stays unchanged and may be placed more than once. The
        // visit needs each kind of plan item to have a rect.
        PlanItem item = item_;
        std::visit([&](auto& value) { value.rect = rect; }, item);
        plan.items.push_back(std::move(item));
    }

protected:
    QSizeF sizeFor(const Proposal&) const override { return size_; }

private:
    PlanItem item_;
    QSizeF size_;
};

// A ready drawing whose items have coordinates relative to its own top left corner. Placing it
// moves the items but does not scale them, so a rectangle of another size changes nothing but the
// origin.
class Graphic final : public Node {
public:
    Graphic(std::vector<PlanItem> items, QSizeF size) : items_(std::move(items)), size_(size) {}
    void place(const QRectF& rect, const PlaceContext&, FacePlan& plan) const override
    {
        const QPointF offset = rect.topLeft();
        for (PlanItem item : items_) {
            std::visit(
                [&](auto& value) {
                    value.rect.translate(offset);
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, ShapeItem>) {
                        value.path.translate(offset);
                        // A gradient or texture in the brush has coordinates of its own and would
                        // stay behind if just the path moved.
                        QTransform transform = value.fill.transform();
                        transform.translate(offset.x(), offset.y());
                        value.fill.setTransform(transform);
                    }
                    if constexpr (std::is_same_v<T, ImageItem>) {
                        if (!value.clip.isEmpty()) value.clip.translate(offset);
                    }
                },
                item);
            plan.items.push_back(std::move(item));
        }
    }

protected:
    QSizeF sizeFor(const Proposal&) const override { return size_; }

private:
    std::vector<PlanItem> items_;
    QSizeF size_;
};

// Takes whatever room is proposed, which suits backgrounds and shapes. An axis left open falls
// back to 10, so the item keeps a visible size when a parent asks for the ideal.
class Filling final : public Node {
public:
    explicit Filling(PlanItem item) : item_(std::move(item)) {}
    void place(const QRectF& rect, const PlaceContext&, FacePlan& plan) const override
    {
        PlanItem item = item_;
        std::visit([&](auto& value) { value.rect = rect; }, item);
        plan.items.push_back(std::move(item));
    }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        return {proposal.width.value_or(10), proposal.height.value_or(10)};
    }

private:
    PlanItem item_;
};

// A line one unit thick that runs along the given axis, so a column wants a horizontal one and a
// row a vertical one. With an open proposal its length is zero, and it does not widen a parent
// that asks for ideal sizes.
class Divider final : public Node {
public:
    Divider(Axis along, QColor color) : along_(along), color_(color) {}
    void place(const QRectF& rect, const PlaceContext&, FacePlan& plan) const override
    {
        ShapeItem line;
        line.rect = rect;
        line.fill = color_;
        line.tag = QStringLiteral("divider");
        plan.items.emplace_back(std::move(line));
    }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        if (along_ == Axis::horizontal) return {proposal.width.value_or(0), 1};
        return {1, proposal.height.value_or(0)};
    }

private:
    Axis along_;
    QColor color_;
};

// ---- Modifiers ------------------------------------------------------------

class Frame final : public Node {
public:
    Frame(NodePtr child, FrameSize size) : child_(std::move(child)), frame_(size) {}

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        // The child may come out smaller or larger than the frame, so it is measured under the
        // frame's limits and then aligned within the rectangle.
        const QSizeF size = child_->measure(childProposal(Proposal::of(rect.size())));
        child_->place(aligned(rect, size, frame_.alignment, context), context, plan);
    }
    qreal firstBaseline(QSizeF size) const override
    {
        const QSizeF child = child_->measure(childProposal(Proposal::of(size)));
        // The child's top inside the frame is added, because the alignment may have moved it down.
        return aligned(QRectF(QPointF(), size), child, frame_.alignment, PlaceContext{}).top() + child_->firstBaseline(child);
    }
    // Stack reads the priority from its direct children, so a modifier has to pass on what it
    // wraps.
    int layoutPriority() const override { return child_->layoutPriority(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        const QSizeF child = child_->measure(childProposal(proposal));
        return {resolve(proposal.width, child.width(), frame_.width, frame_.minWidth, frame_.maxWidth),
                resolve(proposal.height, child.height(), frame_.height, frame_.minHeight, frame_.maxHeight)};
    }

private:
    // What the child is offered on one axis. A fixed size wins even over an open proposal, while
    // limits alone leave an open axis open. The minimum is applied last and so beats a smaller
    // maximum.
    static std::optional<qreal> offer(std::optional<qreal> proposed, std::optional<qreal> fixed, std::optional<qreal> low,
                                      std::optional<qreal> high)
    {
        if (fixed) return fixed;
        if (!proposed) return std::nullopt;
        qreal value = *proposed;
        if (high) value = std::min(value, *high);
        if (low) value = std::max(value, *low);
        return value;
    }
    // The size the frame itself reports on one axis. A maximum makes it grow towards the proposal:
    // a child of 40 offered 200 with a maximum of 120 gives 120. Without a maximum the frame stays
    // as large as its child, or as its minimum. A child beyond the maximum does not enlarge the
    // frame.
    static qreal resolve(std::optional<qreal> proposed, qreal child, std::optional<qreal> fixed, std::optional<qreal> low,
                         std::optional<qreal> high)
    {
        if (fixed) return *fixed;
        qreal value = child;
        if (high && proposed) value = std::max(value, std::min(*proposed, *high));
        if (high) value = std::min(value, *high);
        if (low) value = std::max(value, *low);
        return value;
    }
    Proposal childProposal(const Proposal& proposal) const
    {
        return {offer(proposal.width, frame_.width, frame_.minWidth, frame_.maxWidth),
                offer(proposal.height, frame_.height, frame_.minHeight, frame_.maxHeight)};
    }

    NodePtr child_;
    FrameSize frame_;
};

class Padding final : public Node {
public:
    Padding(NodePtr child, QMarginsF insets) : child_(std::move(child)), insets_(insets) {}

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        child_->place(inner(rect, context), context, plan);
    }
    qreal firstBaseline(QSizeF size) const override
    {
        return insets_.top() + child_->firstBaseline(inner(QRectF(QPointF(), size), PlaceContext{}).size());
    }
    int layoutPriority() const override { return child_->layoutPriority(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        // An open axis stays open, and a proposal smaller than the insets becomes zero rather than
        // negative.
        const auto less = [](std::optional<qreal> value, qreal by) -> std::optional<qreal> {
            if (!value) return std::nullopt;
            return std::max<qreal>(0, *value - by);
        };
        const QSizeF child = child_->measure({less(proposal.width, insets_.left() + insets_.right()),
                                              less(proposal.height, insets_.top() + insets_.bottom())});
        // The insets are added in full even if the proposal had no room for them, so the result
        // can exceed what was offered.
        return {child.width() + insets_.left() + insets_.right(), child.height() + insets_.top() + insets_.bottom()};
    }

private:
    QRectF inner(const QRectF& rect, const PlaceContext& context) const
    {
        // `left` is the leading inset.
        const qreal left = context.rightToLeft() ? insets_.right() : insets_.left();
        const qreal right = context.rightToLeft() ? insets_.left() : insets_.right();
        QRectF result = rect.adjusted(left, insets_.top(), -right, -insets_.bottom());
        // A rectangle of 10 with insets of 8 on both sides would leave -6; children receive an
        // empty one instead.
        if (result.width() < 0) result.setWidth(0);
        if (result.height() < 0) result.setHeight(0);
        return result;
    }

    NodePtr child_;
    QMarginsF insets_;
};

// Puts a layer behind or in front of a child. The size, the baseline and the priority come from
// the child alone, so the layer cannot disturb the layout around it.
class Layered final : public Node {
public:
    Layered(NodePtr child, NodePtr layer, bool above, Alignment alignment)
        : child_(std::move(child)), layer_(std::move(layer)), above_(above), alignment_(alignment)
    {
    }

    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        const auto layer = [&] {
            // The layer is measured against the child's rectangle, which is how a filling layer
            // ends up exactly as large as the child. It may be null, unlike the child.
            if (layer_) layer_->place(aligned(rect, layer_->measure(Proposal::of(rect.size())), alignment_, context), context, plan);
        };
        if (!above_) layer();
        child_->place(rect, context, plan);
        if (above_) layer();
    }
    qreal firstBaseline(QSizeF size) const override { return child_->firstBaseline(size); }
    int layoutPriority() const override { return child_->layoutPriority(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override { return child_->measure(proposal); }

private:
    NodePtr child_;
    NodePtr layer_;
    bool above_;
    Alignment alignment_;
};

// Keeps a child at its ideal size on the chosen axes by hiding the proposal from it. A text fixed
// horizontally, for example, stays on one line and is not cut when measured. In a stack such a
// child has no flexibility along that axis and is served early within its priority.
class FixedSize final : public Node {
public:
    FixedSize(NodePtr child, bool horizontal, bool vertical)
        : child_(std::move(child)), horizontal_(horizontal), vertical_(vertical)
    {
    }
    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        child_->place(rect, context, plan);
    }
    qreal firstBaseline(QSizeF size) const override { return child_->firstBaseline(size); }
    int layoutPriority() const override { return child_->layoutPriority(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override
    {
        return child_->measure({horizontal_ ? std::nullopt : proposal.width, vertical_ ? std::nullopt : proposal.height});
    }

private:
    NodePtr child_;
    bool horizontal_;
    bool vertical_;
};

class Priority final : public Node {
public:
    Priority(NodePtr child, int value) : child_(std::move(child)), value_(value) {}
    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        child_->place(rect, context, plan);
    }
    qreal firstBaseline(QSizeF size) const override { return child_->firstBaseline(size); }
    // Replaces the child's own priority, so with nested ones the outermost counts. Stack serves
    // higher values first and holds back just the minimums of the lower ones.
    int layoutPriority() const override { return value_; }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override { return child_->measure(proposal); }

private:
    NodePtr child_;
    int value_;
};

// Makes the area of a child clickable without changing its layout. The region covers the whole
// rectangle given to the child, including padding inside it.
class Region final : public Node {
public:
    Region(NodePtr child, ClickRegion region) : child_(std::move(child)), region_(std::move(region)) {}
    void place(const QRectF& rect, const PlaceContext& context, FacePlan& plan) const override
    {
        ClickRegion region = region_;
        region.rect = rect;
        // Recorded before the child is placed, so an outer region comes ahead of the regions
        // nested in it.
        plan.regions.push_back(std::move(region));
        child_->place(rect, context, plan);
    }
    qreal firstBaseline(QSizeF size) const override { return child_->firstBaseline(size); }
    int layoutPriority() const override { return child_->layoutPriority(); }
    // Passed on so that a clickable spacer still stretches like a plain one in its stack.
    bool isSpacer() const override { return child_->isSpacer(); }

protected:
    QSizeF sizeFor(const Proposal& proposal) const override { return child_->measure(proposal); }

private:
    NodePtr child_;
    ClickRegion region_;
};

} // namespace

NodePtr hstack(VAlign alignment, qreal spacing, Nodes children)
{
    // The horizontal alignment is a filler: a row reads just the vertical one, and a column the
    // reverse.
    return std::make_shared<Stack>(Axis::horizontal, HAlign::center, alignment, spacing, std::move(children));
}
NodePtr vstack(HAlign alignment, qreal spacing, Nodes children)
{
    return std::make_shared<Stack>(Axis::vertical, alignment, VAlign::center, spacing, std::move(children));
}
NodePtr zstack(Alignment alignment, Nodes children) { return std::make_shared<ZStack>(alignment, std::move(children)); }
NodePtr spacer(qreal minLength) { return std::make_shared<Spacer>(minLength); }
NodePtr firstFit(Axis axis, Nodes candidates) { return std::make_shared<FirstFit>(axis, std::move(candidates)); }
NodePtr empty() { return std::make_shared<Empty>(); }

NodePtr text(QString value, TextLook style) { return std::make_shared<Text>(std::move(value), std::move(style)); }
NodePtr symbol(QString name, qreal side, QColor color, QString tag)
{
    // The empty rectangle is filled in when the symbol is placed; its box is a square of the given
    // side.
    return std::make_shared<Fixed>(SymbolItem{{}, std::move(name), color, std::move(tag)}, QSizeF(side, side));
}
NodePtr image(ImageItem item, QSizeF size) { return std::make_shared<Fixed>(std::move(item), size); }
NodePtr graphic(std::vector<PlanItem> items, QSizeF size) { return std::make_shared<Graphic>(std::move(items), size); }
NodePtr shape(ShapeItem style) { return std::make_shared<Filling>(std::move(style)); }
NodePtr painting(PaintItem item) { return std::make_shared<Filling>(std::move(item)); }
NodePtr divider(Axis along, QColor color) { return std::make_shared<Divider>(along, color); }

NodePtr frame(NodePtr child, FrameSize size) { return std::make_shared<Frame>(std::move(child), size); }
NodePtr padding(NodePtr child, QMarginsF insets) { return std::make_shared<Padding>(std::move(child), insets); }
NodePtr padding(NodePtr child, qreal all) { return padding(std::move(child), QMarginsF(all, all, all, all)); }
NodePtr background(NodePtr child, NodePtr behind)
{
    return std::make_shared<Layered>(std::move(child), std::move(behind), false, Alignment::centered());
}
NodePtr overlay(NodePtr child, NodePtr above, Alignment alignment)
{
    return std::make_shared<Layered>(std::move(child), std::move(above), true, alignment);
}
NodePtr fixedSize(NodePtr child, bool horizontal, bool vertical)
{
    return std::make_shared<FixedSize>(std::move(child), horizontal, vertical);
}
NodePtr priority(NodePtr child, int value) { return std::make_shared<Priority>(std::move(child), value); }
NodePtr link(NodePtr child, QUrl url, QString accessibility, QString identifier)
{
    // A link carries an address and no intent, a button an intent and an empty address; that is
    // how the two differ within the same region type.
    return std::make_shared<Region>(std::move(child),
                                    ClickRegion{{}, std::move(url), std::nullopt, std::move(accessibility), std::move(identifier)});
}
NodePtr button(NodePtr child, WidgetIntent intent, QString accessibility, QString identifier)
{
    return std::make_shared<Region>(std::move(child),
                                    ClickRegion{{}, {}, std::move(intent), std::move(accessibility), std::move(identifier)});
}

// Appends to the plan it is given, so several trees can be laid out into different rectangles of
// one plan. A null root leaves the plan as it was.
void layoutInto(FacePlan& plan, const NodePtr& root, const QRectF& rect, Qt::LayoutDirection direction)
{
    if (!root) return;
    const QSizeF size = root->measure(Proposal::of(rect.size()));
    const PlaceContext context{direction};
    // The root is cut to the rectangle if it asked for more, and one that is smaller sits in the
    // leading top corner: 200 wide in 300, it starts at 0, or at 100 in right to left.
    root->place(aligned(rect, size.boundedTo(rect.size()), Alignment::topLeading(), context), context, plan);
}

// Starts from a fresh plan with its origin at zero. The size is recorded even for a null root,
// which gives a plan without items.
FacePlan layout(const NodePtr& root, QSizeF size, Qt::LayoutDirection direction)
{
    FacePlan plan;
    plan.size = size;
    layoutInto(plan, root, QRectF(QPointF(), size), direction);
    return plan;
}

} // namespace tirak::widgets::face
