/*
 * Stacks child widgets that all fill the view. Each resize hands the new size to the direct
 * children, and the size hints take the largest width and height among them.
 */
#include "TirakApp/style/LayeredView.h"

#include <QResizeEvent>

namespace tirak {

LayeredView::LayeredView(QWidget* parent) : QWidget(parent) {}

void LayeredView::addLayer(QWidget* layer)
{
    // Reparenting hides a widget, hence show() below. The geometry is set at once because no
    // resize need follow.
    layer->setParent(this);
    layer->setGeometry(rect());
    layer->raise();
    layer->show();
    updateGeometry();
}

QSize LayeredView::sizeHint() const
{
    QSize size;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        size = size.expandedTo(child->sizeHint());
    return size;
}

QSize LayeredView::minimumSizeHint() const
{
    QSize size(0, 0);
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        size = size.expandedTo(child->minimumSizeHint());
    return size;
}

void LayeredView::resizeEvent(QResizeEvent* event)
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(QRect(QPoint(), event->size()));
    QWidget::resizeEvent(event);
}

} // namespace tirak
