#include "TirakApp/status/DayBoundary.h"

#include <algorithm>
#include <chrono>

namespace tirak {

namespace {
// QTimer counts in int milliseconds; a civil day is far shorter, but a
// broken clock must not overflow it.
constexpr std::chrono::milliseconds longestWait{std::chrono::hours(25)};
} // namespace

DayBoundary::DayBoundary(std::shared_ptr<Clock> clock, ZoneSource zone, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , zone_(std::move(zone))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DayBoundary::fire);
}

void DayBoundary::schedule()
{
    const Date now = clock_->now();
    const TimeZoneID zone = zone_();
    const Date next = CivilDay::from(now, zone).interval(zone).end;
    const auto wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(next - now),
                                 std::chrono::milliseconds(0), longestWait);
    if (timer_.isActive() && boundary_ == next) {
        // Same boundary, but the wall clock may have jumped: keep the aim true.
        const auto left = std::chrono::milliseconds(timer_.remainingTime());
        if (std::chrono::abs(left - wait) < std::chrono::milliseconds(1000))
            return;
    }
    boundary_ = next;
    timer_.start(static_cast<int>(wait.count()));
}

void DayBoundary::stop()
{
    timer_.stop();
    boundary_.reset();
}

void DayBoundary::reschedule()
{
    Q_EMIT dayMayHaveChanged();
    schedule();
}

void DayBoundary::fire()
{
    // The timer may fire a little early against the wall clock: then the
    // day has not ended and the timer is simply aimed again.
    if (boundary_ && clock_->now() >= *boundary_)
        Q_EMIT dayMayHaveChanged();
    schedule();
}

} // namespace tirak
