#pragma once

// Everything the rate service knows at one moment: currency rows with a short
// price history, metal rows, listed quotes and the rate site's commodity
// bulletin. Its file form is "fiat-rates.json". A snapshot never changes;
// the update operations return a new one.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/market/ListedQuote.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatObservation.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/GlobalCurrencyRates.h"
#include "TirakCore/rates/HourlyFiatMove.h"
#include "TirakCore/rates/MetalRate.h"
#include "TirakCore/rates/MetalSnapshot.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct FiatSnapshot {
    std::optional<Date> checkedAt{}; // the board part's last check
    std::vector<FiatRate> rows;      // at most one per currency, in catalogue order
    std::vector<FiatObservation> history; // the last 5400 s of chosen prices, in the order added
    std::optional<MetalSnapshot> storedMetals{};   // none in files older than the metal rows
    std::optional<ListedQuotes> storedListed{};    // by listed instrument id
    std::optional<ListedQuotes> commodityBulletin{}; // the rate site's silver and Brent quotes
    std::optional<Date> listedCheckedAt{};         // the listings part's last check
    std::optional<std::int64_t> checkedCurrencyCount{};

    static constexpr std::chrono::seconds maximumAge{360};
    // Update rules.
    static constexpr std::chrono::seconds historyWindow{5400};
    static constexpr std::chrono::seconds futureTolerance{30};
    static constexpr std::chrono::seconds changeWindow{86400};
    static constexpr std::chrono::seconds hourlyLookBack{3600};
    static constexpr std::chrono::seconds hourlyMatchWindow{165};
    static constexpr std::int64_t catalogueSize = 20;

    static const FiatSnapshot& empty();
    // Twenty fresh sample rows with their changes and the sample metals, at `now`.
    static FiatSnapshot preview(Date now);

    MetalSnapshot metals() const;
    std::optional<FiatRate> row(FiatCurrency currency) const;
    // The stored quote, or the bulletin's when that one is fresh and newer while the stored one is not.
    std::optional<ListedQuote> listedQuote(std::string_view id) const;
    ListedQuotes listed() const;

    bool needsMetalsUpgrade() const;
    // Checked, but lacking listings, metals or the full currency count: refreshed after 60 s, not 300 s.
    bool needsCatalogUpgrade() const;

    // The later of the two check times; none (the distant past) before any check.
    std::optional<Date> revision() const;

    // The board update: picks one row per currency from a fetch, derives
    // missing ones from the dollar, carries the rest, merges metals and the bulletin.
    FiatSnapshot updatingBoard(const std::vector<FiatRate>& rows, const std::vector<MetalRate>& metals,
                               const ListedQuotes& bulletin, const std::optional<Decimal>& referenceDollar,
                               const std::optional<GlobalCurrencyRates>& global, Date at) const;
    FiatSnapshot updatingListings(const ListedQuotes& quotes, Date at) const;
    // Merges a spot world-ounce price (or none) over `previous`, leaving the other metals as they are.
    FiatSnapshot withSpotQuote(const std::optional<MetalRate>& quote, const std::optional<MetalRate>& previous,
                               Date at) const;
    // Currencies that moved more than 1 % against their price about an hour before, largest first.
    std::vector<HourlyFiatMove> hourlyAlerts(Date at) const;

    // The file form: compact JSON, dates as seconds since 2001, absent optionals left out.
    Json toJson() const;
    std::string encode() const;
    // None for anything that is not a whole snapshot.
    static std::optional<FiatSnapshot> fromJson(const Json& object);
    static std::optional<FiatSnapshot> decode(std::string_view bytes);

    bool operator==(const FiatSnapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FiatSnapshot& snapshot);

} // namespace tirak
