#pragma once

// Decoders of the two files of the public Tehran exchange data archive:
// "latest.csv", the board of last trades, and "indices.json", the latest
// index values. Both are pure and total: a bad file gives an empty result,
// a bad row or entry is skipped.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"

#include <string_view>

namespace tirak::IranListedMarkets {

// "latest.csv": last-trade price in rial (stored in toman), its time and its
// percent change, for every catalogue code found in the file.
ListedQuotes decodeBoardArchive(std::string_view data, Date now);

// "indices.json": index points at the index's own time, else at its board's
// publication time (then flagged as a publication time).
ListedQuotes decodeIndexArchive(std::string_view data, Date now);

} // namespace tirak::IranListedMarkets
