/*
 * Converts instants to and from floating seconds on two epochs, 1970 and 2001, and supplies a real
 * clock and a hand-driven one. The fixed offset links the two scales, so a date round-trips
 * through either.
 */
#include "TirakCore/platform/Clock.h"

#include <cmath>

namespace tirak {

using namespace std::chrono;

double secondsSince1970(Date date)
{
    return duration<double>(date.time_since_epoch()).count();
}

Date dateFromSecondsSince1970(double value)
{
    // Picks the nearest microsecond: 1.0000006 becomes 1000001, where a bare cast would cut it to
    // 1000000.
    return Date(microseconds(static_cast<long long>(std::llround(value * 1e6))));
}

double secondsSinceReferenceDate(Date date)
{
    return duration<double>(date.time_since_epoch() - referenceEpochOffset).count();
}

Date dateFromSecondsSinceReferenceDate(double value)
{
    return dateFromSecondsSince1970(value) + referenceEpochOffset;
}

double secondsBetween(Date earlier, Date later)
{
    return duration<double>(later - earlier).count();
}

std::shared_ptr<Clock> Clock::system()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

Date SystemClock::now() const { return time_point_cast<microseconds>(system_clock::now()); }
Uptime SystemClock::uptime() const { return steady_clock::now(); }

// Uptime starts at 1000 hours whatever the start date is, leaving room to form earlier points
// without going below zero.
ManualClock::ManualClock(Date start) : now_(start), uptime_(steady_clock::time_point(hours(1000))) {}

Date ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

Uptime ManualClock::uptime() const
{
    std::lock_guard lock(mutex_);
    return uptime_;
}

void ManualClock::advance(microseconds by)
{
    std::lock_guard lock(mutex_);
    now_ += by;
    uptime_ += by;
}

void ManualClock::setNow(Date date)
{
    std::lock_guard lock(mutex_);
    now_ = date;
}

} // namespace tirak
