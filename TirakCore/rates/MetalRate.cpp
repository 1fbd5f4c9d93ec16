/*
 * Decides how a metal price is shown, how long it counts as fresh and how it is stored as JSON.
 * The asset picks the branch: the world ounce is in dollars and goes by the spot lifetime, the
 * others are in toman and go by their source's lifetime. A toman figure for the ounce exists only
 * through conversion, whose time and staleness join the rate's own in the estimate methods. toJson
 * and fromJson share their keys and must change together.
 */
#include "TirakCore/rates/MetalRate.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/SnapshotCoding.h"
#include "TirakCore/rates/MarketTime.h"

#include <ostream>

namespace tirak {

namespace {

constexpr auto nerkhAraLifetime = seconds(720);
constexpr auto otherSourceLifetime = seconds(360);
constexpr auto allowedLead = seconds(30); // clock skew tolerated on a quote dated ahead
constexpr auto spotLifetime = seconds(360);

} // namespace

std::optional<Decimal> MetalRate::usd() const
{
    if (asset != MetalAsset::worldOunce) return std::nullopt;
    return amount;
}

std::optional<Decimal> MetalRate::toman() const
{
    // Refusing the ounce here keeps a dollar amount from being read as toman.
    if (asset == MetalAsset::worldOunce) return std::nullopt;
    return amount;
}

std::optional<Decimal> MetalRate::estimatedToman() const
{
    if (asset != MetalAsset::worldOunce || !conversion) return std::nullopt;
    // An ounce at 2,000 dollars with the dollar at 50,000 toman gives 100,000,000 toman. The
    // product stays unrounded; tomanEstimateText rounds it for display.
    return amount * conversion->toman;
}

Date MetalRate::expiresAt() const
{
    // An absent localSource compares unequal to nerkhAra and so takes the shorter lifetime.
    // isStale uses this expiry for the toman assets only, as the world ounce has its own test.
    return asOf + (localSource == LocalRateSource::nerkhAra ? nerkhAraLifetime : otherSourceLifetime);
}

std::optional<Date> MetalRate::conversionExpiresAt() const
{
    if (!conversion) return std::nullopt;
    return conversion->expiresAt();
}

std::optional<Date> MetalRate::effectiveTomanAsOf() const
{
    if (!conversion) return std::nullopt;
    return conversion->asOf < asOf ? conversion->asOf : asOf;
}

bool MetalRate::isStale(Date at) const
{
    // Negative when the quote is dated after `at`: 30 s ahead is still accepted below, 31 s makes
    // the rate stale.
    const auto age = at - asOf;
    if (asset == MetalAsset::worldOunce) {
        // Only the spot service prices the ounce live; a board ounce is always stale.
        const bool fresh = !cachedOnly && usesSpotTimestamp() && hasQuoteTime && age >= -allowedLead
                           && age <= spotLifetime;
        return !fresh;
    }
    // A missing sourceDelayed counts as not delayed. Without a quote time asOf may be only the
    // start of a day, so an age measured from it could not show freshness.
    if (cachedOnly || sourceDelayed.value_or(false) || !hasQuoteTime) return true;
    if (age < -allowedLead) return true;
    // The expiry instant itself still counts: a NerkhAra quote from 12:00:00 is fresh at 12:12:00
    // and stale right after.
    return at > expiresAt();
}

bool MetalRate::isTomanEstimateStale(Date at) const
{
    if (!conversion) return true;
    // One stale price is enough, since the estimate is the product of both.
    return isStale(at) || conversion->isStale(at);
}

PriceMovement MetalRate::movement() const
{
    // A missing change is unknown, whereas a change of exactly 0 is flat.
    if (!changePercent) return PriceMovement::unknown;
    if (*changePercent > Decimal(0)) return PriceMovement::rise;
    if (*changePercent < Decimal(0)) return PriceMovement::fall;
    return PriceMovement::flat;
}

AdaptiveColor MetalRate::movementColor() const { return movement().color(false); }

std::string MetalRate::primaryText(bool isPersian) const
{
    if (asset == MetalAsset::worldOunce) return "$" + MarketFormat::number(amount, 0);
    return MarketFormat::toman(MarketFormat::roundedTomanPrice(amount), isPersian);
}

std::optional<std::string> MetalRate::tomanEstimateText(bool isPersian) const
{
    const auto estimate = estimatedToman();
    if (!estimate) return std::nullopt;
    return "\u2248 " + MarketFormat::toman(MarketFormat::roundedTomanPrice(*estimate), isPersian);
}

std::optional<std::string> MetalRate::tomanEstimateAsOfText(bool isPersian) const
{
    const auto date = effectiveTomanAsOf();
    if (!date) return std::nullopt;
    // The time of day appears only when both prices have one. Reading conversion is valid here
    // because effectiveTomanAsOf gives a date only when it is set.
    return marketQuoteTime(*date, hasQuoteTime && conversion->hasQuoteTime, isPersian);
}

std::string MetalRate::asOfText(bool isPersian) const { return marketQuoteTime(asOf, hasQuoteTime, isPersian); }

std::optional<std::string> MetalRate::changeText(bool isPersian) const
{
    if (!changePercent) return std::nullopt;
    return MarketFormat::percent(*changePercent, isPersian);
}

Json MetalRate::toJson() const
{
    Json object = Json::object();
    object["asset"] = std::string(asset.rawValue());
    object["amount"] = jsonNumber(amount);
    object["asOf"] = jsonDate(asOf);
    object["hasQuoteTime"] = hasQuoteTime;
    setOptional(object, "changePercent", changePercent);
    object["cachedOnly"] = cachedOnly;
    if (conversion) object["conversion"] = conversion->toJson();
    setOptional(object, "spotFeed", spotFeed);
    if (localSource) object["localSource"] = std::string(localSource->rawValue());
    setOptional(object, "sourceDelayed", sourceDelayed);
    setOptional(object, "publicationTime", publicationTime);
    return object;
}

std::optional<MetalRate> MetalRate::fromJson(const Json& object)
{
    const auto name = stringValue(member(object, "asset"));
    const auto asset = name ? MetalAsset::fromRawValue(*name) : std::nullopt;
    const auto amount = decimalValue(member(object, "amount"));
    const auto asOf = dateValue(member(object, "asOf"));
    const auto hasQuoteTime = boolValue(member(object, "hasQuoteTime"));
    const auto cachedOnly = boolValue(member(object, "cachedOnly"));
    // cachedOnly is required although the struct has a default for it, so toJson must keep writing
    // it even when false.
    if (!asset || !amount || !asOf || !hasQuoteTime || !cachedOnly) return std::nullopt;

    MetalRate rate{*asset, *amount, *asOf, *hasQuoteTime};
    rate.cachedOnly = *cachedOnly;
    const auto readDecimal = [](const Json& value) { return decimalValue(value); };
    const auto readBool = [](const Json& value) { return boolValue(value); };
    const auto readRate = [](const Json& value) { return FiatRate::fromJson(value); };
    const auto readSource = [](const Json& value) -> std::optional<LocalRateSource> {
        const auto text = stringValue(value);
        return text ? LocalRateSource::fromRawValue(*text) : std::nullopt;
    };
    using detail::readOptional;
    // One failed read rejects the whole rate, so a partly filled one is never returned.
    if (!readOptional(object, "changePercent", rate.changePercent, readDecimal)
        || !readOptional(object, "conversion", rate.conversion, readRate)
        || !readOptional(object, "spotFeed", rate.spotFeed, readBool)
        || !readOptional(object, "localSource", rate.localSource, readSource)
        || !readOptional(object, "sourceDelayed", rate.sourceDelayed, readBool)
        || !readOptional(object, "publicationTime", rate.publicationTime, readBool))
        return std::nullopt;
    return rate;
}

std::ostream& operator<<(std::ostream& out, const MetalRate& rate) { return out << dumpJson(rate.toJson()); }

} // namespace tirak
