/*
 * Builds Tabdeal's request paths and turns its answers into quotes. The functions follow on from
 * each other: exchangeInfoPath asks about a set of coins, decodeMarkets reads the answer,
 * tradableCoins picks the coins open for spot trading, and depthPath and quote then handle one
 * book per coin. symbol() names the market both in the requests and when matching the answer, so
 * the two agree.
 */
#include "TirakCore/market/TabdealFeed.h"

#include <algorithm>
#include <cctype>

namespace tirak::TabdealFeed {

namespace {

// A query value as a URL's standard query encoding carries it: unreserved
// characters and the harmless sub-delimiters stay, the rest is percent-encoded.
std::string queryValue(std::string_view text)
{
    constexpr std::string_view kept = "-._~!$'()*,:@/?";
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // As unsigned char, c is valid for std::isalnum and c >> 4 stays within 0 to 15. The text
    // ["BTCUSDT"] becomes %5B%22BTCUSDT%22%5D.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

} // namespace

std::string symbol(CryptoAsset asset)
{
    return std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "IRT" : "USDT");
}

std::string exchangeInfoPath(std::span<const CryptoAsset> coins)
{
    Json symbols = Json::array();
    for (const CryptoAsset asset : coins)
        symbols.push_back(symbol(asset));
    return "/r/api/v1/exchangeInfo?symbols=" + queryValue(dumpJson(symbols));
}

std::string depthPath(CryptoAsset asset)
{
    return "/r/api/v1/depth?symbol=" + symbol(asset) + "&limit=1";
}

std::optional<std::vector<Market>> decodeMarkets(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<Market> markets;
    markets.reserve(json->size());
    for (const auto& element : *json) {
        auto name = stringValue(member(element, "symbol"));
        auto status = stringValue(member(element, "status"));
        const auto spot = boolValue(member(element, "isSpotTradingAllowed"));
        // One incomplete element rejects the whole list.
        if (!name || !status || !spot)
            return std::nullopt;
        markets.push_back(Market{std::move(*name), std::move(*status), *spot});
    }
    return markets;
}

std::vector<CryptoAsset> tradableCoins(const std::vector<Market>& markets, std::span<const CryptoAsset> coins)
{
    std::vector<CryptoAsset> tradable;
    // The result keeps the order of `coins`; a coin whose market is not listed is left out.
    for (const CryptoAsset asset : coins) {
        const std::string wanted = symbol(asset);
        const bool open = std::any_of(markets.begin(), markets.end(), [&](const Market& market) {
            return market.symbol == wanted && market.status == "TRADING" && market.isSpotTradingAllowed;
        });
        if (open)
            tradable.push_back(asset);
    }
    return tradable;
}

std::optional<MarketQuote> quote(CryptoAsset asset, const OrderBook& book, Date checked)
{
    const auto ask = book.minimumAsk();
    if (!ask)
        return std::nullopt;
    // The ask is used as it stands, tether's included, unlike in NobitexFeed::quote. The quote is
    // always dated by the check, never by the book.
    return MarketQuote{asset, MarketExchange::tabdeal, *ask, checked, false};
}

} // namespace tirak::TabdealFeed
