#pragma once

// The wall clock and the user's time zone, behind one interface so the state
// objects can be driven through day changes and zone changes in tests.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"

#include <memory>
#include <mutex>

namespace tirak {

class AppClock {
public:
    virtual ~AppClock() = default;
    virtual Date now() const = 0;
    // The zone the user's days are counted in, as it is now.
    virtual TimeZoneID zone() const = 0;

    static std::shared_ptr<AppClock> system();
};

// Moves only when told to; for tests.
class ManualAppClock final : public AppClock {
public:
    explicit ManualAppClock(Date start = dateFromSecondsSince1970(1'800'000'000),
                            TimeZoneID zone = TimeZoneID{"Asia/Tehran"})
        : now_(start)
        , zone_(std::move(zone))
    {
    }

    Date now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    TimeZoneID zone() const override
    {
        std::lock_guard lock(mutex_);
        return zone_;
    }
    void setNow(Date date)
    {
        std::lock_guard lock(mutex_);
        now_ = date;
    }
    void advance(std::chrono::microseconds by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    void setZone(TimeZoneID zone)
    {
        std::lock_guard lock(mutex_);
        zone_ = std::move(zone);
    }

private:
    mutable std::mutex mutex_;
    Date now_;
    TimeZoneID zone_;
};

} // namespace tirak
