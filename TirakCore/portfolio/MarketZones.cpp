/*
 * Asks ICU for a zone's offset at an instant and derives the local calendar day from it. The two
 * market zones are resolved once, to a known identifier or a fixed offset, and every later offset
 * query finds its ICU object in a cache held per thread.
 */
#include "TirakCore/portfolio/MarketZones.h"

#include <unicode/timezone.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace tirak::MarketZones {

namespace {

std::unique_ptr<icu::TimeZone> makeZone(std::string_view id)
{
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
}

// ICU zones are cheap to query but costly to make; each thread keeps its own.
const icu::TimeZone& zoneFor(const TimeZoneID& zone)
{
    // Entries are never removed and map nodes do not move, so a returned reference holds for the
    // life of its thread.
    thread_local std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
    auto found = zones.find(zone.id);
    if (found == zones.end()) found = zones.emplace(zone.id, makeZone(zone.id)).first;
    return *found->second;
}

} // namespace

TimeZoneID resolved(std::string_view id, std::string_view fallback)
{
    const auto zone = makeZone(id);
    // ICU answers an unknown identifier with its "Etc/Unknown" zone at offset 0.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return TimeZoneID{std::string(fallback)};
    return TimeZoneID{std::string(id)};
}

const TimeZoneID& tehran()
{
    static const TimeZoneID zone = resolved("Asia/Tehran", "GMT+03:30");
    return zone;
}

const TimeZoneID& newYork()
{
    static const TimeZoneID zone = resolved("America/New_York", "GMT-05:00");
    return zone;
}

std::int64_t secondsFromGMT(const TimeZoneID& zone, Date instant)
{
    if (zone.isUTC()) return 0;
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says the instant is in UTC, not local time. ICU reports the standard offset and
    // the daylight saving apart, in milliseconds, so +03:30 arrives as 12600000 and leaves as
    // 12600.
    zoneFor(zone).getOffset(static_cast<UDate>(millis), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (std::int64_t{raw} + dst) / 1000;
}

std::int64_t localDayNumber(Date instant, const TimeZoneID& zone)
{
    const auto local = instant + std::chrono::seconds(secondsFromGMT(zone, instant));
    // At +03:30, 21:00 UTC is 00:30 of the next day and counts as that day. Flooring also keeps
    // instants before 1970 right: one second before the epoch is day -1, not 0.
    return std::chrono::floor<std::chrono::days>(local.time_since_epoch()).count();
}

} // namespace tirak::MarketZones
