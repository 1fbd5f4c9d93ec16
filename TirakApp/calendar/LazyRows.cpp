#include "TirakApp/calendar/LazyRows.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {

// The column's end while rows are left to make: a line of one pixel that
// tells when it is painted, and takes the keyboard focus on its way.
class LazyRows::Edge : public QWidget {
public:
    explicit Edge(LazyRows* owner)
        : QWidget(owner)
        , owner_(owner)
    {
        setFixedHeight(1);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Moves the focus on from here, as Tab or Backtab would.
    void passFocus(bool next) { focusNextPrevChild(next); }

protected:
    void paintEvent(QPaintEvent*) override { owner_->edgeShown(); }
    void focusInEvent(QFocusEvent* event) override { owner_->edgeFocused(event->reason()); }

private:
    LazyRows* owner_;
};

LazyRows::LazyRows(QWidget* parent)
    : QWidget(parent)
    , column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void LazyRows::add(MakeRow make, int gap, int least) { rows_.push_back({std::move(make), gap, least}); }

void LazyRows::start(int made)
{
    makeUpTo(std::max(made, filling(0, viewHeight())));
    if (made_ < count() && !edge_) {
        edge_ = new Edge(this);
        column_->addWidget(edge_);
    }
}

int LazyRows::viewHeight() const
{
    for (const QWidget* above = parentWidget(); above; above = above->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(above))
            return area->height();
    const QWidget* top = window();
    if (top != this && (top->isVisible() || top->testAttribute(Qt::WA_Resized)))
        return top->height();
    const QScreen* on = screen();
    return on ? on->availableGeometry().height() : 0;
}

int LazyRows::filling(int from, int height) const
{
    // Counted at their least, the rows made cover the height however they wrap.
    int covered = 0;
    int index = from;
    for (; index < count() && covered < height; ++index) {
        const Row& row = rows_[static_cast<std::size_t>(index)];
        covered += (index > 0 ? row.gap : 0) + row.least;
    }
    return index + margin;
}

bool LazyRows::event(QEvent* event)
{
    // Made before it was placed, the column fills the view it is in now.
    if (event->type() == QEvent::Polish && made_ < count())
        makeUpTo(filling(0, viewHeight()));
    return QWidget::event(event);
}

QWidget* LazyRows::row(int index) const
{
    return index >= 0 && index < count() ? rows_[static_cast<std::size_t>(index)].widget : nullptr;
}

void LazyRows::makeUpTo(int wanted)
{
    wanted = std::min(wanted, count());
    for (; made_ < wanted; ++made_) {
        Row& row = rows_[static_cast<std::size_t>(made_)];
        row.widget = row.make(this);
        const int at = edge_ ? column_->indexOf(edge_) : column_->count();
        if (made_ > 0 && row.gap > 0) {
            column_->insertSpacing(at, row.gap);
            column_->insertWidget(at + 1, row.widget);
        } else {
            column_->insertWidget(at, row.widget);
        }
        if (edge_) {
            // Shown at once, not when the layout gets to it: the keyboard may be on its way.
            if (isVisible()) row.widget->show();
            chainBeforeEdge(row.widget);
        }
    }
    if (made_ == count() && edge_ && !edge_->hasFocus()) {
        edge_->hide();
        edge_->deleteLater();
        edge_ = nullptr;
    }
}

QWidget* LazyRows::chainBeforeEdge(QWidget* widget)
{
    std::vector<QWidget*> focusable;
    if (widget->focusPolicy() & Qt::TabFocus) focusable.push_back(widget);
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) focusable.push_back(child);
    if (focusable.empty()) return nullptr;

    // The nearest widget the keyboard reaches before the edge.
    QWidget* anchor = nullptr;
    const QWidget* top = window();
    for (QWidget* before = edge_->previousInFocusChain(); before && before != edge_;
         before = before->previousInFocusChain()) {
        if (std::find(focusable.begin(), focusable.end(), before) != focusable.end()) continue;
        // Rows of this column count even before they are shown; widgets hidden elsewhere (a body being replaced) do not.
        if ((before->focusPolicy() & Qt::TabFocus) && (isAncestorOf(before) || before->isVisibleTo(top))) {
            anchor = before;
            break;
        }
    }
    for (QWidget* next : focusable) {
        if (anchor)
            QWidget::setTabOrder(anchor, next);
        else
            QWidget::setTabOrder(next, edge_);
        anchor = next;
    }
    return focusable.front();
}

void LazyRows::edgeShown()
{
    if (pending_ || made_ == count()) return;
    // Squeezed while the rows just made are laid out, the column shows its
    // end where it will not be: wait for the height it asks for.
    const int needed = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    if (height() + 1 < needed) return;
    pending_ = true;
    // Not while painting: the new rows change the layout.
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        makeUpTo(filling(made_, viewHeight()));
    });
}

void LazyRows::edgeFocused(Qt::FocusReason reason)
{
    Edge* edge = edge_;
    if (!edge) return;
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
        // Not the keyboard travelling (the window took the focus): nothing to make for it.
        edge->passFocus(true);
        return;
    }
    if (reason == Qt::BacktabFocusReason) {
        // Coming back from below: the last row first.
        makeUpTo(count());
        edge->passFocus(false);
    } else {
        // The first row the keyboard reaches among the next ones.
        QWidget* first = nullptr;
        while (!first && made_ < count()) {
            const int from = made_;
            makeUpTo(filling(made_, viewHeight()));
            for (int i = from; i < made_ && !first; ++i) {
                QWidget* widget = row(i);
                if (widget->focusPolicy() & Qt::TabFocus) first = widget;
                for (QWidget* child : widget->findChildren<QWidget*>())
                    if (!first && (child->focusPolicy() & Qt::TabFocus)) first = child;
            }
        }
        if (first)
            first->setFocus(Qt::TabFocusReason);
        else
            edge->passFocus(true);
    }
    if (made_ == count() && edge_) {
        edge_->hide();
        edge_->deleteLater();
        edge_ = nullptr;
    }
}

} // namespace tirak
