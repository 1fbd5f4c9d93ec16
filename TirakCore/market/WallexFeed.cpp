/*
 * Turns Wallex answers into quotes in two steps: decoding checks the shape of the JSON and keeps
 * the success flag, then quoting applies the price rules. The markets answer gives a quote from
 * each coin's stated ask, the depth answer one from its lowest usable level. Markets decode
 * leniently, so a bad entry costs one coin, while one bad level fails a whole book. An answer with
 * a success flag of false still decodes, and the quoting functions are what turn it into no quote.
 * Nothing is kept between calls, and the caller supplies the check time.
 */
#include "TirakCore/market/WallexFeed.h"

#include "TirakCore/market/OrderBook.h"

namespace tirak::WallexFeed {

namespace {

// A missing or null askPrice still gives a market, only without an ask; an askPrice that is there
// but is not a text refuses the entry.
std::optional<Market> marketFromJson(const Json& object)
{
    auto quote = stringValue(member(object, "quoteAsset"));
    const Json* stats = member(object, "stats");
    if (!quote || !stats || !stats->is_object())
        return std::nullopt;
    Market market{std::move(*quote), std::nullopt};
    if (const Json* ask = member(*stats, "askPrice"); ask && !ask->is_null()) {
        market.askPrice = stringValue(*ask);
        if (!market.askPrice)
            return std::nullopt;
    }
    return market;
}

// The key serves only the message for a missing field. An unreadable price and an unreadable
// quantity give the same message.
std::variant<Decimal, DecodingError> amount(const Json* value, std::string_view key)
{
    if (!value)
        return DecodingError{"Missing order-book field \"" + std::string(key) + "\""};
    if (isNumber(*value)) {
        if (auto number = decimalValue(*value))
            return *number;
    } else if (const auto text = stringValue(*value)) {
        if (auto number = Decimal::parse(*text))
            return *number;
    }
    return DecodingError{"Invalid order-book amount"};
}

} // namespace

std::string symbol(CryptoAsset asset)
{
    return std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "TMN" : "USDT");
}

std::string_view quoteAsset(CryptoAsset asset)
{
    return asset == CryptoAsset::usdt ? "TMN" : "USDT";
}

std::string marketsPath()
{
    return "/v1/markets";
}

std::string depthPath(CryptoAsset asset)
{
    return "/v1/depth?symbol=" + symbol(asset);
}

std::optional<Markets> decodeMarkets(std::string_view bytes, std::span<const CryptoAsset> coins)
{
    const auto json = parseJson(bytes);
    if (!json)
        return std::nullopt;
    const auto success = boolValue(member(*json, "success"));
    const Json* result = member(*json, "result");
    const Json* symbols = result ? member(*result, "symbols") : nullptr;
    if (!success || !symbols || !symbols->is_object())
        return std::nullopt;
    Markets markets;
    markets.success = *success;
    for (const CryptoAsset asset : coins) {
        // Looking up by coin leaves the other symbols in the answer unread, so a malformed entry
        // among them does no harm.
        const Json* entry = member(*symbols, symbol(asset));
        if (!entry)
            continue;
        if (auto market = marketFromJson(*entry))
            markets.symbols.emplace_back(asset, std::move(*market));
    }
    return markets;
}

std::vector<MarketQuote> quotes(const Markets& markets, Date checked)
{
    std::vector<MarketQuote> found;
    if (!markets.success)
        return found;
    for (const auto& [asset, market] : markets.symbols) {
        // The symbol alone does not prove the currency: an ETHUSDT entry quoted in TMN would pass
        // a toman amount off as tether.
        if (market.quoteAsset != quoteAsset(asset) || !market.askPrice)
            continue;
        // The text is parsed here and not while decoding, so an ask that is no number costs the
        // coin its quote but not its place in the markets.
        const auto ask = detail::decimalText(*market.askPrice);
        if (!ask || !detail::isSaneExchangePrice(*ask))
            continue;
        found.push_back(MarketQuote{asset, MarketExchange::wallex, *ask, checked, false});
    }
    return found;
}

std::optional<Decimal> Book::minimumAsk() const
{
    std::optional<Decimal> lowest;
    // Every level is looked at, as no order is assumed. A level at 101.4 with quantity 0 offers
    // nothing, so one at 101.5 with quantity 1 wins.
    for (const auto& level : ask) {
        if (!detail::isSaneExchangePrice(level.price) || level.quantity <= Decimal(0))
            continue;
        if (!lowest || level.price < *lowest)
            lowest = level.price;
    }
    return lowest;
}

std::variant<Book, DecodingError> decodeBook(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json)
        return DecodingError{"The answer is not JSON"};
    const Json* result = member(*json, "result");
    const Json* levels = result ? member(*result, "ask") : nullptr;
    // Checked before the success flag, so an answer lacking both is reported as missing
    // "result.ask".
    if (!levels || !levels->is_array())
        return DecodingError{"Missing order-book field \"result.ask\""};
    const auto success = boolValue(member(*json, "success"));
    if (!success)
        return DecodingError{"Missing order-book field \"success\""};
    Book book;
    book.success = *success;
    for (const auto& level : *levels) {
        if (!level.is_object())
            return DecodingError{"Invalid order-book level"};
        auto price = amount(member(level, "price"), "price");
        if (auto* error = std::get_if<DecodingError>(&price))
            return *error;
        auto quantity = amount(member(level, "quantity"), "quantity");
        if (auto* error = std::get_if<DecodingError>(&quantity))
            return *error;
        // Levels with a zero price or quantity are kept here; minimumAsk passes over them.
        book.ask.push_back(BookLevel{std::get<Decimal>(price), std::get<Decimal>(quantity)});
    }
    return book;
}

std::optional<MarketQuote> bookQuote(CryptoAsset asset, const Book& book, Date checked)
{
    if (!book.success)
        return std::nullopt;
    const auto ask = book.minimumAsk();
    if (!ask)
        return std::nullopt;
    return MarketQuote{asset, MarketExchange::wallex, *ask, checked, false};
}

} // namespace tirak::WallexFeed
