#pragma once

// Which URLs the programs may fetch: https anywhere, plain http only on the
// loopback interface, where the tests run their servers.

#include "TirakCore/platform/HttpClient.h"

#include <optional>
#include <string_view>

namespace tirak {

// "localhost", 127.0.0.0/8 or [::1].
bool isLoopbackHost(std::string_view host);

// A URL whose host is a loopback host; false for anything unparsable.
bool isLoopbackUrl(std::string_view url);

// Nothing when the URL may be fetched; otherwise the refusal (invalidURL or notAllowed).
std::optional<HttpError> checkHttpUrl(std::string_view url);

// A redirect must lead to a URL that may be fetched, and never from https down to http.
std::optional<HttpError> checkHttpRedirect(std::string_view from, std::string_view to);

// Same scheme, host and port: credentials may follow a redirect only within one origin.
bool isSameHttpOrigin(std::string_view a, std::string_view b);

} // namespace tirak
