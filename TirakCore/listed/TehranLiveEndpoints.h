#pragma once

// The exchange's own live data service, asked for what the archive lacks:
// index values per board (with each index's daily history as a fallback)
// and the last trade of one share or fund. Decoders are pure and total.

#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/listed/TehranFeedClient.h"
#include "TirakCore/platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tirak::IranListedMarkets {

// The instant of an exchange date (yyyymmdd, Gregorian) and time (hhmmss) on
// the Tehran wall clock; none for an impossible date or time, or one more than
// 60 s after `now`.
std::optional<Date> tradeDate(std::int64_t date, std::int64_t time, Date now);

// "ClosingPrice/GetClosingPriceInfo/<code>": the last trade, in toman.
std::optional<ListedQuote> decodeTrade(std::string_view data, Date now);

// "Index/GetIndexB1LastAll/All/<board>": the board's index values; a reading
// without a date takes `marketDate`, the board's market day.
ListedQuotes decodeIndices(std::string_view data, std::optional<std::int64_t> marketDate, Date now);

// "MarketData/GetMarketOverview/<board>": the board's market day, when given.
std::optional<std::int64_t> decodeMarketDate(std::string_view data);

// "Index/GetIndexB2History/<code>": the latest daily close as a date-only quote.
std::optional<ListedQuote> decodeIndexHistory(std::string_view data, Date now);

// The board an index is published on: 2 for the Fara Bourse index, else 1.
int indexBoard(const Listing& listing);

// Index values of one board; each of the board's indices that the board
// request does not give is asked for through its daily history.
ListedQuotes indices(int board, const FeedClient& client);

// The last trade of one share or fund: a one-entry map, or empty.
ListedQuotes closingPrice(const Listing& listing, const FeedClient& client);

} // namespace tirak::IranListedMarkets
