#pragma once

// The crypto snapshot kept in "markets.json": one row per coin, the fresh
// quotes behind them (the reference for the next build's changes) and a
// record of one ask per coin and minute for the hourly moves.

#include "TirakCore/market/HourlyPriceMove.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/MarketRow.h"

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

// One recorded ask of a coin at a build.
struct AskObservation {
    Date at; // the build time
    CryptoAsset asset = CryptoAsset::btc;
    Decimal ask;

    Json toJson() const;
    static std::optional<AskObservation> fromJson(const Json& object);

    bool operator==(const AskObservation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AskObservation& observation);

struct MarketSnapshot {
    std::optional<Date> updatedAt{};  // none only in the empty snapshot
    std::vector<MarketRow> rows;      // at most one per coin, in CryptoAsset order
    std::vector<MarketQuote> quotes;  // the fresh quotes of the build, in arrival order
    std::optional<std::vector<AskObservation>> observations{};
    // Set once a build produced a fresh averaged USDT row; older files lack it.
    std::optional<bool> averagedTether{};

    static constexpr std::chrono::seconds checkInterval{300};
    static constexpr std::chrono::seconds maximumAge{360};
    // How long an observation is kept: an hour and a margin for the nearest match.
    static constexpr std::chrono::seconds observationWindow{3900};
    // A previous quote further back than a day says nothing about the change.
    static constexpr std::chrono::seconds changeWindow{86400};
    // The farthest an observation may be from an hour before to stand for it.
    static constexpr std::chrono::seconds hourlyMatchTolerance{165};

    // No rows, no time: every holder's starting value.
    static const MarketSnapshot& empty();
    // Eight fresh Wallex rows with changes, for previews and widget galleries.
    static MarketSnapshot preview(Date now);

    std::optional<MarketRow> row(CryptoAsset asset) const;

    // The next snapshot from a batch of quotes and the one before.
    static MarketSnapshot build(const std::vector<MarketQuote>& quotes, const MarketSnapshot& previous, Date now);

    // Moves of more than 1 % against the ask about an hour before, largest first.
    std::vector<HourlyPriceMove> hourlyAlerts(Date now) const;

    // The file form: compact JSON, dates as seconds since 2001, absent optionals left out.
    Json toJson() const;
    std::string encode() const;
    // None for anything that is not a whole snapshot.
    static std::optional<MarketSnapshot> fromJson(const Json& object);
    static std::optional<MarketSnapshot> decode(std::string_view bytes);

    bool operator==(const MarketSnapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MarketSnapshot& snapshot);

} // namespace tirak
