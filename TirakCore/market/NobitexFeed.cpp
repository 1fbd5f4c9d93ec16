/*
 * Builds the request paths and symbols for Nobitex and turns its raw answers into quotes, without
 * sending anything itself. Two answers meet in quotes(): decodeStatus says which markets are
 * closed, decodeBooks holds the order books, and a book yields a quote only when its market is
 * listed as open. The two answers name the same market differently, so bookSymbol serves the books
 * and statusSymbol the status; both must change together if a coin's quote currency does.
 */
#include "TirakCore/market/NobitexFeed.h"

#include <algorithm>
#include <cctype>

namespace tirak::NobitexFeed {

namespace {

std::string lowerTicker(CryptoAsset asset)
{
    std::string ticker(asset.rawValue());
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(ticker.begin(), ticker.end(), ticker.begin(), [](unsigned char c) { return std::tolower(c); });
    return ticker;
}

// A market-status symbol: base and quote tickers joined by "-" ("btc-usdt", "usdt-rls").
bool isMarketSymbol(std::string_view symbol)
{
    // Exactly one dash with text on both sides passes: "btc-usdt" does, while "global", "-usdt",
    // "btc-" and "a-b-c" do not.
    const auto dash = symbol.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == symbol.size())
        return false;
    return symbol.find('-', dash + 1) == std::string_view::npos;
}

} // namespace

std::string bookSymbol(CryptoAsset asset)
{
    return std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "IRT" : "USDT");
}

std::string statusSymbol(CryptoAsset asset)
{
    return lowerTicker(asset) + (asset == CryptoAsset::usdt ? "-rls" : "-usdt");
}

std::string allBooksPath()
{
    return "/v3/orderbook/all";
}

std::string bookPath(CryptoAsset asset)
{
    return "/v3/orderbook/" + bookSymbol(asset);
}

std::string statusPath(std::span<const CryptoAsset> coins)
{
    std::string path = "/market/stats?srcCurrency=";
    for (std::size_t i = 0; i < coins.size(); ++i) {
        if (i > 0)
            path += ',';
        path += lowerTicker(coins[i]);
    }
    return path;
}

bool MarketStatus::isOpen(CryptoAsset asset) const
{
    // A market the status does not list counts as not open, the same as a closed one.
    const auto it = isClosed.find(statusSymbol(asset));
    return it != isClosed.end() && !it->second;
}

std::optional<MarketStatus> decodeStatus(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json)
        return std::nullopt;
    const Json* stats = member(*json, "stats");
    if (!stats || !stats->is_object())
        return std::nullopt;
    MarketStatus status;
    for (const auto& [symbol, market] : stats->items()) {
        // Members that name no market, such as a deprecated "global", are not part of the status.
        if (!isMarketSymbol(symbol))
            continue;
        const auto closed = boolValue(member(market, "isClosed"));
        if (!closed)
            return std::nullopt;
        status.isClosed.emplace(symbol, *closed);
    }
    return status;
}

std::optional<Books> decodeBooks(std::string_view bytes, std::span<const CryptoAsset> coins)
{
    const auto json = parseJson(bytes);
    if (!json || !json->is_object())
        return std::nullopt;
    Books books;
    for (const CryptoAsset asset : coins) {
        const Json* object = member(*json, bookSymbol(asset));
        if (!object)
            continue;
        if (auto book = OrderBook::fromJson(*object))
            books.emplace_back(asset, std::move(*book));
    }
    return books;
}

std::optional<MarketQuote> quote(CryptoAsset asset, const OrderBook& book, Date checked)
{
    auto ask = book.minimumAsk();
    if (!ask)
        return std::nullopt;
    // Ten rials make one toman, so a tether ask of 1000000 becomes 100000. Other coins keep their
    // USDT price.
    if (asset == CryptoAsset::usdt)
        *ask /= Decimal(10); // rial to toman
    // Dated by the time of the check at first; the book's own time replaces it below, and the last
    // field tells the two cases apart.
    MarketQuote result{asset, MarketExchange::nobitex, *ask, checked, false};
    if (book.lastUpdate) {
        // Clamped to what a Date holds; a time that far off is never fresh anyway.
        constexpr std::int64_t limit = 9'000'000'000'000'000;
        result.asOf = Date(std::chrono::milliseconds(std::clamp(*book.lastUpdate, -limit, limit)));
        result.hasExchangeTime = true;
    }
    return result;
}

std::vector<MarketQuote> quotes(const MarketStatus& status, const Books& books, Date checked)
{
    std::vector<MarketQuote> found;
    for (const auto& [asset, book] : books) {
        if (!status.isOpen(asset))
            continue;
        // A book without a usable ask drops only its own coin.
        if (auto one = quote(asset, book, checked))
            found.push_back(std::move(*one));
    }
    return found;
}

} // namespace tirak::NobitexFeed
