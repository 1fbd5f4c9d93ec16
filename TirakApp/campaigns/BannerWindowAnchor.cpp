/*
 * Reports when a slot comes into or leaves the user's view. Focus signals and event filters on the
 * slot, its ancestors and the native window only call schedule; run then evaluates the rule on a
 * later turn of the event loop and calls visibilityChanged if the answer differs from the last
 * one.
 */
#include "TirakApp/campaigns/BannerWindowAnchor.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace tirak {

BannerWindowAnchor::BannerWindowAnchor(QWidget* slot)
    : QObject(slot)
    , slot_(slot)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { schedule(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { schedule(); });
    watch();
    schedule();
}

bool BannerWindowAnchor::evaluate(const QWidget* slot)
{
    if (!slot) return false;
    const QWidget* window = slot->window();
    if (!window || !window->isVisible() || window->isMinimized() || !window->isActiveWindow()) return false;
    if (const QWindow* handle = window->windowHandle(); !handle || !handle->isExposed()) return false;
    // A window-modal dialog over the window covers it.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return false;
    if (!slot->isVisible()) return false; // false when an ancestor is hidden too

    const QRect bounds = slot->rect();
    const qint64 area = qint64(bounds.width()) * bounds.height();
    if (area <= 0) return false;
    QRect inside = bounds;
    for (const QWidget* widget = slot; !widget->isWindow(); widget = widget->parentWidget()) {
        const QWidget* parent = widget->parentWidget();
        if (!parent) return false;
        // Moves the visible part into the parent's coordinates and clips it there, so the cuts of
        // nested ancestors add up, the window's own edge included.
        inside = inside.translated(widget->pos()) & parent->rect();
        if (inside.isEmpty()) return false;
    }
    // Exactly half is enough: of 480 x 80 (38,400), a visible 480 x 40 gives 2 x 19,200.
    return 2 * qint64(inside.width()) * inside.height() >= area;
}

void BannerWindowAnchor::watch()
{
    // Former ancestors must stop reporting after a move to another parent; the pointers of
    // destroyed ones are null.
    for (const auto& object : watched_)
        if (object) object->removeEventFilter(this);
    watched_.clear();
    if (!slot_) return;
    for (QWidget* widget = slot_; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
        if (widget->isWindow()) {
            if (QWindow* handle = widget->windowHandle()) {
                handle->installEventFilter(this);
                watched_.emplace_back(handle);
            }
            break;
        }
    }
}

bool BannerWindowAnchor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    // These can bring new ancestors or a new native window, so the chain is rebuilt before
    // evaluating.
    case QEvent::WinIdChange:
    case QEvent::Show:
        watch();
        schedule();
        break;
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Expose:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest: schedule(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void BannerWindowAnchor::schedule()
{
    if (scheduled_) return;
    scheduled_ = true;
    // The anchor is the timer's context, so a pending run is dropped if it is destroyed first.
    QTimer::singleShot(0, this, [this] { run(); });
}

void BannerWindowAnchor::run()
{
    scheduled_ = false;
    const bool now = evaluate(slot_);
    if (now == visible_) return;
    visible_ = now;
    if (visibilityChanged) visibilityChanged(now);
}

} // namespace tirak
