#pragma once

// The rules of the price polling, apart from any timer or thread so they can
// be checked against any clock: when a poll is due, how long to sleep, which
// result is worth showing, when moves may be handed out again.

#include "TirakApp/prices/StatusPriceChange.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <chrono>
#include <optional>
#include <vector>

namespace tirak::PricePolling {

inline constexpr std::chrono::seconds interval{300};
inline constexpr std::chrono::seconds shortestSleep{1};
inline constexpr std::chrono::seconds moveSpacing{299};
inline constexpr std::chrono::seconds catalogueDelay{60};

// Due without a last check, or when its age is outside [0, 300) s (a check in
// the future means the clock was set back).
bool isDue(std::optional<Date> lastCheck, Date now);

// The sleep after a turn of the loop: up to 300 s after the last check, at
// least 1 s; 300 s when the last check lies in the future or is unknown.
std::chrono::microseconds sleepAfterTurn(std::optional<Date> lastCheck, Date now);

// The start-up wait of a rate cache written by an older catalogue: up to
// 60 s after its check, never negative and never longer than 60 s (a check
// time in the future waits 60 s, not more). Zero when no wait is needed.
std::chrono::microseconds catalogueWait(const FiatSnapshot& fiat, Date now);

// At start-up: the earliest of the three check times when all are known.
std::optional<Date> startingLastCheck(const MarketSnapshot& crypto, const FiatSnapshot& fiat);

// After a pass: the earliest check time that the pass did not renew (earlier
// than its start) and that is still fresh (aged [0, 300) s now); now when none.
Date lastCheckAfterPass(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date passStart, Date now);

// Moves may be handed out unless the last hand-out was [0, 299) s ago.
bool movesAllowed(std::optional<Date> lastHandOut, Date now);

// Largest absolute move first; equal sizes keep their order.
void sortBySize(std::vector<StatusPriceChange>& moves);

// A result replaces what is shown only when it is strictly newer.
bool isNewer(const MarketSnapshot& candidate, const MarketSnapshot& shown);
bool isNewer(const FiatSnapshot& candidate, const FiatSnapshot& shown);

} // namespace tirak::PricePolling
