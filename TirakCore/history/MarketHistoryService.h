#pragma once

// The client of the maker's price-history endpoint "api/market/history":
// past prices of one instrument over one range, checked strictly. Nothing is
// cached or retried here. It holds no state of its own, so any number of
// fetches may run at once from any threads.

#include "TirakCore/history/MarketHistoryRange.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/HttpClient.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tirak {

class MarketHistoryService {
public:
    struct Options {
        std::chrono::milliseconds timeout = std::chrono::seconds(22);
        // 2000 points take well under 100 KiB; a larger answer is refused unread.
        std::size_t maxBodySize = 1024 * 1024;
    };

    explicit MarketHistoryService(std::shared_ptr<HttpClient> client = HttpClient::shared());
    MarketHistoryService(std::shared_ptr<HttpClient> client, Options options);

    // The process-wide instance over the shared HTTP client.
    static const MarketHistoryService& live();

    // The request's address under the server's base: "api/market/history"
    // with "asset", "range" and, when given, "provider", in this order.
    static std::string requestURL(std::string_view server, const MarketInstrument& item, MarketHistoryRange range,
                                  const std::optional<std::string>& preferredProvider);

    // Asks the server named "maker" in the configuration and returns the
    // answer when it passes every check. Blocks until then; stopping
    // `cancellation` ends the request as a cancelled transport error.
    MarketHistoryResult fetch(const MarketInstrument& item, MarketHistoryRange range,
                              const std::optional<std::string>& preferredProvider,
                              std::stop_token cancellation = {}) const;

private:
    std::shared_ptr<HttpClient> client_;
    Options options_;
};

} // namespace tirak
