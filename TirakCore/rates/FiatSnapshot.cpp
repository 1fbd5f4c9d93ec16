/*
 * Answers questions about a rate snapshot and turns it into JSON and back. Listed quotes come from
 * two maps, the stored listings and the commodity bulletin; the single lookup and the merged map
 * settle an id found in both by the same rule. Freshness there is measured against the snapshot's
 * own revision, not the current time, so the answer does not depend on when it is asked. Writing
 * goes from encode() to toJson(), reading from decode() to fromJson(), and the keys on both sides
 * must match. Reading is all or nothing: one bad element rejects the whole snapshot.
 */
#include "TirakCore/rates/FiatSnapshot.h"

#include <ostream>

namespace tirak {

namespace {

// How far a quote may lie ahead of the revision, and how old it may be, and still count as fresh;
// both ends are inclusive. With a revision of 12:00:00, quotes from 11:40:00 to 12:00:30 pass.
constexpr auto listedLead = seconds(30);
constexpr auto listedLifetime = seconds(1200);

bool isFreshAt(const ListedQuote& quote, const std::optional<Date>& revision)
{
    // Without a check time nothing is fresh, and preferred() then falls back to the stored quote.
    if (quote.sourceDelayed || !revision) return false;
    const auto age = *revision - quote.asOf;
    return age >= -listedLead && age <= listedLifetime;
}

// The stored quote wins while it is fresh; a fresh, newer bulletin quote beats a stale one.
const ListedQuote& preferred(const ListedQuote& stored, const ListedQuote& bulletin, const std::optional<Date>& revision)
{
    if (isFreshAt(stored, revision)) return stored;
    if (isFreshAt(bulletin, revision) && bulletin.asOf > stored.asOf) return bulletin;
    // With both stale the stored quote stays, even if the bulletin's is later.
    return stored;
}

Json quotesToJson(const ListedQuotes& quotes)
{
    Json object = Json::object();
    for (const auto& [id, quote] : quotes) object[id] = quote.toJson();
    return object;
}

std::optional<ListedQuotes> quotesFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    ListedQuotes quotes;
    for (const auto& [id, element] : value.items()) {
        auto quote = ListedQuote::fromJson(element);
        if (!quote) return std::nullopt;
        quotes.insert_or_assign(id, std::move(*quote));
    }
    return quotes;
}

// The key must hold an array; a missing one fails, unlike in readOptional(). On failure `out` may
// already hold the elements read so far, so the caller has to discard it, as fromJson() does with
// its whole snapshot.
template <class T, class Read>
bool readList(const Json& object, std::string_view key, std::vector<T>& out, Read read)
{
    const Json* list = member(object, key);
    if (!list || !list->is_array()) return false;
    for (const Json& element : *list) {
        auto value = read(element);
        if (!value) return false;
        out.push_back(std::move(*value));
    }
    return true;
}

// Absent or null give none; any other value must read.
template <class T, class Read>
bool readOptional(const Json& object, std::string_view key, std::optional<T>& out, Read read)
{
    const Json* value = member(object, key);
    if (!value || value->is_null()) return true;
    out = read(*value);
    return out.has_value();
}

} // namespace

const FiatSnapshot& FiatSnapshot::empty()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const FiatSnapshot snapshot;
    return snapshot;
}

MetalSnapshot FiatSnapshot::metals() const { return storedMetals.value_or(MetalSnapshot::empty()); }

std::optional<FiatRate> FiatSnapshot::row(FiatCurrency currency) const
{
    for (const FiatRate& rate : rows)
        if (rate.currency == currency) return rate;
    return std::nullopt;
}

std::optional<ListedQuote> FiatSnapshot::listedQuote(std::string_view id) const
{
    const ListedQuote* stored = nullptr;
    const ListedQuote* bulletin = nullptr;
    if (storedListed)
        if (const auto found = storedListed->find(id); found != storedListed->end()) stored = &found->second;
    if (commodityBulletin)
        if (const auto found = commodityBulletin->find(id); found != commodityBulletin->end()) bulletin = &found->second;
    if (stored && bulletin) return preferred(*stored, *bulletin, revision());
    if (stored) return *stored;
    if (bulletin) return *bulletin;
    return std::nullopt;
}

ListedQuotes FiatSnapshot::listed() const
{
    ListedQuotes result = commodityBulletin.value_or(ListedQuotes{});
    if (!storedListed) return result;
    const auto at = revision();
    // The result starts as the bulletin and gets the stored quotes laid over it, so it holds the
    // ids of both maps. preferred() may return the bulletin quote already in place, which is then
    // assigned to itself.
    for (const auto& [id, stored] : *storedListed) {
        const auto found = result.find(id);
        if (found == result.end())
            result.emplace(id, stored);
        else
            found->second = preferred(stored, found->second, at);
    }
    return result;
}

bool FiatSnapshot::needsMetalsUpgrade() const { return checkedAt && !storedMetals; }

bool FiatSnapshot::needsCatalogUpgrade() const
{
    if (!checkedAt) return false;
    // A missing count also differs from 20, so a snapshot read without one asks for the upgrade.
    return !storedListed || !storedMetals || checkedCurrencyCount != catalogueSize;
}

// An empty optional orders below one with a value, so a single check time wins over a missing one.
std::optional<Date> FiatSnapshot::revision() const { return std::max(checkedAt, listedCheckedAt); }

Json FiatSnapshot::toJson() const
{
    Json object = Json::object();
    setOptional(object, "checkedAt", checkedAt);
    // Rows and history are written even when empty, because fromJson() demands both arrays.
    Json rowList = Json::array();
    for (const FiatRate& rate : rows) rowList.push_back(rate.toJson());
    object["rows"] = std::move(rowList);
    Json historyList = Json::array();
    for (const FiatObservation& observation : history) historyList.push_back(observation.toJson());
    object["history"] = std::move(historyList);
    if (storedMetals) object["storedMetals"] = storedMetals->toJson();
    if (storedListed) object["storedListed"] = quotesToJson(*storedListed);
    if (commodityBulletin) object["commodityBulletin"] = quotesToJson(*commodityBulletin);
    setOptional(object, "listedCheckedAt", listedCheckedAt);
    setOptional(object, "checkedCurrencyCount", checkedCurrencyCount);
    return object;
}

std::string FiatSnapshot::encode() const { return dumpJson(toJson()); }

std::optional<FiatSnapshot> FiatSnapshot::fromJson(const Json& object)
{
    if (!object.is_object()) return std::nullopt;
    FiatSnapshot snapshot;
    const auto readDate = [](const Json& value) { return dateValue(value); };
    const auto readCount = [](const Json& value) { return int64Value(value); };
    if (!readOptional(object, "checkedAt", snapshot.checkedAt, readDate)
        || !readList(object, "rows", snapshot.rows, [](const Json& value) { return FiatRate::fromJson(value); })
        || !readList(object, "history", snapshot.history,
                     [](const Json& value) { return FiatObservation::fromJson(value); })
        || !readOptional(object, "storedMetals", snapshot.storedMetals,
                         [](const Json& value) { return MetalSnapshot::fromJson(value); })
        || !readOptional(object, "storedListed", snapshot.storedListed, quotesFromJson)
        || !readOptional(object, "commodityBulletin", snapshot.commodityBulletin, quotesFromJson)
        || !readOptional(object, "listedCheckedAt", snapshot.listedCheckedAt, readDate)
        || !readOptional(object, "checkedCurrencyCount", snapshot.checkedCurrencyCount, readCount))
        return std::nullopt;
    return snapshot;
}

std::optional<FiatSnapshot> FiatSnapshot::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const FiatSnapshot& snapshot) { return out << snapshot.encode(); }

} // namespace tirak
