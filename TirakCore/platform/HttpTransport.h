#pragma once

// The HTTP client over libcurl. Any number of threads may call perform() at
// once: each call takes a handle pair of its own from a process-wide pool,
// which keeps the connections it opened, so later requests to the same host
// (in this pass or the next) reuse them instead of connecting again.

#include "TirakCore/platform/HttpClient.h"

#include <string>

namespace tirak {

class HttpTransport final : public HttpClient {
public:
    struct Options {
        // Sent unless the request carries its own "User-Agent".
        std::string userAgent = defaultUserAgent();
        int maxRedirects = 5;
    };

    HttpTransport();
    explicit HttpTransport(Options options);

    HttpResult perform(const HttpRequest& request) override;

    const Options& options() const { return options_; }

    static std::string defaultUserAgent();

private:
    Options options_;
};

} // namespace tirak
