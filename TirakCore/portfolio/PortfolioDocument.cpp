/*
 * Reads, checks, changes and merges the stored holdings. Bytes go through decode(), which parses
 * them, applies the quantity rule and folds together the keys that name one instrument; set()
 * relies on those folded keys to find the revision it replaces. Neither set() nor encode() touches
 * the disk, while importPrivateHoldings() merges two files inside a coordinated update. Refused
 * input and file errors are thrown as PortfolioStorageError.
 */
#include "TirakCore/portfolio/PortfolioDocument.h"

#include "TirakCore/platform/SharedFile.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace tirak {

namespace {

using Kind = PortfolioStorageError::Kind;

PortfolioStorageError decodingError(const std::string& what)
{
    return {Kind::decoding, "The holdings file could not be read: " + what + "."};
}

PortfolioStorageError fileError(const FileError& error) { return {Kind::file, error.message}; }

std::string upperCased(std::string_view text)
{
    std::string upper(text);
    // std::toupper is undefined for negative values other than EOF, so bytes above 127 must pass
    // as unsigned char.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

PortfolioDocument::Revision decodeRevision(const Json& json, const std::string& key)
{
    if (!json.is_object()) throw decodingError("position " + key + " is not an object");
    const auto amount = decimalValue(member(json, "amount"));
    const auto time = dateValue(member(json, "time"));
    const auto idText = stringValue(member(json, "id"));
    const auto id = idText ? Uuid::fromString(*idText) : std::nullopt;
    if (!amount) throw decodingError("position " + key + " lacks a readable \"amount\"");
    if (!time) throw decodingError("position " + key + " lacks a readable \"time\"");
    if (!id) throw decodingError("position " + key + " lacks a readable \"id\"");
    return {*amount, *time, *id};
}

} // namespace

std::optional<MarketInstrument> PortfolioDocument::instrument(std::string_view key)
{
    const std::string upper = upperCased(key);
    if (const auto coin = CryptoAsset::fromRawValue(upper)) return MarketInstrument::crypto(*coin);
    const auto& catalog = MarketInstrument::catalogByID();
    if (const auto it = catalog.find(upper); it != catalog.end()) return it->second;
    return std::nullopt;
}

bool PortfolioDocument::valid(const Decimal& amount, const std::optional<MarketInstrument>& item)
{
    // Without an instrument, as for an unknown key, the index and whole-coin rules do not apply;
    // the amount need only be finite and not negative.
    if (item && item->isIndex()) return false;
    if (!amount.isFinite()) return false;
    if (amount.isNegative()) return false;
    // Rounding down must leave the amount unchanged: 2.5 becomes 2 and is refused, while 3 and the
    // removal mark 0 pass.
    if (const auto metal = item ? item->asMetal() : std::nullopt;
        metal && (*metal == MetalAsset::emami || *metal == MetalAsset::halfCoin || *metal == MetalAsset::quarterCoin))
        return amount.rounded(0, Rounding::down) == amount;
    return true;
}

PortfolioDocument PortfolioDocument::decode(const std::optional<std::string>& bytes)
{
    if (!bytes) return {};
    const auto json = parseJson(*bytes);
    if (!json) throw decodingError("not JSON");
    if (!json->is_object()) throw decodingError("not an object");
    const auto version = int64Value(member(*json, "version"));
    if (!version) throw decodingError("no integer \"version\"");
    const Json* positions = member(*json, "positions");
    if (!positions || !positions->is_object()) throw decodingError("no \"positions\" object");

    PortfolioDocument document;
    document.version = *version;
    std::map<std::string, Revision> stored;
    // Positions are decoded before the version is judged, so a malformed one is reported as a
    // decoding error even in a file of another version.
    for (const auto& [key, value] : positions->items()) stored[key] = decodeRevision(value, key);

    if (document.version != 1) throw PortfolioStorageError::document();
    for (const auto& [key, revision] : stored)
        if (!valid(revision.amount, instrument(key))) throw PortfolioStorageError::document();

    // Keys naming one instrument ("btc", "BTC") become its id, the newest revision
    // winning (a zero one too), so that set() finds the holding and can remove it.
    for (auto& [key, revision] : stored) {
        // Capitals sort before small letters in the map, so "BTC" is placed first and "btc"
        // replaces it only with a newer time. On a tie the spelling equal to the id wins,
        // whichever comes first.
        const auto item = instrument(key);
        const std::string canonical = item ? item->id() : key;
        const auto [slot, inserted] = document.positions.try_emplace(canonical, revision);
        if (inserted) continue;
        const bool newer = revision.time > slot->second.time;
        const bool tieUnderTheId = revision.time == slot->second.time && key == canonical;
        if (newer || tieUnderTheId) slot->second = std::move(revision);
    }
    return document;
}

PortfolioDocument PortfolioDocument::read(const std::filesystem::path& url)
{
    const FileContents contents = readFileContents(url);
    if (contents.error) throw fileError(*contents.error);
    return decode(contents.bytes);
}

std::string PortfolioDocument::encode() const
{
    Json positionsJson = Json::object();
    for (const auto& [key, revision] : positions) {
        Json entry = Json::object();
        entry["amount"] = jsonNumber(revision.amount);
        entry["time"] = jsonDate(revision.time);
        entry["id"] = revision.id.toString();
        positionsJson[key] = std::move(entry);
    }
    Json json = Json::object();
    json["version"] = jsonNumber(version);
    json["positions"] = std::move(positionsJson);
    return dumpJson(json);
}

bool PortfolioDocument::set(const Decimal& amount, const MarketInstrument& item, Date now)
{
    if (!valid(amount, item)) throw PortfolioStorageError::amount();
    const std::string key = item.id();
    const auto found = positions.find(key);
    // An absent holding counts as zero, so setting zero for it adds no removal mark and returns
    // false.
    const Decimal current = found == positions.end() ? Decimal() : found->second.amount;
    if (amount == current) return false;
    Date time = now;
    // If the stored revision is from 12:00:00.000 and the clock now says 11:59, the new one gets
    // 12:00:00.001, so a merge by time still prefers it.
    if (found != positions.end()) time = std::max(now, found->second.time + std::chrono::milliseconds(1));
    positions[key] = Revision{amount, time, Uuid::random()};
    return true;
}

PortfolioHoldings PortfolioDocument::holdings() const
{
    // Two keys may name one instrument ("btc" and "BTC"): the newer revision
    // wins, and a newer zero one hides an older quantity.
    std::unordered_map<MarketInstrument, const Revision*> newest;
    for (const auto& [key, revision] : positions) {
        const auto item = instrument(key);
        if (!item) continue;
        // The pointers refer into positions, which this const method leaves unchanged; on equal
        // times the key that sorts first keeps its place.
        const auto [slot, inserted] = newest.try_emplace(*item, &revision);
        if (!inserted && revision.time > slot->second->time) slot->second = &revision;
    }
    PortfolioHoldings result;
    for (const auto& [item, revision] : newest)
        if (revision->amount > Decimal()) result.emplace(item, revision->amount);
    return result;
}

void PortfolioDocument::importPrivateHoldings(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Read before the update begins, so an unreadable private file throws without touching the
    // shared one.
    const PortfolioDocument older = read(from);
    std::exception_ptr failure;
    const auto error = coordinatedUpdate(to, [&](const FileContents& current) -> std::optional<std::string> {
        try {
            PortfolioDocument shared = decode(current.bytes);
            for (const auto& [key, revision] : older.positions) {
                const auto found = shared.positions.find(key);
                // The whole revision is copied with its time and id, zero amounts included. On
                // equal times the shared one stays, so repeating the import brings in nothing
                // more.
                if (found == shared.positions.end() || found->second.time < revision.time)
                    shared.positions[key] = revision;
            }
            return shared.encode();
        } catch (...) {
            // The exception is kept until coordinatedUpdate() has returned and is thrown again
            // there; the callback itself just hands back no new contents.
            failure = std::current_exception();
            return std::nullopt;
        }
    });
    // Checked before the file error, so that the caller gets the original cause.
    if (failure) std::rethrow_exception(failure);
    if (error) throw fileError(*error);
}

} // namespace tirak
