#include "TirakApp/pricepages/PriceFlow.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tirak {

PriceFlow::PriceFlow(Mode mode, QWidget *parent)
    : QWidget(parent), mode_(mode) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void PriceFlow::setItems(std::vector<QWidget *> items) {
  for (QWidget *old : items_)
    if (std::find(items.begin(), items.end(), old) == items.end())
      old->hide();
  items_ = std::move(items);
  for (QWidget *item : items_) {
    if (item->parentWidget() != this)
      item->setParent(this);
    item->show();
  }
  arrange(width(), true);
  updateGeometry();
  update();
}

int PriceFlow::columnsFor(int width) {
  return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int PriceFlow::arrange(int width, bool apply) const {
  if (items_.empty())
    return 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (mode_ == Mode::list) {
    int y = 0;
    for (QWidget *item : items_) {
      const int h =
          std::max(item->sizeHint().height(), item->minimumSizeHint().height());
      if (apply)
        item->setGeometry(0, y, width, h);
      y += h;
    }
    return y;
  }
  const int columns = columnsFor(width);
  const int columnWidth =
      std::max(1, (width - spacing * (columns - 1)) / columns);
  int y = 0;
  int rowHeight = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int column = int(i % std::size_t(columns));
    if (column == 0 && i > 0) {
      y += rowHeight + spacing;
      rowHeight = 0;
    }
    QWidget *item = items_[i];
    const int h = item->sizeHint().height();
    rowHeight = std::max(rowHeight, h);
    if (apply) {
      int x = column * (columnWidth + spacing);
      if (rtl)
        x = width - x - columnWidth;
      item->setGeometry(x, y, columnWidth, h);
    }
  }
  return y + rowHeight;
}

std::vector<QRect> PriceFlow::dividers() const {
  std::vector<QRect> lines;
  if (mode_ != Mode::list)
    return lines;
  for (std::size_t i = 0; i + 1 < items_.size(); ++i) {
    const QRect g = items_[i]->geometry();
    lines.emplace_back(14, g.bottom(), std::max(0, width() - 28), 1);
  }
  return lines;
}

int PriceFlow::heightForWidth(int width) const { return arrange(width, false); }

QSize PriceFlow::sizeHint() const {
  const int w = mode_ == Mode::grid ? minimumColumnWidth * 2 + spacing : 420;
  return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize PriceFlow::minimumSizeHint() const {
  return {mode_ == Mode::grid ? minimumColumnWidth : 260, 0};
}

void PriceFlow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  arrange(width(), true);
}

void PriceFlow::changeEvent(QEvent *event) {
  if (event->type() == QEvent::LayoutDirectionChange)
    arrange(width(), true);
  QWidget::changeEvent(event);
}

void PriceFlow::paintEvent(QPaintEvent *) {
  if (mode_ != Mode::list || items_.empty())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDarkPalette(*this);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 14, 14);
  painter.fillPath(card, TirakColors::card(dark));
  QColor line = TirakColors::line(dark);
  for (const QRect &divider : dividers())
    painter.fillRect(divider, line);
}

} // namespace tirak
