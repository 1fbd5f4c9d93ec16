#pragma once

// Wall time and uptime behind one injectable interface, so services can be
// tested without sleeping.

#include <chrono>
#include <memory>
#include <mutex>

namespace tirak {

// An instant on the wall clock. Microseconds are finer than any time the
// programs store or compare.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

// Monotonic time since boot: deadlines and budgets that must not move with the wall clock.
using Uptime = std::chrono::steady_clock::time_point;

using std::chrono::seconds;
using std::chrono::milliseconds;

// Shared files date instants as seconds since 2001-01-01 00:00:00 UTC.
inline constexpr std::chrono::seconds referenceEpochOffset{978307200};

double secondsSinceReferenceDate(Date date);
Date dateFromSecondsSinceReferenceDate(double seconds);
double secondsSince1970(Date date);
Date dateFromSecondsSince1970(double seconds);

// Seconds between two instants as a floating number (later minus earlier).
double secondsBetween(Date earlier, Date later);

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Uptime uptime() const = 0;

    // The process-wide system clock.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    Uptime uptime() const override;
};

// A clock that moves only when told to; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = dateFromSecondsSince1970(1'800'000'000));
    Date now() const override;
    Uptime uptime() const override;
    void advance(std::chrono::microseconds by);
    void setNow(Date date); // moves the wall clock only, as a clock change would

private:
    mutable std::mutex mutex_;
    Date now_;
    Uptime uptime_;
};

} // namespace tirak
