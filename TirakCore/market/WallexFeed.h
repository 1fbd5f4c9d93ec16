#pragma once

// The Wallex exchange: paths, symbols and the pure decoding of its answers.
// Tether is quoted in toman ("USDTTMN"), every other coin in tether.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketQuote.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tirak::WallexFeed {

// "USDTTMN" for tether, "BTCUSDT" for bitcoin.
std::string symbol(CryptoAsset asset);
// "TMN" for tether, "USDT" otherwise: the quote asset a market must have.
std::string_view quoteAsset(CryptoAsset asset);

std::string marketsPath();                // market statistics of every symbol
std::string depthPath(CryptoAsset asset); // one coin's order book

struct Market {
    std::string quoteAsset;
    std::optional<std::string> askPrice{};

    bool operator==(const Market&) const = default;
};

struct Markets {
    bool success = false;
    std::vector<std::pair<CryptoAsset, Market>> symbols; // the given coins found, in their order

    bool operator==(const Markets&) const = default;
};

// None unless "success" is a Boolean and "result"."symbols" an object; a
// coin's entry that is missing or malformed leaves only that coin out.
std::optional<Markets> decodeMarkets(std::string_view bytes, std::span<const CryptoAsset> coins = CryptoAsset::catalog());

// One quote per coin whose market has the expected quote asset and an ask
// above 0; none at all when the answer says it did not succeed.
std::vector<MarketQuote> quotes(const Markets& markets, Date checked);

struct BookLevel {
    Decimal price;
    Decimal quantity;

    bool operator==(const BookLevel&) const = default;
};

struct Book {
    std::vector<BookLevel> ask;
    bool success = false;

    // The lowest price among levels whose price and quantity are both above 0.
    std::optional<Decimal> minimumAsk() const;
    bool operator==(const Book&) const = default;
};

struct DecodingError {
    std::string message;
    bool operator==(const DecodingError&) const = default;
};

// Amounts may be JSON numbers or texts holding a decimal number; anything
// else fails the whole book with "Invalid order-book amount".
std::variant<Book, DecodingError> decodeBook(std::string_view bytes);

// The quote of a depth answer: none when it failed or has no positive level.
std::optional<MarketQuote> bookQuote(CryptoAsset asset, const Book& book, Date checked);

} // namespace tirak::WallexFeed
