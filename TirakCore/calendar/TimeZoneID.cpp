#include "TirakCore/calendar/TimeZoneID.h"

#include <unicode/timezone.h>

#include <memory>

namespace tirak {

TimeZoneID TimeZoneID::utc() { return {"UTC"}; }

TimeZoneID TimeZoneID::current()
{
    // Detected afresh each time so that a zone change is seen at once.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString name;
    std::string id;
    zone->getID(name).toUTF8String(id);
    return {id};
}

bool TimeZoneID::isUTC() const { return id == "UTC" || id == "GMT" || id == "Etc/UTC" || id == "Etc/GMT"; }

} // namespace tirak
