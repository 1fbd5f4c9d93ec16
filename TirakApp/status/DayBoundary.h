#pragma once

// Rolls the date over at the start of each civil day: one precise single-shot
// timer aimed at the next day's start, checked again when it fires (a
// monotonic timer does not count a suspend, and the wall clock may have
// moved). Wake, clock and zone changes re-aim it through reschedule().

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tirak {

class DayBoundary final : public QObject {
    Q_OBJECT
public:
    using ZoneSource = std::function<TimeZoneID()>;

    explicit DayBoundary(std::shared_ptr<Clock> clock = Clock::system(),
                         ZoneSource zone = &TimeZoneID::current, QObject* parent = nullptr);

    // Aims the timer at the start of the next civil day in the current zone;
    // an unchanged boundary keeps the running timer.
    void schedule();
    void stop();

    bool isArmed() const { return timer_.isActive(); }
    std::optional<Date> boundary() const { return boundary_; }
    // Milliseconds the timer was last set to wait.
    int armedInterval() const { return timer_.interval(); }

    // A wake, a clock change or a zone change: the day may have changed, and
    // the boundary may have moved.
    void reschedule();

Q_SIGNALS:
    // The civil day may have changed: the owner checks the date.
    void dayMayHaveChanged();

private:
    void fire();

    std::shared_ptr<Clock> clock_;
    ZoneSource zone_;
    QTimer timer_;
    std::optional<Date> boundary_;
};

} // namespace tirak
