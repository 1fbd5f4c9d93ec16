/*
 * One process-wide gate stands behind the static functions. hold() shuts it and starts a
 * one-second limit, await() ties it to a window, and then() queues work while it is shut. The
 * window's expose, the limit or release() opens it and runs the queue in order.
 */
#include "TirakApp/shell/FirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace tirak {

namespace {

class Gate final : public QObject {
public:
    static Gate& shared()
    {
        // Created on first use and never deleted, so its timer is not torn down among the statics
        // after the application object has gone.
        static Gate* const gate = new Gate;
        return *gate;
    }

    void hold()
    {
        // A second hold does not restart the limit: held at 0 ms and awaited at 600 ms, the work
        // still runs by about 1000 ms.
        if (waiting_)
            return;
        waiting_ = true;
        limit_.start(1000);
    }

    void await(QWidget* window)
    {
        hold();
        // Without a native window no expose event can arrive, so the queue runs now instead of
        // sitting out the limit.
        if (!window || !window->windowHandle()) {
            open();
            return;
        }
        watched_ = window->windowHandle();
        watched_->installEventFilter(this);
        connect(watched_, &QObject::destroyed, this, &Gate::drop, Qt::UniqueConnection);
    }

    void then(QObject* context, std::function<void()> work)
    {
        if (!waiting_) {
            work();
            return;
        }
        queued_.push_back({context, std::move(work)});
    }

    bool waiting() const { return waiting_; }

    void release() { open(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == watched_ && event->type() == QEvent::Expose && watched_->isExposed()) {
            // The window paints while this event is handled; the work runs after.
            watched_->removeEventFilter(this);
            QTimer::singleShot(0, this, &Gate::open);
        }
        return false;
    }

private:
    Gate()
    {
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, &Gate::open);
    }

    // The window went before it was painted: the program is ending.
    void drop()
    {
        // Emptied first, so that open() resets the gate without running anything.
        queued_.clear();
        open();
    }

    void open()
    {
        // The expose, the limit and release() can each lead here; whichever comes first does the
        // work and the rest find nothing to do.
        if (!waiting_)
            return;
        waiting_ = false;
        limit_.stop();
        if (watched_) {
            watched_->removeEventFilter(this);
            disconnect(watched_, &QObject::destroyed, this, &Gate::drop);
        }
        watched_ = nullptr;
        // Work asked for by this work runs at once.
        auto queued = std::exchange(queued_, {});
        for (auto& [context, work] : queued) {
            // The QPointer turns null when the context is destroyed, and its work, which may
            // capture that object, is skipped.
            if (context)
                work();
        }
    }

    QPointer<QWindow> watched_;
    bool waiting_ = false;
    QTimer limit_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> queued_;
};

} // namespace

void FirstPaint::hold()
{
    Gate::shared().hold();
}

void FirstPaint::await(QWidget* window)
{
    Gate::shared().await(window);
}

void FirstPaint::then(QObject* context, std::function<void()> work)
{
    Gate::shared().then(context, std::move(work));
}

void FirstPaint::release()
{
    Gate::shared().release();
}

bool FirstPaint::waiting()
{
    return Gate::shared().waiting();
}

} // namespace tirak
