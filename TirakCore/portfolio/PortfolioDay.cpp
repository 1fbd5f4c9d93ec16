/*
 * Converts instants, Solar Hijri days and ISO text to day numbers. The paths from a calendar day
 * go through its reference noon and end in containing(), so the rule for numbering days sits in
 * one place.
 */
#include "TirakCore/portfolio/PortfolioDay.h"

#include "TirakCore/calendar/CivilDay.h"

#include <chrono>
#include <vector>

namespace tirak {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

std::optional<std::int64_t> digits(std::string_view piece)
{
    std::int64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

const TimeZoneID& PortfolioDay::utc()
{
    static const TimeZoneID zone = TimeZoneID::utc();
    return zone;
}

PortfolioDay PortfolioDay::containing(Date instant)
{
    // Flooring, not truncating, keeps instants before 1970 in their own day: one second before the
    // epoch gives −1, not 0.
    return PortfolioDay{std::chrono::floor<std::chrono::days>(instant.time_since_epoch()).count()};
}

PortfolioDay PortfolioDay::of(const CivilDay& day) { return containing(day.referenceNoon()); }

std::optional<PortfolioDay> PortfolioDay::fromISO(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        const size_t dash = text.find('-', start);
        pieces.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // The length check also keeps digits() far from overflow, as it sees four characters at most;
    // a trailing dash adds an empty fourth piece and is refused.
    if (pieces.size() != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 || pieces[2].size() != 2)
        return std::nullopt;
    const auto year = digits(pieces[0]);
    const auto month = digits(pieces[1]);
    const auto day = digits(pieces[2]);
    if (!year || !month || !day) return std::nullopt;
    const auto civil = CivilDay::fromGregorian(*year, *month, *day);
    if (!civil) return std::nullopt;
    return of(*civil);
}

PortfolioDay PortfolioDay::monthAgo() const
{
    // Day 1 becomes second 129,600, noon on 1970-01-02 UTC.
    const Date noon = Date(std::chrono::seconds(number * secondsPerDay + secondsPerDay / 2));
    return of(CivilDay::from(noon, utc()).addingMonths(-1));
}

} // namespace tirak
