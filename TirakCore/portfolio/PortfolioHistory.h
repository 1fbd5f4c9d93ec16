#pragma once

// The portfolio's memory of past prices, one per instrument and day, kept in
// "portfolio-market-history.json": daily series downloaded from the rate
// site's yearly archives, exchange candles and the world-gold history; when
// each download source was last merged; and the prices the programs saw
// themselves in their rate snapshot. `rates(day)` turns it into the valuation
// table of one past day.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/portfolio/PortfolioDay.h"
#include "TirakCore/portfolio/PortfolioRates.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct PortfolioHistory {
    // A price seen in the rate snapshot, dated by the quote's own time.
    struct Observation {
        Decimal value;
        Date date;

        bool operator==(const Observation&) const = default;
    };

    // Prices keyed by day number (days since 1970-01-01).
    using DailySeries = std::map<std::int64_t, Decimal>;
    using DailyObservations = std::map<std::int64_t, Observation>;

    // By series key: an archive code ("USD", "BTC", "GOLD18K", "XAU" …), a
    // candle key ("wallex-SOL", "nobitex-DAI") or "xaus".
    std::map<std::string, DailySeries> series;
    // By source key ("nerkhara-catalog-4-1404", "wallex-SOL", "nobitex-DAI", "xaus").
    std::map<std::string, Date> checked;
    // By "USD" or a listed id as the rate snapshot keys it; none until the first one.
    std::optional<std::map<std::string, DailyObservations>> observations{};

    // Observations are kept for today and the 45 days before.
    static constexpr std::int64_t keptDays = 45;
    // A quote dated further ahead of the moment of recording is not believed.
    static constexpr std::chrono::seconds futureTolerance{30};
    // A commodity bulletin's publication time stands for its price this long.
    static constexpr std::chrono::seconds bulletinLifetime{1200};

    static const PortfolioHistory& empty();

    // Files the day's prices of the snapshot: the US dollar and the listed
    // quotes, each under its local day. True only when `observations` changed.
    bool record(const FiatSnapshot& fiat, Date at);

    // The valuation table of a past day from this history alone (nothing stale).
    PortfolioRates rates(PortfolioDay day) const;

    // The file form: series values as exact numbers, days as integer text,
    // dates as seconds since 2001; "observations" left out when absent.
    Json toJson() const;
    std::string encode() const;
    // None when "series" or "checked" is missing, a day key is not an integer,
    // or a value or an observation is not whole.
    static std::optional<PortfolioHistory> fromJson(const Json& object);
    static std::optional<PortfolioHistory> decode(std::string_view bytes);

    bool operator==(const PortfolioHistory&) const = default;
};

} // namespace tirak
