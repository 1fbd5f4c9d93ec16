#pragma once

// What every listed-market feed returns: quotes keyed by instrument id.

#include "TirakCore/market/ListedQuote.h"

#include <map>
#include <string>

namespace tirak {

using ListedQuotes = std::map<std::string, ListedQuote, std::less<>>;

} // namespace tirak
