#pragma once

// The 30-second timeline of views whose texts depend on the current time
// (ages, staleness): starts when the watched view is first shown and then
// hands out a new "now" every period, with no new data needed.

#include "TirakCore/platform/Clock.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QWidget;

namespace tirak {

class PeriodicTicker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds defaultPeriod{30};

    // Starts the first time `watched` is shown (or now when it is visible).
    PeriodicTicker(QWidget* watched, std::shared_ptr<Clock> clock,
                   std::chrono::milliseconds period = defaultPeriod);

    Date now() const { return now_; }
    bool isRunning() const { return timer_.isActive(); }
    std::chrono::milliseconds period() const { return period_; }

    // One tick at once: reads the clock and publishes the new moment.
    void tick();

Q_SIGNALS:
    void ticked(tirak::Date now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();

    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds period_;
    QTimer timer_;
    Date now_;
};

} // namespace tirak
