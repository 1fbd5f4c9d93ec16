/*
 * Derives what is shown and decided about one rate row, such as its expiry, staleness, movement
 * and texts, and converts the row to and from JSON. A row without a recorded source is treated as
 * Nerkhsanj throughout, in its name, link, venue key and lifetime. Nothing is cached: each answer
 * is computed from the fields, and staleness depends on the time the caller passes in.
 */
#include "TirakCore/rates/FiatRate.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/rates/MarketTime.h"

#include <ostream>

namespace tirak {

namespace {

constexpr auto nerkhAraLifetime = seconds(720);
constexpr auto otherSourceLifetime = seconds(360);
constexpr auto allowedLead = seconds(30); // clock skew tolerated on a quote dated ahead

} // namespace

std::string detail::rateVenueKey(const std::optional<std::string>& venue, std::optional<LocalRateSource> localSource)
{
    // A named venue wins over the source, so rows from two sources that name the same venue share
    // a key.
    if (venue) return *venue;
    return std::string(localSource.value_or(LocalRateSource::nerkhsanj).rawValue());
}

LocalRateSource FiatRate::source() const { return localSource.value_or(LocalRateSource::nerkhsanj); }

std::string FiatRate::venueKey() const { return detail::rateVenueKey(venue, localSource); }

std::string_view FiatRate::sourceName() const { return source().name(false); }

std::string_view FiatRate::sourceName(bool isPersian) const { return source().name(isPersian); }

std::optional<std::string> FiatRate::sourceURL() const { return source().url(); }

Date FiatRate::expiresAt() const
{
    // An empty optional never equals nerkhAra, so a row without a source gets the shorter
    // lifetime.
    return asOf + (localSource == LocalRateSource::nerkhAra ? nerkhAraLifetime : otherSourceLifetime);
}

bool FiatRate::isStale(Date at) const
{
    // These flags outweigh the clock: such a row is stale however recent its asOf is. An unset
    // sourceDelayed counts as not delayed.
    if (!hasQuoteTime || cachedOnly || sourceDelayed.value_or(false)) return true;
    // Both limits are inclusive. A NerkhAra quote of 12:00:00 is accepted from 11:59:30, exactly
    // 30 s ahead, up to and including 12:12:00; at 11:59:29 or 12:12:01 it is stale.
    if (at - asOf < -allowedLead) return true;
    return at > expiresAt();
}

PriceMovement FiatRate::movement() const
{
    // A missing change is kept apart from a change of exactly zero: the first gives unknown, the
    // second flat.
    if (!changePercent) return PriceMovement::unknown;
    if (*changePercent > Decimal(0)) return PriceMovement::rise;
    if (*changePercent < Decimal(0)) return PriceMovement::fall;
    return PriceMovement::flat;
}

AdaptiveColor FiatRate::movementColor() const { return movement().color(false); }

std::string FiatRate::asOfText(bool isPersian) const { return marketQuoteTime(asOf, hasQuoteTime, isPersian); }

std::string FiatRate::tomanText(bool isPersian) const
{
    // The price is rounded for display only; the stored toman value keeps its full precision.
    return MarketFormat::toman(MarketFormat::roundedTomanPrice(toman), isPersian);
}

std::optional<std::string> FiatRate::changeText(bool isPersian) const
{
    if (!changePercent) return std::nullopt;
    return MarketFormat::percent(*changePercent, isPersian);
}

Json FiatRate::toJson() const
{
    Json object = Json::object();
    // The five keys written without a condition are the ones fromJson() requires, so leaving one
    // out would make the record unreadable.
    object["currency"] = std::string(currency.rawValue());
    object["toman"] = jsonNumber(toman);
    object["asOf"] = jsonDate(asOf);
    setOptional(object, "changePercent", changePercent);
    object["hasQuoteTime"] = hasQuoteTime;
    object["cachedOnly"] = cachedOnly;
    if (localSource) object["localSource"] = std::string(localSource->rawValue());
    setOptional(object, "sourceDelayed", sourceDelayed);
    setOptional(object, "publicationTime", publicationTime);
    setOptional(object, "venue", venue);
    return object;
}

namespace {

// An optional key: absent or null give none; a value of the wrong type fails.
template <class T, class Read>
bool readOptional(const Json& object, std::string_view key, Read read, std::optional<T>& out)
{
    const Json* value = member(object, key);
    if (!value || value->is_null()) return true;
    out = read(*value);
    // A value that is present but unreadable leaves `out` empty, and that alone signals failure.
    // An absent key returned true earlier, with `out` still holding none.
    return out.has_value();
}

} // namespace

std::optional<FiatRate> FiatRate::fromJson(const Json& object)
{
    const auto code = stringValue(member(object, "currency"));
    const auto currency = code ? FiatCurrency::fromRawValue(*code) : std::nullopt;
    const auto toman = decimalValue(member(object, "toman"));
    const auto asOf = dateValue(member(object, "asOf"));
    const auto hasQuoteTime = boolValue(member(object, "hasQuoteTime"));
    const auto cachedOnly = boolValue(member(object, "cachedOnly"));
    // There are no defaults for the two flags: a record without hasQuoteTime or cachedOnly is
    // rejected rather than guessed to be fresh.
    if (!currency || !toman || !asOf || !hasQuoteTime || !cachedOnly) return std::nullopt;

    FiatRate rate{*currency, *toman, *asOf};
    rate.hasQuoteTime = *hasQuoteTime;
    rate.cachedOnly = *cachedOnly;
    const auto readDecimal = [](const Json& value) { return decimalValue(value); };
    const auto readBool = [](const Json& value) { return boolValue(value); };
    const auto readString = [](const Json& value) { return stringValue(value); };
    // An unknown source name reads as none, which readOptional() reports as a failure, so the row
    // is not silently credited to Nerkhsanj.
    const auto readSource = [](const Json& value) -> std::optional<LocalRateSource> {
        const auto text = stringValue(value);
        return text ? LocalRateSource::fromRawValue(*text) : std::nullopt;
    };
    if (!readOptional(object, "changePercent", readDecimal, rate.changePercent)
        || !readOptional(object, "localSource", readSource, rate.localSource)
        || !readOptional(object, "sourceDelayed", readBool, rate.sourceDelayed)
        || !readOptional(object, "publicationTime", readBool, rate.publicationTime)
        || !readOptional(object, "venue", readString, rate.venue))
        return std::nullopt;
    return rate;
}

std::ostream& operator<<(std::ostream& out, const FiatRate& rate) { return out << dumpJson(rate.toJson()); }

} // namespace tirak
