/*
 * Judges whether an exchange ask is recent enough, formats its price and carries it to JSON and
 * back. toJson() and fromJson() must agree on the same five keys, because a quote lacking one is
 * not read.
 */
#include "TirakCore/market/MarketQuote.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/MarketSnapshot.h"

#include <ostream>

namespace tirak {

bool MarketQuote::isFresh(Date now) const
{
    // An ask of zero or less is never fresh, whatever its time.
    if (ask <= Decimal(0))
        return false;
    // Negative when asOf lies ahead of now: 10 s ahead still passes, 20 s ahead does not.
    const auto age = now - asOf;
    return age >= -earliestAhead && age <= MarketSnapshot::maximumAge;
}

std::string MarketQuote::primaryText(bool isPersian) const
{
    return MarketFormat::price(ask, asset, isPersian);
}

Json MarketQuote::toJson() const
{
    Json object = Json::object();
    object["asset"] = std::string(asset.rawValue());
    object["exchange"] = std::string(exchange.rawValue());
    object["ask"] = jsonNumber(ask);
    object["asOf"] = jsonDate(asOf);
    object["hasExchangeTime"] = hasExchangeTime;
    return object;
}

std::optional<MarketQuote> MarketQuote::fromJson(const Json& object)
{
    const auto ticker = stringValue(member(object, "asset"));
    const auto exchangeName = stringValue(member(object, "exchange"));
    // Checked before the lookups below, which dereference both strings.
    if (!ticker || !exchangeName)
        return std::nullopt;
    const auto coin = CryptoAsset::fromRawValue(*ticker);
    const auto venue = MarketExchange::fromRawValue(*exchangeName);
    const auto price = decimalValue(member(object, "ask"));
    const auto date = dateValue(member(object, "asOf"));
    const auto stated = boolValue(member(object, "hasExchangeTime"));
    if (!coin || !venue || !price || !date || !stated)
        return std::nullopt;
    return MarketQuote{*coin, *venue, *price, *date, *stated};
}

std::ostream& operator<<(std::ostream& out, const MarketQuote& quote)
{
    return out << quote.asset << '@' << quote.exchange << ' ' << quote.ask << " at "
               << secondsSinceReferenceDate(quote.asOf) << (quote.hasExchangeTime ? " (exchange time)" : "");
}

} // namespace tirak
