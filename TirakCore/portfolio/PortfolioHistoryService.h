#pragma once

// The keeper of the portfolio's price history: one copy in memory, loaded
// from "portfolio-market-history.json" on first use, filled from the rate
// site's yearly archives, exchange candles and the world-gold history, and
// written back atomically under the file's lock after every change. Only
// this service writes the file; it is never re-read once loaded. A file that
// cannot be read or decoded is moved aside, never written over; the window's
// service also tells the copies another start set aside (SharedDataFile).
//
// Every method blocks and may be called from any thread. One lock guards the
// state and is never held across a download or a file access. Concurrent
// refreshes that need the same source share its one download; a source is
// downloaded at most once per 300 s, never within 6 hours of its last merge
// on the same UTC day, and at most four downloads run at once, whatever
// the number of refreshes.

#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/portfolio/PortfolioHistoryProvider.h"
#include "TirakCore/portfolio/PortfolioHistorySource.h"
#include "TirakCore/storage/SharedDataFile.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace tirak {

class PortfolioHistoryService final : public PortfolioHistoryProvider {
public:
    struct Options {
        std::optional<PortfolioHistorySource::Hosts> hosts; // none: from the configuration
        std::chrono::milliseconds timeout = PortfolioHistorySource::timeout;
        // A yearly archive is a few hundred KiB; anything far larger is refused unread.
        std::size_t maxBodySize = 4 * 1024 * 1024;
        std::size_t concurrency = 4; // downloads at once
        // The window's service: it also tells the copies of the file that any
        // program set aside, until a notice has shown them.
        bool tellsCopiesSetAside = false;
    };

    static constexpr std::chrono::seconds retrySpacing{300};
    static constexpr std::chrono::seconds mergeSpacing{21'600};
    // `checked` entries this old are forgotten (46 days).
    static constexpr std::chrono::seconds checkedLifetime{3'974'400};

    // Without a cache file the history lives in memory only.
    explicit PortfolioHistoryService(std::optional<std::filesystem::path> cacheFile,
                                     std::shared_ptr<HttpClient> session = HttpClient::shared());
    PortfolioHistoryService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> session,
                            Options options);
    PortfolioHistoryService(const PortfolioHistoryService&) = delete;
    PortfolioHistoryService& operator=(const PortfolioHistoryService&) = delete;

    // A missing, unreadable or undecodable file gives the empty history; a
    // file that exists is then moved aside (SetAsideFiles).
    VersionedHistory cached() override;
    VersionedHistory refresh(const InstrumentSet& held, Date at, std::stop_token stop = {}) override;
    VersionedHistory record(const FiatSnapshot& fiat, Date at) override;
    std::optional<SetAsideFile> unreadableCache() override;

    // The sources a refresh at `at` downloads for the held instruments, in
    // the order they are started: the archives of the Solar Hijri years of
    // today and of a month and three days before, the world-gold history for
    // the world ounce, and candles for every held coin but USDT, BTC and ETH.
    static std::vector<PortfolioHistorySource> sources(const InstrumentSet& held, Date at);

    // The first day a refresh at `at` asks for: a Solar Hijri month and three days back.
    static std::int64_t earliestDay(std::int64_t today);

private:
    void load();
    void update(const PortfolioHistorySource& source, std::int64_t earliest, std::int64_t today, Date now);
    PortfolioHistorySource::Series download(const PortfolioHistorySource& source, std::int64_t earliest,
                                            std::int64_t today);
    // Merges a download into memory; true when the history changed. Call with `mutex_` held.
    bool mergeLocked(const PortfolioHistorySource::Series& series, const PortfolioHistorySource& source, Date now);
    // Writes memory's history unless a newer or equal revision is already on file.
    void persist();
    VersionedHistory currentLocked() const;

    const std::optional<std::filesystem::path> cacheFile_;
    const std::shared_ptr<HttpClient> session_;
    const PortfolioHistorySource::Hosts hosts_;
    const Options options_;
    std::optional<SharedDataFile> file_; // with a cache file

    mutable std::mutex mutex_;
    std::optional<PortfolioHistory> history_;
    std::uint64_t revision_ = 0;
    std::uint64_t writtenRevision_ = 0;
    std::map<PortfolioHistorySource, std::shared_future<void>> pending_;
    std::map<PortfolioHistorySource, Date> attempted_;
    std::size_t downloading_ = 0;
    std::condition_variable slotFreed_;
};

} // namespace tirak
