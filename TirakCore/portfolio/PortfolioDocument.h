#pragma once

// The holdings file "portfolio-holdings.json": one revision per instrument id,
// the rules a quantity must meet, and the merge of two copies by revision time.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/portfolio/PortfolioStorageError.h"
#include "TirakCore/storage/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tirak {

using PortfolioHoldings = std::unordered_map<MarketInstrument, Decimal>;

struct PortfolioDocument {
    // The latest quantity of one instrument. A zero amount marks a removed
    // holding and stays, so that a merge never brings back an older quantity.
    struct Revision {
        Decimal amount;
        Date time;
        Uuid id;

        bool operator==(const Revision&) const = default;
    };

    std::int64_t version = 1;
    std::map<std::string, Revision> positions; // keyed by instrument id; unknown keys as stored

    bool operator==(const PortfolioDocument&) const = default;

    // The document in the file; a missing file is the empty document. Throws
    // PortfolioStorageError (file, decoding, or document for another version or
    // an invalid position).
    static PortfolioDocument read(const std::filesystem::path& url);

    // The document of a file's bytes (absent bytes: the empty document), checked
    // as read() does. Keys naming an instrument in any case are read as its id;
    // of several for one instrument the newest revision is kept.
    static PortfolioDocument decode(const std::optional<std::string>& bytes);
    // Compact JSON with the keys "version" and "positions" (each: "amount", "time", "id").
    std::string encode() const;

    // Records a new quantity at `now`; false when it equals the current one.
    // Throws PortfolioStorageError::amount for a quantity the instrument refuses.
    // A new revision is always later than the one it replaces, even when the
    // clock has been set back.
    bool set(const Decimal& amount, const MarketInstrument& item, Date now);

    // The positive positions whose keys name an instrument (ignoring case); of
    // two keys for one instrument the newer revision counts, even a zero one.
    PortfolioHoldings holdings() const;

    // Merges the holdings file at `from` into the shared file at `to` under the
    // shared file's lock: a private revision wins where the shared file lacks
    // the key or holds an earlier revision. Throws PortfolioStorageError.
    static void importPrivateHoldings(const std::filesystem::path& from, const std::filesystem::path& to);

    // The instrument a stored key names: any of the 20 coins by ticker, else an
    // offered instrument by id, ignoring case.
    static std::optional<MarketInstrument> instrument(std::string_view key);

    // The quantity rule: never negative, never for an index, whole coins for the three gold coins.
    static bool valid(const Decimal& amount, const std::optional<MarketInstrument>& item);
};

} // namespace tirak
