/*
 * Reads an order book and finds its lowest ask. Decoding is strict about shape but not about
 * content: fromJson refuses the whole book when a level is not an array of texts, yet keeps those
 * texts unparsed. minimumAsk reads them as numbers later and passes over unusable levels, so a
 * book can decode and still have no ask.
 */
#include "TirakCore/market/OrderBook.h"

namespace tirak {

namespace detail {

std::optional<Decimal> decimalText(std::string_view text)
{
    if (auto plain = Decimal::parse(text))
        return plain;
    return Decimal::fromJsonNumberText(text);
}

bool isSaneExchangePrice(const Decimal& price)
{
    // The lower bound is included and the upper one is not; zero and negative prices fail the
    // first test.
    static const Decimal smallest = *Decimal::parse("0.000000000000000001");
    static const Decimal beyond = *Decimal::parse("1000000000000000000");
    return price >= smallest && price < beyond;
}

} // namespace detail

std::optional<Decimal> OrderBook::minimumAsk() const
{
    std::optional<Decimal> lowest;
    // Every level is looked at, so the result does not depend on their order: 101 with amount 2,
    // 100 with amount 0 and 102 with amount 1 give 101.
    for (const auto& level : asks) {
        if (level.size() < 2)
            continue;
        const auto price = detail::decimalText(level[0]);
        const auto amount = detail::decimalText(level[1]);
        if (!price || !amount || !detail::isSaneExchangePrice(*price) || *amount <= Decimal(0))
            continue;
        if (!lowest || *price < *lowest)
            lowest = price;
    }
    return lowest;
}

std::optional<OrderBook> OrderBook::fromJson(const Json& object)
{
    const Json* levels = member(object, "asks");
    if (!levels || !levels->is_array())
        return std::nullopt;
    OrderBook book;
    book.asks.reserve(levels->size());
    for (const auto& level : *levels) {
        if (!level.is_array())
            return std::nullopt;
        std::vector<std::string> texts;
        texts.reserve(level.size());
        for (const auto& entry : level) {
            auto text = stringValue(entry);
            if (!text)
                return std::nullopt;
            texts.push_back(std::move(*text));
        }
        book.asks.push_back(std::move(texts));
    }
    // A null time counts as absent.
    if (const Json* time = member(object, "lastUpdate"); time && !time->is_null()) {
        book.lastUpdate = int64Value(*time);
        if (!book.lastUpdate)
            return std::nullopt;
    }
    return book;
}

std::optional<OrderBook> OrderBook::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

} // namespace tirak
