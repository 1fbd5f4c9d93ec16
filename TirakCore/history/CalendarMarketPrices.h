#pragma once

// What each instrument of a list cost on one Solar Hijri calendar day: from
// the rate site's yearly archive, else from the site's daily history file of
// the instrument, and for the world gold ounce also from today's live price
// (the shared rate cache, then the gold spot service) and the world-gold
// history. Nothing is kept between lookups; every failure is an absence.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/portfolio/MarketYearArchive.h"
#include "TirakCore/rates/MetalRate.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tirak {

class CalendarMarketPrices {
public:
    CalendarMarketPrices() = delete;

    struct Value {
        enum class Method {
            average,     // a daily average: the yearly archive or a history file
            close,       // a daily close: the world-gold history
            observation, // seen live that same day: the rate cache or the spot service
        };

        struct Parts {
            std::string number;
            std::string unit; // empty for dollars, whose number carries "$"

            bool operator==(const Parts&) const = default;
        };

        Decimal amount;
        std::string unit; // "IRT" (toman), "USD" or "USDT"; "toman" is read as toman too
        Method method = Method::average;

        // The amount as shown, Latin digits and "," grouping in both languages.
        // Toman amounts move to millions and billions; the band is chosen after
        // rounding, so 999,999,999 reads as 1 billion, never as 1,000 million.
        Parts parts(bool persian) const;

        bool operator==(const Value&) const = default;
    };

    using Prices = std::unordered_map<MarketInstrument, Value>;

    // Base addresses; a source without one is unavailable and asked nothing.
    struct Hosts {
        std::optional<std::string> rateSite;    // "data/days-<year>.json" and "api/v1/history/<id>.json"
        std::optional<std::string> goldSpot;    // "price/XAU"
        std::optional<std::string> goldHistory; // "api/v1/history"

        // "nerkhAraSite", "goldSpot" and "goldHistory" of the configuration.
        static Hosts fromConfiguration();
    };

    struct Options {
        std::shared_ptr<HttpClient> session;                // none: the shared client
        std::shared_ptr<Clock> clock = Clock::system();
        std::optional<Hosts> hosts;                         // none: from the configuration
        std::optional<std::filesystem::path> rateCache;     // none: "fiat-rates.json" in the shared folder
        std::chrono::milliseconds timeout{8'000};           // each download, one attempt
        std::size_t maxBodySize = 4 * 1024 * 1024;
        std::size_t concurrency = 4;                        // history files at once
    };

    // The prices of `items` on `day`. A day after today in Tehran, or a list
    // without an instrument the site keeps a history of, gives nothing without
    // a request. Blocks until done; stopping starts no further instrument.
    static Prices fetch(const CivilDay& day, const std::vector<MarketInstrument>& items);
    static Prices fetch(const CivilDay& day, const std::vector<MarketInstrument>& items, const Options& options,
                        std::stop_token stop = {});

    // The site's history id and unit of an instrument: "usd"/"IRT", "usdt"/"IRT",
    // "btc"/"USDT", "gold-18k"/"IRT", "xau"/"USD" …; none for indices, shares and funds.
    struct HistoryID {
        std::string id;
        std::string unit;

        bool operator==(const HistoryID&) const = default;
    };
    static std::optional<HistoryID> history(const MarketInstrument& item);

    // The archive's prices of the day for the requested instruments; empty
    // when its year is not the day's Solar Hijri year.
    static Prices archive(const MarketYearArchive& archive, const CivilDay& day,
                          const std::vector<MarketInstrument>& items);

    // A unit equals the expected one, or is the expected one's label on the site
    // ("toman" for "IRT", "US dollar" for "USD", "Tether (USDT)" for "USDT").
    static bool matchesUnit(std::string_view actual, std::string_view expected);

    // A live world-ounce price that may stand for `day`: spot-fed, fresh at
    // `now`, quoted on that day in Tehran, above 0.
    static std::optional<Value> sameDayOunce(const std::optional<MetalRate>& rate, const CivilDay& day, Date now);
};

std::ostream& operator<<(std::ostream& out, const CalendarMarketPrices::Value& value);

} // namespace tirak
