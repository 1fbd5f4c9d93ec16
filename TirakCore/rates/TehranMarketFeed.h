#pragma once

// The Nerkhsanj live board's "data/live.json": toman prices of 17 currencies,
// of gold and the coins under the board's own keys, dated by a Solar Hijri
// day and a Tehran time of day, and the world gold ounce in US dollars.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/MetalRate.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct TehranMarketFeed {
    // A JSON number gives a value; anything else gives none and never fails the document.
    struct Number {
        std::optional<Decimal> value;

        bool operator==(const Number&) const = default;
    };
    using Numbers = std::map<std::string, Number, std::less<>>;

    struct BoardTime {
        Date date;
        bool hasTime = false; // false: only the day is known

        bool operator==(const BoardTime&) const = default;
    };

    std::string date; // "year/month/day", Solar Hijri
    std::string time; // "hour:minute" in Tehran; empty when the board gave null
    Numbers rates;
    std::optional<Numbers> change{};
    std::optional<Decimal> ounce{}; // US dollars

    static constexpr std::string_view path = "data/live.json";

    // None only when "date", "time", "rates" or "change" is missing (where required) or of the wrong type.
    static std::optional<TehranMarketFeed> fromJson(const Json& object);
    static std::optional<TehranMarketFeed> decode(std::string_view bytes);

    // The board's time; none when the day or the time of day is malformed.
    std::optional<BoardTime> timestamp() const;
    // None without a board time.
    std::vector<FiatRate> rows() const;
    std::vector<MetalRate> metals() const;

    bool operator==(const TehranMarketFeed&) const = default;
};

} // namespace tirak
