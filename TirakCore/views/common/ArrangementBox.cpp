/*
 * Switches between alternative child widgets as the available width changes. chosenFor picks an
 * index from a width, choose applies it after an addition or a resize, and the size hints tell the
 * parent layout what the current choice needs.
 */
#include "TirakCore/views/common/ArrangementBox.h"

#include <QResizeEvent>

namespace tirak {

ArrangementBox::ArrangementBox(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ArrangementBox::addArrangement(QWidget* arrangement)
{
    arrangement->setParent(this);
    arrangements_.push_back(arrangement);
    arrangement->hide();
    choose();
    updateGeometry();
}

// With ideal widths 400, 250 and 120, a width of 300 gives 1 and a width of 100 gives 2; -1 means
// the box is empty.
int ArrangementBox::chosenFor(int width) const
{
    if (arrangements_.empty()) return -1;
    for (std::size_t i = 0; i < arrangements_.size(); ++i)
        if (arrangements_[i]->sizeHint().width() <= width) return int(i);
    return int(arrangements_.size()) - 1;
}

QSize ArrangementBox::sizeHint() const
{
    // Ideally the first arrangement; height of the one shown.
    if (arrangements_.empty()) return {0, 0};
    const QSize first = arrangements_.front()->sizeHint();
    const int height = chosen_ >= 0 ? arrangements_[std::size_t(chosen_)]->sizeHint().height() : first.height();
    return {first.width(), height};
}

QSize ArrangementBox::minimumSizeHint() const
{
    if (arrangements_.empty()) return {0, 0};
    const QSize last = arrangements_.back()->minimumSizeHint();
    // The last arrangement sets the least width, so a layout may narrow the box past the earlier
    // ones.
    return {last.width(), sizeHint().height()};
}

int ArrangementBox::heightForWidth(int width) const
{
    // Works from the given width and not from chosen_, because a layout may ask about widths the
    // box does not have yet.
    const int index = chosenFor(width);
    if (index < 0) return 0;
    QWidget* shown = arrangements_[std::size_t(index)];
    return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
}

void ArrangementBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose();
}

void ArrangementBox::choose()
{
    const int next = chosenFor(width());
    for (std::size_t i = 0; i < arrangements_.size(); ++i) {
        arrangements_[i]->setGeometry(rect());
        arrangements_[i]->setVisible(int(i) == next);
    }
    if (next != chosen_) {
        // Stored before updateGeometry, since sizeHint takes its height from chosen_.
        chosen_ = next;
        updateGeometry();
        Q_EMIT arrangementChanged(next);
    }
}

} // namespace tirak
