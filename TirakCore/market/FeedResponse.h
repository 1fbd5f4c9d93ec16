#pragma once

// What the exchange client hands the quote feeds: an answer's body with the
// time it speaks for, or why there is none.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <variant>

namespace tirak {

struct FeedResponse {
    std::string data; // the body, byte for byte
    Date checked;     // when the body was observed: the server's time, less the age of a cached copy

    bool operator==(const FeedResponse&) const = default;
};

struct FeedError {
    enum class Kind {
        throttled,   // the host answered 429 now, or is still cooling down from one
        badResponse, // a status other than 2xx and 429
        transport,   // the request failed (time-out, network, cancellation, body over the cap)
    };

    Kind kind = Kind::badResponse;
    // The transport's error, unchanged, for `transport`.
    HttpError cause{};

    bool operator==(const FeedError&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FeedError& error);

// A response or the error that prevented one.
class FeedResult {
public:
    FeedResult(FeedResponse response) : value_(std::move(response)) {} // NOLINT(google-explicit-constructor)
    FeedResult(FeedError error) : value_(std::move(error)) {}          // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<FeedResponse>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const FeedResponse& value() const { return std::get<FeedResponse>(value_); }
    const FeedResponse* operator->() const { return &value(); }

    // Only when !ok().
    const FeedError& error() const { return std::get<FeedError>(value_); }

    bool operator==(const FeedResult&) const = default;

private:
    std::variant<FeedResponse, FeedError> value_;
};

} // namespace tirak
