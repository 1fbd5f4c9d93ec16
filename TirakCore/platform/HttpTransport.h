#pragma once

// The HTTP client over libcurl. Any number of threads may call perform() at
// once: every transfer of the process runs in one multi handle, driven by a
// thread of its own, whose connection cache is the process's one pool, so
// later requests to the same host (in this pass or the next, from any client
// object) reuse its connections instead of connecting again.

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
