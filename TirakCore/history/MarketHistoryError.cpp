/*
 * Gives history errors a readable form: the kind, the transport cause in parentheses for that
 * kind, then the message if it is not empty.
 */
#include "TirakCore/history/MarketHistoryError.h"

#include <ostream>

namespace tirak {

std::string_view toString(MarketHistoryError::Kind kind)
{
    switch (kind) {
    case MarketHistoryError::Kind::unavailable: return "unavailable";
    case MarketHistoryError::Kind::transport: return "transport";
    case MarketHistoryError::Kind::badServerResponse: return "badServerResponse";
    case MarketHistoryError::Kind::decoding: return "decoding";
    case MarketHistoryError::Kind::cannotParseResponse: return "cannotParseResponse";
    }
    // Reached for a value that is no enumerator; without a default label the compiler can warn
    // when a new kind has no case.
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, MarketHistoryError::Kind kind) { return out << toString(kind); }

std::ostream& operator<<(std::ostream& out, const MarketHistoryError& error)
{
    out << error.kind;
    if (error.kind == MarketHistoryError::Kind::transport) out << " (" << error.cause << ")";
    if (!error.message.empty()) out << ": " << error.message;
    return out;
}

} // namespace tirak
