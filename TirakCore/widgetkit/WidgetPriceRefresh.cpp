#include "TirakCore/widgetkit/WidgetPriceRefresh.h"

#include <algorithm>
#include <cmath>

namespace tirak::WidgetPriceRefresh {

namespace {

constexpr auto fallbackDelay = std::chrono::seconds(300);
constexpr auto allowedLead = std::chrono::seconds(30); // a check dated slightly ahead still counts
constexpr auto freshAge = std::chrono::seconds(300);

Date::duration durationFromSeconds(double seconds)
{
    return std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

Date nextReload(const std::vector<std::optional<Date>>& lastChecks, Date now, double interval)
{
    if (lastChecks.empty()) return now + fallbackDelay;
    Date earliest = now;
    for (const std::optional<Date>& check : lastChecks) {
        if (!check) return now + fallbackDelay;
        const auto age = now - *check;
        if (age < -allowedLead || age >= freshAge) return now + fallbackDelay;
        earliest = std::min(earliest, *check);
    }
    return earliest + durationFromSeconds(interval);
}

namespace detail {

std::chrono::nanoseconds clampedWait(double seconds)
{
    // Beyond a day the wait has no meaning for a widget; the bound keeps the conversion defined.
    constexpr double longest = 86'400;
    if (!(seconds > 0)) return std::chrono::nanoseconds(0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

} // namespace detail

} // namespace tirak::WidgetPriceRefresh
