/*
 * Gives the application its system clock: one shared object without fields that asks the platform
 * for time and zone on each call.
 */
#include "TirakApp/state/AppClock.h"

namespace tirak {

namespace {

class SystemAppClock final : public AppClock {
public:
    Date now() const override { return Clock::system()->now(); }
    TimeZoneID zone() const override { return TimeZoneID::current(); }
};

} // namespace

std::shared_ptr<AppClock> AppClock::system()
{
    static const auto clock = std::make_shared<SystemAppClock>();
    return clock;
}

} // namespace tirak
