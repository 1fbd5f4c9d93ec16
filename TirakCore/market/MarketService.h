#pragma once

// The owner of the crypto snapshot in one process. It adopts a newer snapshot
// that another process wrote to "markets.json", refreshes from the three
// exchanges on demand (one refresh at a time; later callers join it), and
// writes the result back with the coordinated atomic write, keeping a
// snapshot that another process wrote after this refresh began. A file that
// cannot be read or decoded is moved aside when first met, never written over;
// the window's service also tells the copies the other program set aside
// (SharedDataFile).

#include "TirakCore/market/MarketHTTP.h"
#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/storage/SharedDataFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace tirak {

class MarketService {
public:
    // A snapshot younger than this is returned by a refresh that is not forced.
    static constexpr std::chrono::seconds reuseAge{25};

    // Reads the quotes of one pass; it must never throw and should stop early when asked.
    using QuoteSource = std::function<std::vector<MarketQuote>(MarketHTTP& http, std::stop_token stop)>;

    struct Options {
        std::shared_ptr<Clock> clock = Clock::system();
        // Empty: the three exchanges at the configured addresses.
        QuoteSource quotes;
        MarketHTTP::Options http{};
        // The window's service: it also tells the copies of the cache that any
        // program set aside, until a notice has shown them.
        bool tellsCopiesSetAside = false;
    };

    // Without a cache file the snapshot lives in memory only.
    explicit MarketService(std::optional<std::filesystem::path> cacheFile,
                           std::shared_ptr<HttpClient> client = HttpClient::shared());
    MarketService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> client, Options options);
    MarketService(const MarketService&) = delete;
    MarketService& operator=(const MarketService&) = delete;

    // The snapshot in memory, after adopting the file's when that one is later.
    MarketSnapshot cached();

    // A snapshot at most 25 s old unless forced, the result of a new refresh,
    // or that of the refresh already running. Blocks until it is known; never
    // fails. A caller already stopped gets cached() without a request.
    MarketSnapshot refresh(bool force, std::stop_token caller = {});

    // Stops the running refresh, if any: its quotes are dropped and it ends with cached().
    void cancelRefresh();

    // The newest copy of the cache set aside that this service tells: one it
    // moved aside itself, or (with tellsCopiesSetAside) one that another
    // program or an earlier start set aside and no notice has told yet; kept
    // for the rest of the run, none while there is none. From memory.
    std::optional<SetAsideFile> unreadableCache();

private:
    struct InFlight {
        std::shared_future<MarketSnapshot> result;
        std::stop_source stop;
    };

    // The file's snapshot; a file that cannot be read or decoded is set aside.
    std::optional<MarketSnapshot> readFile();
    MarketSnapshot run(const MarketSnapshot& current, Date startedAt, std::stop_token stop);
    MarketSnapshot publish(const MarketSnapshot& snapshot, Date startedAt);

    const std::optional<std::filesystem::path> cacheFile_;
    const std::shared_ptr<Clock> clock_;
    const QuoteSource quotes_;
    // Made once, so cooldowns after a 429 carry over between refreshes.
    const std::unique_ptr<MarketHTTP> http_;
    std::optional<SharedDataFile> file_; // with a cache file

    std::mutex mutex_;
    MarketSnapshot memory_;
    std::optional<InFlight> inFlight_;
};

} // namespace tirak
