#pragma once

// The NerkhAra rate site's "rates.json": toman prices of currencies, of the
// US dollar with its per-venue prices, and of 18-carat gold and the coins.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/MetalRate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct NerkhAraFeed {
    struct SourceQuote {
        std::optional<std::string> source; // the venue
        std::optional<Decimal> price;

        bool operator==(const SourceQuote&) const = default;
    };

    struct Quote {
        Decimal price;
        std::optional<Decimal> change_pct{};
        std::optional<std::string> timestamp_utc{};
        std::optional<bool> stale{};
        std::optional<std::string> code{};   // ISO code of a currency row
        std::optional<std::string> symbol{}; // the site's symbol of a gold row
        std::optional<std::string> vs{};     // quote currency; "IRT" is the toman
        std::optional<std::vector<SourceQuote>> sources{};

        bool operator==(const Quote&) const = default;
    };

    // An element whose quote does not decode is kept without one, so one bad
    // row never loses the document.
    struct Record {
        std::optional<Quote> quote;

        bool operator==(const Record&) const = default;
    };

    std::string generated_utc;
    bool stale = false; // the whole document is delayed
    std::optional<Record> usd;
    std::vector<Record> fiat;
    std::vector<Record> gold;

    static constexpr std::string_view path = "rates.json";

    // None only when "generated_utc", "stale", "fiat" or "gold" is missing or of the wrong type.
    static std::optional<NerkhAraFeed> fromJson(const Json& object);
    static std::optional<NerkhAraFeed> decode(std::string_view bytes);

    // The currency rows in document order, then the dollar rows.
    std::vector<FiatRate> rows() const;
    // The gold rows in document order.
    std::vector<MetalRate> metals() const;
    // The dollar the site quotes its currencies against; none while anything is delayed.
    std::optional<Decimal> dollarReference() const;

    bool operator==(const NerkhAraFeed&) const = default;
};

// A time text of the site, read as UTC: "Z" is appended when it does not end in one.
std::optional<Date> nerkhAraTime(std::string_view text);

} // namespace tirak
