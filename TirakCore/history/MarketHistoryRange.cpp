/*
 * Maps the five ranges to the text the endpoint uses and decides whether a date falls in a range's
 * window. The enum value doubles as the index into the table of raw texts, so both must keep the
 * same order. A day is plain arithmetic on seconds; the longer ranges go through an ICU calendar
 * in Tehran, and a calendar failure makes the answer no.
 */
#include "TirakCore/history/MarketHistoryRange.h"

#include "TirakCore/market/EnumCases.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace tirak {

namespace {

constexpr std::array<std::string_view, 5> rawValues{"1d", "7d", "1m", "1y", "5y"};

constexpr auto allRanges = detail::enumCases<MarketHistoryRange, rawValues.size()>();

constexpr auto clockSkew = std::chrono::seconds(30);
constexpr auto dayLength = std::chrono::seconds(86'400);

const icu::TimeZone& tehran()
{
    // createTimeZone hands ownership to the caller; the zone is built on first use and shared
    // afterwards, and the calendar works on its own copy.
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Tehran"));
    return *zone;
}

// Midnight of the Tehran day of `end`, moved back by calendar arithmetic; a
// shorter target month keeps its last day rather than spilling over.
std::optional<Date> windowStart(MarketHistoryRange range, Date end)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(tehran(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(end.time_since_epoch());
    calendar.setTime(static_cast<UDate>(milliseconds.count()), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A midnight skipped by an old daylight-saving change resolves to the hour after it.
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    switch (range) {
    case MarketHistoryRange::day: return std::nullopt;
    // Six days back, because the day of the end is itself the seventh: an end on 10 January gives
    // a window from midnight on 4 January.
    case MarketHistoryRange::week: calendar.add(UCAL_DATE, -6, status); break;
    case MarketHistoryRange::month: calendar.add(UCAL_MONTH, -1, status); break;
    case MarketHistoryRange::year: calendar.add(UCAL_YEAR, -1, status); break;
    case MarketHistoryRange::fiveYears: calendar.add(UCAL_YEAR, -5, status); break;
    }
    const UDate start = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(start)) return std::nullopt;
    return Date(std::chrono::milliseconds(static_cast<std::int64_t>(start)));
}

} // namespace

std::optional<MarketHistoryRange> MarketHistoryRange::fromRawValue(std::string_view text)
{
    for (MarketHistoryRange range : allRanges)
        if (range.rawValue() == text) return range;
    return std::nullopt;
}

std::span<const MarketHistoryRange> MarketHistoryRange::allCases() { return allRanges; }

std::string_view MarketHistoryRange::rawValue() const { return rawValues[value_]; }

bool MarketHistoryRange::includes(Date date, Date end) const
{
    // The skew applies to the end alone; the start is exact.
    if (date > end + clockSkew) return false;
    // The day must be settled here, since windowStart has no start for it.
    if (value_ == day) return date >= end - dayLength;
    const auto start = windowStart(*this, end);
    return start && date >= *start;
}

std::ostream& operator<<(std::ostream& out, MarketHistoryRange range) { return out << range.rawValue(); }

} // namespace tirak
