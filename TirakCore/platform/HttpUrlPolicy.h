#pragma once

// Which URLs the programs may fetch: https anywhere; plain http only on the
// loopback interface, where the tests run their servers, and only once the
// tests have allowed it. A shipped program never allows it.

#include "TirakCore/platform/HttpClient.h"

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

// "localhost", 127.0.0.0/8 or [::1].
bool isLoopbackHost(std::string_view host);

// A URL whose host is a loopback host; false for anything unparsable.
bool isLoopbackUrl(std::string_view url);

// Allows (or forbids again) plain http to loopback hosts for this process.
// Only the test main and the loopback test server call it.
void allowLoopbackPlainHttp(bool allowed);
bool loopbackPlainHttpAllowed();

// Nothing when the URL may be fetched; otherwise the refusal (invalidURL or notAllowed).
std::optional<HttpError> checkHttpUrl(std::string_view url);

// A redirect must lead to a URL that may be fetched, and never from https down to http.
std::optional<HttpError> checkHttpRedirect(std::string_view from, std::string_view to);

// "scheme://host:port" in lower case (the port always given), or none for an unparsable URL.
std::optional<std::string> httpOrigin(std::string_view url);

// Same scheme, host and port: credentials may follow a redirect only within one origin.
bool isSameHttpOrigin(std::string_view a, std::string_view b);

} // namespace tirak
