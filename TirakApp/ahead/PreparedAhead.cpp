/*
 * Steps wait in a queue and run from a single-shot timer of zero interval, so the event loop gets
 * control back between them. enqueue adds an entry and starts the timer; runNext takes the front
 * entry, puts it back at the end if it wants more, and starts the timer again while entries
 * remain. The Warm functions lay out or paint against a one-pixel image and share no state with
 * the queue.
 */
#include "TirakApp/ahead/PreparedAhead.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tirak {

AheadQueue& AheadQueue::instance()
{
    // A child of the application, so that it goes before the objects it names.
    static QPointer<AheadQueue> queue;
    // The QPointer turns null when the application deletes the queue, so the reference never comes
    // from a dead object.
    if (!queue)
        queue = new AheadQueue(QCoreApplication::instance());
    return *queue;
}

AheadQueue::AheadQueue(QObject* parent) : QObject(parent)
{
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &AheadQueue::runNext);
}

bool AheadQueue::queued(const QObject* object) const
{
    return std::any_of(queue_.begin(), queue_.end(), [object](const Entry& entry) { return entry.object == object; });
}

void AheadQueue::enqueue(QObject* object, PreparedAhead* prepared)
{
    if (!object || queued(object))
        return;
    queue_.push_back({object, prepared});
    if (!turn_.isActive())
        turn_.start();
}

void AheadQueue::runNext()
{
    while (!queue_.empty()) {
        const Entry entry = queue_.front();
        // Taken out before its step runs; otherwise queued() would still find it and enqueue would
        // refuse its next step.
        queue_.pop_front();
        if (!entry.object)
            continue;
        if (entry.prepared->prepareAhead())
            enqueue(entry.object, entry.prepared);
        break;
    }
    if (!queue_.empty() && !turn_.isActive())
        turn_.start();
}

namespace Warm {
namespace {

QImage scratch(qreal devicePixelRatio)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.setDevicePixelRatio(devicePixelRatio);
    return pixel;
}

} // namespace

void layOut(QWidget& widget)
{
    for (QObject* child : widget.children()) {
        // Tests isHidden rather than isVisible: under a hidden parent no child is visible, yet
        // those not hidden themselves must be laid out.
        if (auto* part = qobject_cast<QWidget*>(child); part && !part->isWindow() && !part->isHidden())
            layOut(*part);
    }
    if (QLayout* layout = widget.layout())
        layout->activate();
}

void render(QWidget& widget)
{
    QImage pixel = scratch(widget.devicePixelRatioF());
    widget.render(&pixel, QPoint(), QRegion(), QWidget::DrawChildren);
}

void paint(qreal devicePixelRatio, const std::function<void(QPainter&)>& painting)
{
    QImage pixel = scratch(devicePixelRatio);
    QPainter painter(&pixel);
    painting(painter);
}

} // namespace Warm
} // namespace tirak
