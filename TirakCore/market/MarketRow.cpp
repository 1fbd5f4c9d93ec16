/*
 * Answers display questions about one coin's row and carries it to JSON and back. The price text
 * comes from the quote, and the direction and its colour both follow from the sign of
 * changeAmount. When reading, the quote and the source count are required, and a failed read of an
 * optional field rejects the whole row.
 */
#include "TirakCore/market/MarketRow.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/SnapshotCoding.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace tirak {

std::string MarketRow::primaryText(bool isPersian) const
{
    return quote.primaryText(isPersian);
}

bool MarketRow::isStale(Date now) const
{
    // A row without a fresh source is stale even when its ask is only seconds old.
    return freshSources == 0 || !quote.isFresh(now);
}

// None means that no equivalent is needed, since USDT is already priced in toman; a missing
// equivalent gives a sentence instead, so callers can tell the two apart.
std::optional<std::string> MarketRow::tomanText(bool isPersian) const
{
    if (quote.asset == CryptoAsset::usdt)
        return std::nullopt;
    if (!equivalentToman)
        return std::string(isPersian ? "معادل تومان ناموجود" : "Toman equivalent unavailable");
    return "\u2248 " + MarketFormat::toman(MarketFormat::roundedTomanPrice(*equivalentToman), isPersian);
}

// Uses the amount and not the percentage, so a row that has only changePercent reports unknown,
// while an amount of zero is flat.
PriceMovement MarketRow::movement() const
{
    if (!changeAmount)
        return PriceMovement::unknown;
    if (*changeAmount > Decimal(0))
        return PriceMovement::rise;
    if (*changeAmount < Decimal(0))
        return PriceMovement::fall;
    return PriceMovement::flat;
}

std::optional<std::string> MarketRow::changeText(bool isPersian) const
{
    if (!changePercent)
        return std::nullopt;
    return MarketFormat::percent(*changePercent, isPersian);
}

std::optional<std::string> MarketRow::changeAmountText(bool isPersian) const
{
    if (!changeAmount)
        return std::nullopt;
    // USDT changes are in whole toman. For another coin, a price shown with 0 digits gives its
    // change 2, and one shown with 4 keeps 4.
    const bool tether = quote.asset == CryptoAsset::usdt;
    // A coin's change gets at least cents even where its price shows fewer digits.
    const int digits = tether ? 0 : std::max(MarketFormat::digits(quote.ask, quote.asset), 2);
    const std::string_view unit = tether ? (isPersian ? "تومان" : "toman") : "USDT";
    return MarketFormat::signedAmount(*changeAmount, digits) + " " + std::string(unit);
}

AdaptiveColor MarketRow::movementColor() const
{
    return quote.asset.movementColor(movement());
}

Json MarketRow::toJson() const
{
    Json object = Json::object();
    object["quote"] = quote.toJson();
    setOptional(object, "equivalentToman", equivalentToman);
    setOptional(object, "conversionAsOf", conversionAsOf);
    object["freshSources"] = jsonNumber(freshSources);
    setOptional(object, "changeAmount", changeAmount);
    setOptional(object, "changePercent", changePercent);
    setOptional(object, "previousAsOf", previousAsOf);
    return object;
}

std::optional<MarketRow> MarketRow::fromJson(const Json& object)
{
    const Json* quoteObject = member(object, "quote");
    if (!quoteObject)
        return std::nullopt;
    auto quote = MarketQuote::fromJson(*quoteObject);
    const auto sources = int64Value(member(object, "freshSources"));
    // The range is checked before the cast to int, which could otherwise turn a count such as
    // 3,000,000,000 into a different number.
    if (!quote || !sources || *sources < std::numeric_limits<int>::min() || *sources > std::numeric_limits<int>::max())
        return std::nullopt;
    MarketRow row;
    row.quote = std::move(*quote);
    row.freshSources = static_cast<int>(*sources);
    const auto readDecimal = [](const Json& value) { return decimalValue(value); };
    const auto readDate = [](const Json& value) { return dateValue(value); };
    // The chain stops at the first field that fails, and the local row is dropped, so a
    // half-filled one never reaches the caller.
    if (!detail::readOptional(object, "equivalentToman", row.equivalentToman, readDecimal)
        || !detail::readOptional(object, "conversionAsOf", row.conversionAsOf, readDate)
        || !detail::readOptional(object, "changeAmount", row.changeAmount, readDecimal)
        || !detail::readOptional(object, "changePercent", row.changePercent, readDecimal)
        || !detail::readOptional(object, "previousAsOf", row.previousAsOf, readDate))
        return std::nullopt;
    return row;
}

// The two extra times, conversionAsOf and previousAsOf, are left out, so rows that differ only
// there print alike.
std::ostream& operator<<(std::ostream& out, const MarketRow& row)
{
    out << "{" << row.quote << ", sources " << row.freshSources;
    if (row.equivalentToman)
        out << ", toman " << *row.equivalentToman;
    if (row.changeAmount)
        out << ", change " << *row.changeAmount;
    if (row.changePercent)
        out << " (" << *row.changePercent << "%)";
    return out << "}";
}

} // namespace tirak
