#pragma once

// Why a price history could not be had. The chart treats every kind alike;
// the kinds stay apart for logs and tests.

#include "TirakCore/platform/HttpClient.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace tirak {

struct MarketHistoryError {
    enum class Kind {
        unavailable,         // the maker's server is not configured; nothing was sent
        transport,           // the request failed: time-out, network, cancellation, body over the cap
        badServerResponse,   // an answer with a status other than 200
        decoding,            // the body is not the answer's JSON shape
        cannotParseResponse, // the answer decoded but failed a check
    };

    Kind kind = Kind::decoding;
    HttpError cause{};   // the transport's error, unchanged, for `transport`
    std::string message; // what failed, for logs

    bool operator==(const MarketHistoryError&) const = default;
};

std::string_view toString(MarketHistoryError::Kind kind);
std::ostream& operator<<(std::ostream& out, MarketHistoryError::Kind kind);
std::ostream& operator<<(std::ostream& out, const MarketHistoryError& error);

} // namespace tirak
