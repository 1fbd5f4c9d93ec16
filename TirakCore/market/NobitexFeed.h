#pragma once

// The Nobitex exchange: paths, symbols and the pure decoding of its answers.
// Asks of tether are in rial; every other coin is read from its USDT book.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/OrderBook.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirak::NobitexFeed {

// "USDTIRT" for tether, "BTCUSDT" for bitcoin.
std::string bookSymbol(CryptoAsset asset);
// "usdt-rls" for tether, "btc-usdt" for bitcoin.
std::string statusSymbol(CryptoAsset asset);

std::string allBooksPath();                               // every book at once
std::string bookPath(CryptoAsset asset);                  // one coin's book
std::string statusPath(std::span<const CryptoAsset> coins); // "/market/stats?srcCurrency=usdt,btc"

// Which markets are closed, by status symbol.
struct MarketStatus {
    std::map<std::string, bool, std::less<>> isClosed;

    // Listed and not closed.
    bool isOpen(CryptoAsset asset) const;
    bool operator==(const MarketStatus&) const = default;
};

// None unless "stats" is an object whose every market entry ("btc-usdt") has
// a Boolean "isClosed"; members that name no market are skipped.
std::optional<MarketStatus> decodeStatus(std::string_view bytes);

// The books of the given coins found in the all-books answer; a book that is
// missing or malformed leaves only its coin out. None when the answer is not a JSON object.
using Books = std::vector<std::pair<CryptoAsset, OrderBook>>;
std::optional<Books> decodeBooks(std::string_view bytes, std::span<const CryptoAsset> coins = CryptoAsset::catalog());

// The quote of one book: tether's rial ask in toman, dated by the book's own
// time when it has one, else by `checked`.
std::optional<MarketQuote> quote(CryptoAsset asset, const OrderBook& book, Date checked);

// The quotes of the books whose markets the status lists as open, in book order.
std::vector<MarketQuote> quotes(const MarketStatus& status, const Books& books, Date checked);

} // namespace tirak::NobitexFeed
