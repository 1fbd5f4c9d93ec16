/*
 * Judges whether a quote is still fresh and carries it to and from JSON. toJson and fromJson must
 * agree on key names and value forms, since one reads back what the other writes; the stream form
 * is that same JSON as text.
 */
#include "TirakCore/market/ListedQuote.h"

#include <ostream>

namespace tirak {

bool ListedQuote::isStale(Date at) const
{
    if (sourceDelayed) return true;
    const auto age = at - asOf;
    // Both limits are inclusive: a quote 1200 s old or dated 30 s ahead is still fresh, one 1201 s
    // old or 31 s ahead is stale.
    return age < -seconds(30) || age > seconds(1200);
}

Json ListedQuote::toJson() const
{
    Json object = Json::object();
    object["value"] = jsonNumber(value);
    object["asOf"] = jsonDate(asOf);
    setOptional(object, "changePercent", changePercent);
    object["publicationTime"] = publicationTime;
    object["sourceDelayed"] = sourceDelayed;
    object["dateOnly"] = dateOnly;
    return object;
}

std::optional<ListedQuote> ListedQuote::fromJson(const Json& object)
{
    const auto value = decimalValue(member(object, "value"));
    const auto asOf = dateValue(member(object, "asOf"));
    const auto publicationTime = boolValue(member(object, "publicationTime"));
    const auto sourceDelayed = boolValue(member(object, "sourceDelayed"));
    const auto dateOnly = boolValue(member(object, "dateOnly"));
    if (!value || !asOf || !publicationTime || !sourceDelayed || !dateOnly) return std::nullopt;

    // Absent and null both mean no change; any other non-number fails the quote.
    std::optional<Decimal> changePercent;
    if (const Json* change = member(object, "changePercent"); change && !change->is_null()) {
        changePercent = decimalValue(*change);
        if (!changePercent) return std::nullopt;
    }
    // Positional, so this must follow the field order; swapped flags would still compile.
    return ListedQuote{*value, *asOf, changePercent, *publicationTime, *sourceDelayed, *dateOnly};
}

std::ostream& operator<<(std::ostream& out, const ListedQuote& quote) { return out << dumpJson(quote.toJson()); }

} // namespace tirak
