/*
 * Turns an index and a width into a slot rectangle by plain arithmetic, so height, dividers and
 * placement are known before a view exists. setItems and resizes emit arranged; the owner is
 * expected to answer with reveal, which asks viewFor_ for the views of empty slots meeting the
 * given area. views_ runs parallel to items_, and a null entry means the slot has not been
 * revealed since the last setItems.
 */
#include "TirakApp/pricepages/PriceFlow.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tirak {

PriceFlow::PriceFlow(Mode mode, int slotHeight, ViewFor viewFor, QWidget* parent)
    : QWidget(parent), mode_(mode), slotHeight_(std::max(1, slotHeight)), viewFor_(std::move(viewFor))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PriceFlow::setSlotHeight(int height)
{
    if (height == slotHeight_) return;
    slotHeight_ = std::max(1, height);
    place();
    updateGeometry();
}

// An equal list returns early and keeps its revealed views. Otherwise the old views are hidden,
// not deleted, and the slots start empty, even for items that stay; reveal has to fill them again.
void PriceFlow::setItems(std::vector<MarketInstrument> items)
{
    if (items == items_) return;
    for (QWidget* view : views_)
        if (view) view->hide();
    items_ = std::move(items);
    views_.assign(items_.size(), nullptr);
    updateGeometry();
    update();
    Q_EMIT arranged();
}

std::optional<std::size_t> PriceFlow::indexOf(const MarketInstrument& item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return std::nullopt;
    return std::size_t(found - items_.begin());
}

QWidget* PriceFlow::view(const MarketInstrument& item) const
{
    const auto index = indexOf(item);
    return index ? views_[*index] : nullptr;
}

// Adding one spacing to the width accounts for the last column having no gap after it: 900 gives
// 912 / 222 = 4 columns, and anything under 444 - 12 = 432 gives 1.
int PriceFlow::columnsFor(int width) { return std::max(1, (width + spacing) / (minimumColumnWidth + spacing)); }

QRect PriceFlow::slotRect(std::size_t index) const { return slotRect(index, width()); }

QRect PriceFlow::slotRect(std::size_t index, int width) const
{
    if (mode_ == Mode::list) return {0, int(index) * slotHeight_, width, slotHeight_};
    const int columns = columnsFor(width);
    // At width 900 the 4 columns share 900 - 36, so each is 216 wide; index 5 falls in row 1,
    // column 1, at x = 228, or at 456 when mirrored.
    const int columnWidth = std::max(1, (width - spacing * (columns - 1)) / columns);
    const int row = int(index) / columns;
    const int column = int(index) % columns;
    int x = column * (columnWidth + spacing);
    if (layoutDirection() == Qt::RightToLeft) x = width - x - columnWidth;
    return {x, row * (slotHeight_ + spacing), columnWidth, slotHeight_};
}

void PriceFlow::reveal(const QRect& area)
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (views_[i]) continue;
        const QRect slot = slotRect(i);
        // Slots outside the area stay null, so a later reveal can still fill them.
        if (!slot.intersects(area)) continue;
        QWidget* view = viewFor_(items_[i]);
        if (view->parentWidget() != this) view->setParent(this);
        view->setGeometry(slot);
        view->show();
        views_[i] = view;
    }
}

void PriceFlow::place()
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (views_[i]) views_[i]->setGeometry(slotRect(i));
    update();
}

std::vector<QRect> PriceFlow::dividers() const
{
    std::vector<QRect> lines;
    if (mode_ != Mode::list) return lines;
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < items_.size(); ++i)
        lines.emplace_back(14, slotRect(i).bottom(), std::max(0, width() - 28), 1);
    return lines;
}

int PriceFlow::heightForWidth(int width) const
{
    if (items_.empty()) return 0;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    return slotRect(items_.size() - 1, width).bottom() + 1;
}

QSize PriceFlow::sizeHint() const
{
    const int w = mode_ == Mode::grid ? minimumColumnWidth * 2 + spacing : 420;
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize PriceFlow::minimumSizeHint() const { return {mode_ == Mode::grid ? minimumColumnWidth : 260, 0}; }

void PriceFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
    Q_EMIT arranged();
}

void PriceFlow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange) place();
    QWidget::changeEvent(event);
}

void PriceFlow::paintEvent(QPaintEvent*)
{
    if (mode_ != Mode::list || items_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkPalette(*this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(card, TirakColors::card(dark));
    const QColor line = TirakColors::line(dark);
    for (const QRect& divider : dividers()) painter.fillRect(divider, line);
}

} // namespace tirak
