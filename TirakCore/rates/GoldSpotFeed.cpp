#include "TirakCore/rates/GoldSpotFeed.h"

#include "TirakCore/rates/MarketTime.h"

namespace tirak {

std::optional<GoldSpotFeed> GoldSpotFeed::fromJson(const Json& object)
{
    auto symbol = stringValue(member(object, "symbol"));
    const auto price = decimalValue(member(object, "price"));
    // Real answers often leave the currency out: the service quotes in US dollars.
    const Json* currencyMember = member(object, "currency");
    auto currency = currencyMember && !currencyMember->is_null() ? stringValue(currencyMember) : std::string("USD");
    auto updatedAt = stringValue(member(object, "updatedAt"));
    if (!symbol || !price || !currency || !updatedAt) return std::nullopt;
    return GoldSpotFeed{std::move(*symbol), *price, std::move(*currency), std::move(*updatedAt)};
}

std::optional<GoldSpotFeed> GoldSpotFeed::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

std::optional<MetalRate> GoldSpotFeed::quote() const
{
    if (symbol != "XAU" || currency != "USD" || price <= Decimal(0)) return std::nullopt;
    const auto time = marketISO8601Date(updatedAt);
    // The service did not answer before 2001; and the cache keeps seconds since 2001 as a double,
    // which must read back to the same instant (it always does for the next six decades).
    if (!time || *time < dateFromSecondsSinceReferenceDate(0)) return std::nullopt;
    if (dateFromSecondsSinceReferenceDate(secondsSinceReferenceDate(*time)) != *time) return std::nullopt;
    MetalRate rate{MetalAsset::worldOunce, price, *time, true};
    rate.spotFeed = true;
    return rate;
}

} // namespace tirak
