#pragma once

// One observed price of a listed instrument, as stored in the rate cache.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"

#include <iosfwd>
#include <optional>

namespace tirak {

struct ListedQuote {
    Decimal value;                        // in the instrument's unit; rial prices already in toman
    Date asOf;                            // the time the price refers to
    std::optional<Decimal> changePercent{}; // 1.5 means +1.5 %
    bool publicationTime = false;         // asOf is when the source published its bulletin
    bool sourceDelayed = false;           // the source gives the price as delayed: always stale
    bool dateOnly = false;                // only the day of asOf is meaningful

    // Delayed, or dated more than 30 s ahead of or 1200 s behind `at`.
    bool isStale(Date at) const;

    // An object keyed by the field names; "changePercent" only when present.
    Json toJson() const;
    // None when a required key is missing or a value has the wrong type.
    static std::optional<ListedQuote> fromJson(const Json& object);

    bool operator==(const ListedQuote&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListedQuote& quote);

} // namespace tirak
