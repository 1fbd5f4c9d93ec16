#pragma once

// The four public sources of the world feed: a CNBC quote board, the Runama
// market feed, the Nasdaq quote service for two symbols and the silver spot
// price. Each has its request and a pure, total reader of its JSON answer;
// a quote counts only with a value above 0 and a time at most 30 s ahead.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Configuration.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirak::WorldListedMarkets {

// The CNBC symbol of each world index and its instrument id (".GDAXI" → "DAX").
const std::vector<std::pair<std::string, std::string>>& indexFeeds();

// The ids of the 12 world shares: every source accepts a share only from this set.
const std::set<std::string, std::less<>>& stockIDs();

// The Nasdaq quotes asked for: symbol and asset class.
const std::vector<std::pair<std::string, std::string>>& nasdaqSymbols();

// Requests, from the hosts "cnbc", "runama", "nasdaq" and "goldSpot" of the
// configuration; none when the host is not configured.
std::optional<std::string> cnbcURL(const Configuration& configuration);
std::optional<std::string> runamaURL(const Configuration& configuration);
std::optional<std::string> nasdaqURL(const Configuration& configuration, std::string_view symbol,
                                     std::string_view assetClass);
std::optional<std::string> silverSpotURL(const Configuration& configuration);

// Readers; `now` is the moment the answer arrived.
ListedQuotes parseBoard(std::string_view bytes, Date now);
ListedQuotes parseSecondaryBoard(std::string_view bytes, Date now);
std::optional<ListedQuote> parseNasdaq(std::string_view bytes, std::string_view expected, Date now);
std::optional<ListedQuote> parseSilverSpot(std::string_view bytes, Date now);

} // namespace tirak::WorldListedMarkets
