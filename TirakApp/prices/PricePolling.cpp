/*
 * Pure functions over check times, with no state of their own: PriceModel passes in the clock's
 * time and keeps the results. Ages below zero are handled apart throughout, since the clock can be
 * set back.
 */
#include "TirakApp/prices/PricePolling.h"

#include <algorithm>

namespace tirak::PricePolling {

namespace {

using Micros = std::chrono::microseconds;

// None is older than any date.
bool later(const std::optional<Date>& a, const std::optional<Date>& b)
{
    // Two unknown times are not later either, so an empty result never replaces an empty one.
    if (!a) return false;
    if (!b) return true;
    return *a > *b;
}

} // namespace

bool isDue(std::optional<Date> lastCheck, Date now)
{
    if (!lastCheck) return true;
    const auto age = now - *lastCheck;
    return age < Micros::zero() || age >= interval;
}

std::chrono::microseconds sleepAfterTurn(std::optional<Date> lastCheck, Date now)
{
    if (!lastCheck) return interval;
    const auto age = now - *lastCheck;
    if (age < Micros::zero()) return interval;
    // A check 120 s ago gives 180 s; one 299.5 s ago leaves 0.5 s, raised to 1 s.
    return std::max<Micros>(interval - age, shortestSleep);
}

std::chrono::microseconds catalogueWait(const FiatSnapshot& fiat, Date now)
{
    if (!fiat.needsCatalogUpgrade() || !fiat.checkedAt) return Micros::zero();
    // A check 90 s ago leaves -30 s, clamped to zero.
    const auto left = catalogueDelay - (now - *fiat.checkedAt);
    return std::clamp<Micros>(left, Micros::zero(), catalogueDelay);
}

std::optional<Date> startingLastCheck(const MarketSnapshot& crypto, const FiatSnapshot& fiat)
{
    // One unknown time makes the whole unknown, which isDue treats as due.
    if (!crypto.updatedAt || !fiat.checkedAt || !fiat.listedCheckedAt) return std::nullopt;
    return std::min({*crypto.updatedAt, *fiat.checkedAt, *fiat.listedCheckedAt});
}

Date lastCheckAfterPass(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date passStart, Date now)
{
    std::optional<Date> earliest;
    for (const auto& time : {crypto.updatedAt, fiat.checkedAt, fiat.listedCheckedAt}) {
        if (!time || *time >= passStart) continue;
        const auto age = now - *time;
        // Times of 300 s or more are skipped. If a failed source's 400 s old time were kept, the
        // next sleep would be only 1 s; falling back to now gives 300 s. A failed source checked
        // 100 s ago does count, and brings the next turn in 200 s.
        if (age < Micros::zero() || age >= interval) continue;
        if (!earliest || *time < *earliest) earliest = *time;
    }
    return earliest.value_or(now);
}

bool movesAllowed(std::optional<Date> lastHandOut, Date now)
{
    if (!lastHandOut) return true;
    const auto since = now - *lastHandOut;
    return since < Micros::zero() || since >= moveSpacing;
}

void sortBySize(std::vector<StatusPriceChange>& moves)
{
    // Moves of -3 and 3 count as equal, so coins stay ahead of rates as finishPass collected them.
    std::stable_sort(moves.begin(), moves.end(), [](const StatusPriceChange& a, const StatusPriceChange& b) {
        return a.percent().abs() > b.percent().abs();
    });
}

bool isNewer(const MarketSnapshot& candidate, const MarketSnapshot& shown)
{
    return later(candidate.updatedAt, shown.updatedAt);
}

bool isNewer(const FiatSnapshot& candidate, const FiatSnapshot& shown)
{
    return later(candidate.revision(), shown.revision());
}

} // namespace tirak::PricePolling
