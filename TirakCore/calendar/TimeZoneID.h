#pragma once

// A time zone named by its IANA identifier ("Asia/Tehran", "UTC"). Kept as
// text so that it is a plain value usable from any thread; ICU's zone objects
// are made from it where an offset is needed.

#include <string>

namespace tirak {

struct TimeZoneID {
    std::string id;

    // The zone with an offset of 0 seconds from GMT.
    static TimeZoneID utc();
    // The system's zone as it is now (TZ, then /etc/localtime).
    static TimeZoneID current();

    // True for the identifiers of the zero-offset zone, which need no ICU.
    bool isUTC() const;

    friend bool operator==(const TimeZoneID&, const TimeZoneID&) = default;
};

} // namespace tirak
