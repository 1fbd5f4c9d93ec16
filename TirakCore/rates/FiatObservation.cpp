/*
 * Converts a remembered price to and from its JSON record and derives its venue key by the same
 * rule as a rate row, so the two can be matched. Reading is all or nothing: one bad value rejects
 * the record.
 */
#include "TirakCore/rates/FiatObservation.h"

#include "TirakCore/rates/FiatRate.h"

namespace tirak {

std::string FiatObservation::venueKey() const { return detail::rateVenueKey(venue, localSource); }

Json FiatObservation::toJson() const
{
    Json object = Json::object();
    object["currency"] = std::string(currency.rawValue());
    object["at"] = jsonDate(at);
    object["toman"] = jsonNumber(toman);
    if (localSource) object["localSource"] = std::string(localSource->rawValue());
    setOptional(object, "venue", venue);
    return object;
}

std::optional<FiatObservation> FiatObservation::fromJson(const Json& object)
{
    const auto code = stringValue(member(object, "currency"));
    const auto currency = code ? FiatCurrency::fromRawValue(*code) : std::nullopt;
    const auto at = dateValue(member(object, "at"));
    const auto toman = decimalValue(member(object, "toman"));
    // A currency code that is not in the table fails here just like a missing key, so a record of
    // an unknown currency is dropped.
    if (!currency || !at || !toman) return std::nullopt;

    FiatObservation observation{*currency, *at, *toman, std::nullopt, std::nullopt};
    // Optional keys: absent or null give none; a value of the wrong kind fails the record.
    if (const Json* source = member(object, "localSource"); source && !source->is_null()) {
        const auto text = stringValue(*source);
        observation.localSource = text ? LocalRateSource::fromRawValue(*text) : std::nullopt;
        // An unknown source name must not become "no source", because venueKey() would then count
        // the price as a Nerkhsanj one.
        if (!observation.localSource) return std::nullopt;
    }
    if (const Json* venue = member(object, "venue"); venue && !venue->is_null()) {
        observation.venue = stringValue(*venue);
        if (!observation.venue) return std::nullopt;
    }
    return observation;
}

} // namespace tirak
