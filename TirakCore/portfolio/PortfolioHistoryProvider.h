#pragma once

// What the portfolio model asks of its history keeper, so that the model can
// be driven by a stand-in. Each answer carries the keeper's revision: a later
// change has a higher number, so a caller holding answers that arrive out of
// order keeps the newest.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/portfolio/PortfolioHistory.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/storage/SetAsideFiles.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <unordered_set>

namespace tirak {

struct VersionedHistory {
    PortfolioHistory history;
    std::uint64_t revision = 0;

    bool operator==(const VersionedHistory&) const = default;
};

using InstrumentSet = std::unordered_set<MarketInstrument>;

class PortfolioHistoryProvider {
public:
    virtual ~PortfolioHistoryProvider() = default;

    // The history in memory, loaded on first use. Never fails.
    virtual VersionedHistory cached() = 0;
    // Downloads what the held instruments' history lacks and returns the
    // history afterwards; blocks until then. Stopping starts no further download.
    virtual VersionedHistory refresh(const InstrumentSet& held, Date at, std::stop_token stop = {}) = 0;
    // Files the day's prices of a rate snapshot and returns the history.
    virtual VersionedHistory record(const FiatSnapshot& fiat, Date at) = 0;
    // The last history file set aside that is to be told; from memory.
    virtual std::optional<SetAsideFile> unreadableCache() { return std::nullopt; }
};

} // namespace tirak
