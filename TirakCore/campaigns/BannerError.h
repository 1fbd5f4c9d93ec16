#pragma once

// Why a call to the maker's server did not succeed. The three server verdicts
// come first; the other kinds say the request never got a verdict. No error
// text ever holds the installation identifier.

#include "TirakCore/platform/HttpClient.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tirak {

// The server's verdict on a request that reached it.
enum class BannerFailure {
    invalid,   // address not formable, answer refused, malformed or unacceptable, or an unexpected status
    inactive,  // the campaign is over: 410, or the offer expired before an event was delivered
    retryable, // a passing condition: 408, 425, 429, 500-599
};

std::string_view toString(BannerFailure failure);
std::ostream& operator<<(std::ostream& out, BannerFailure failure);

struct BannerError {
    enum class Kind {
        failure,     // `failure` holds the verdict
        transport,   // `cause` holds the transport's error (offline, time-out, answer over its cap …)
        decoding,    // an activity or support answer without its required member
        cancelled,   // the caller stopped the call
        unavailable, // no usable server origin is configured; nothing was sent
    };

    Kind kind = Kind::failure;
    BannerFailure failure = BannerFailure::invalid;
    HttpError cause{};
    std::string message; // what failed, for tests and logs

    static BannerError of(BannerFailure failure, std::string message = {})
    {
        return {Kind::failure, failure, {}, std::move(message)};
    }
    static BannerError transportError(HttpError cause) { return {Kind::transport, BannerFailure::invalid, std::move(cause), {}}; }
    static BannerError decodingError(std::string message) { return {Kind::decoding, BannerFailure::invalid, {}, std::move(message)}; }
    static BannerError cancelledError() { return {Kind::cancelled, BannerFailure::invalid, {}, "cancelled"}; }
    static BannerError unavailableError() { return {Kind::unavailable, BannerFailure::invalid, {}, "no usable address for the maker's server"}; }

    bool is(BannerFailure verdict) const { return kind == Kind::failure && failure == verdict; }

    bool operator==(const BannerError&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BannerError& error);

// A value or the error that prevented it.
template <class T>
class BannerResult {
public:
    BannerResult(T value) : value_(std::move(value)) {}          // NOLINT(google-explicit-constructor)
    BannerResult(BannerError error) : value_(std::move(error)) {} // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(value_); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(value_); }
    T value() && { return std::get<T>(std::move(value_)); }
    const T* operator->() const { return &value(); }
    const T& operator*() const& { return value(); }
    const BannerError& error() const { return std::get<BannerError>(value_); }

private:
    std::variant<T, BannerError> value_;
};

// Success of a call without a value.
using BannerStatus = std::optional<BannerError>;

} // namespace tirak
