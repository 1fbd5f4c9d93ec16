#pragma once

// The day key of every daily series of the portfolio: whole days since
// 1970-01-01 00:00 UTC (1970-01-02 is 1). Past days are dated at 12:00 UTC.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tirak {

class CivilDay;

struct PortfolioDay {
    std::int64_t number = 0;

    auto operator<=>(const PortfolioDay&) const = default;

    // The zero-offset zone in which day numbers are counted.
    static const TimeZoneID& utc();

    // The day on which the instant falls in UTC.
    static PortfolioDay containing(Date instant);
    // The Gregorian date of the Solar Hijri day.
    static PortfolioDay of(const CivilDay& day);

    // "yyyy-mm-dd": exactly three pieces of 4, 2 and 2 decimal digits joined by
    // "-", forming a Gregorian date that has a Solar Hijri day; else none.
    static std::optional<PortfolioDay> fromISO(std::string_view text);

    // The day one Solar Hijri month earlier; a day of month the earlier month
    // lacks becomes its last day.
    PortfolioDay monthAgo() const;
};

} // namespace tirak
