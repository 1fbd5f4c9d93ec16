/*
 * Publishes the clock's time at a fixed period, beginning with an immediate tick once the watched
 * widget is visible. Until then an event filter waits for the first Show event and then removes
 * itself; hiding the widget later does not stop the timer.
 */
#include "TirakCore/views/common/PeriodicTicker.h"

#include <QEvent>
#include <QWidget>

namespace tirak {

PeriodicTicker::PeriodicTicker(QWidget* watched, std::shared_ptr<Clock> clock, std::chrono::milliseconds period)
    : QObject(watched), clock_(clock ? std::move(clock) : Clock::system()), period_(period), now_(clock_->now())
{
    timer_.setInterval(period_);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &PeriodicTicker::tick);
    if (watched->isVisible())
        start();
    else
        watched->installEventFilter(this);
}

void PeriodicTicker::tick()
{
    now_ = clock_->now();
    Q_EMIT ticked(now_);
}

bool PeriodicTicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        start();
    }
    return QObject::eventFilter(watched, event);
}

void PeriodicTicker::start()
{
    if (timer_.isActive()) return;
    // Ticks at once, since the timer's first timeout comes a full period later.
    tick();
    timer_.start();
}

} // namespace tirak
