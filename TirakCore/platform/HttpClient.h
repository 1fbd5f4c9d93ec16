#pragma once

// Requests, answers and errors of the HTTP layer, and the interface services
// are given so that tests can hand them a recording fake instead of the network.

#include "TirakCore/platform/HttpHeaders.h"

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

namespace tirak {

enum class HttpMethod { get, post };

// Every answer from outside is capped; a few MiB hold any feed the programs read.
inline constexpr std::size_t defaultMaxBodySize = 4 * 1024 * 1024;

struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    std::string url;
    HttpHeaders headers;
    std::string body; // sent with POST only
    // The whole request, redirects included. Zero or less times out at once.
    std::chrono::milliseconds timeout{30'000};
    std::size_t maxBodySize = defaultMaxBodySize;
    // False: a 3xx answer is the final answer and its Location is not followed.
    bool followRedirects = true;
    // Zero or less: no limit. Otherwise the request fails as timed out when no
    // byte moves for this long (connecting included), whatever time is left.
    std::chrono::milliseconds idleTimeout{0};
    // Stopping it aborts the request in flight with `HttpErrorKind::cancelled`.
    std::stop_token cancellation;

    friend bool operator==(const HttpRequest&, const HttpRequest&) = default;
};

// Any answer that is HTTP, whatever its status: a 404 or 500 is a response, not an error.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers; // of the final answer after redirects
    std::string body;
    std::string effectiveUrl;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    friend bool operator==(const HttpResponse&, const HttpResponse&) = default;
};

enum class HttpErrorKind {
    invalidURL, // not a URL with scheme and host
    notAllowed, // scheme or host refused: https only, plain http for loopback hosts only
    timedOut,
    cancelled,
    tooLarge, // body over the request's cap, announced or received
    network,  // refused connection, DNS, TLS, truncated body, too many redirects …
};

std::string_view toString(HttpErrorKind kind);

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::network;
    std::string message;

    friend bool operator==(const HttpError&, const HttpError&) = default;
};

std::ostream& operator<<(std::ostream& out, HttpErrorKind kind);
std::ostream& operator<<(std::ostream& out, const HttpError& error);

// A response or the error that prevented one.
class HttpResult {
public:
    HttpResult(HttpResponse response)
        : value_(std::move(response))
    {
    }
    HttpResult(HttpError error)
        : value_(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<HttpResponse>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const HttpResponse& value() const& { return std::get<HttpResponse>(value_); }
    HttpResponse value() && { return std::get<HttpResponse>(std::move(value_)); }
    const HttpResponse* operator->() const { return &value(); }
    const HttpResponse& operator*() const& { return value(); }

    // Only when !ok().
    const HttpError& error() const { return std::get<HttpError>(value_); }

    friend bool operator==(const HttpResult&, const HttpResult&) = default;

private:
    std::variant<HttpResponse, HttpError> value_;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Blocks until the answer is complete or the request fails; never throws.
    // Safe to call from many threads at once.
    virtual HttpResult perform(const HttpRequest& request) = 0;

    // The process-wide libcurl client.
    static std::shared_ptr<HttpClient> shared();
};

} // namespace tirak
