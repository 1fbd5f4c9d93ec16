#include "TirakCore/portfolio/PortfolioHistoryService.h"

#include "TirakCore/platform/Concurrency.h"
#include "TirakCore/platform/SharedFile.h"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

namespace tirak {

namespace {

// Within [0, span) after `since`; a time ahead of `now` (the clock was set back) is not recent.
bool isRecent(Date since, Date now, std::chrono::seconds span)
{
    const auto age = now - since;
    return age >= std::chrono::microseconds::zero() && age < span;
}

} // namespace

PortfolioHistoryService::PortfolioHistoryService(std::optional<std::filesystem::path> cacheFile,
                                                 std::shared_ptr<HttpClient> session)
    : PortfolioHistoryService(std::move(cacheFile), std::move(session), Options{})
{
}

PortfolioHistoryService::PortfolioHistoryService(std::optional<std::filesystem::path> cacheFile,
                                                 std::shared_ptr<HttpClient> session, Options options)
    : cacheFile_(std::move(cacheFile))
    , session_(session ? std::move(session) : HttpClient::shared())
    , hosts_(options.hosts ? *options.hosts : PortfolioHistorySource::Hosts::fromConfiguration())
    , options_(std::move(options))
{
    if (cacheFile_)
        file_.emplace(*cacheFile_, [](const std::string& bytes) { return PortfolioHistory::decode(bytes).has_value(); },
                      SharedDataFile::Options{options_.tellsCopiesSetAside ? SharedDataFile::Copies::atReads
                                                                            : SharedDataFile::Copies::own});
}

std::int64_t PortfolioHistoryService::earliestDay(std::int64_t today)
{
    return PortfolioDay{today}.monthAgo().number - 3;
}

std::vector<PortfolioHistorySource> PortfolioHistoryService::sources(const InstrumentSet& held, Date at)
{
    std::set<PortfolioHistorySource> result;
    const std::int64_t today = PortfolioDay::containing(at).number;
    result.insert(PortfolioHistorySource::archive(PortfolioHistorySource::solarYear(today)));
    result.insert(PortfolioHistorySource::archive(PortfolioHistorySource::solarYear(earliestDay(today))));
    for (const MarketInstrument& item : held) {
        if (item.asMetal() == MetalAsset::worldOunce) result.insert(PortfolioHistorySource::worldGold());
        // The archives already carry tether, Bitcoin and Ether.
        if (const auto coin = item.asCrypto();
            coin && *coin != CryptoAsset::usdt && *coin != CryptoAsset::btc && *coin != CryptoAsset::eth)
            result.insert(PortfolioHistorySource::candles(*coin));
    }
    return {result.begin(), result.end()};
}

void PortfolioHistoryService::load()
{
    {
        std::lock_guard lock(mutex_);
        if (history_) return;
    }
    // A file that is no history is kept aside before anything is written over it; the history starts afresh.
    std::optional<PortfolioHistory> onFile;
    if (file_) onFile = file_->read([](const std::string& bytes) { return PortfolioHistory::decode(bytes); });
    std::lock_guard lock(mutex_);
    if (history_) return;
    history_ = onFile ? std::move(*onFile) : PortfolioHistory::empty();
}

std::optional<SetAsideFile> PortfolioHistoryService::unreadableCache()
{
    if (!file_) return std::nullopt;
    return file_->copyToTell();
}

VersionedHistory PortfolioHistoryService::currentLocked() const { return VersionedHistory{*history_, revision_}; }

VersionedHistory PortfolioHistoryService::cached()
{
    load();
    std::lock_guard lock(mutex_);
    return currentLocked();
}

VersionedHistory PortfolioHistoryService::record(const FiatSnapshot& fiat, Date at)
{
    load();
    bool changed = false;
    VersionedHistory result;
    {
        std::lock_guard lock(mutex_);
        PortfolioHistory next = *history_;
        if (next.record(fiat, at)) {
            history_ = std::move(next);
            ++revision_;
            changed = true;
        }
        result = currentLocked();
    }
    if (changed) persist();
    return result;
}

VersionedHistory PortfolioHistoryService::refresh(const InstrumentSet& held, Date at, std::stop_token stop)
{
    if (held.empty()) return cached();
    load();
    const std::int64_t today = PortfolioDay::containing(at).number;
    const std::int64_t earliest = earliestDay(today);
    std::vector<std::function<bool(std::stop_token)>> jobs;
    for (const PortfolioHistorySource& source : sources(held, at))
        jobs.push_back([this, source, earliest, today, at](std::stop_token) {
            update(source, earliest, today, at);
            return true;
        });
    runBounded(jobs, options_.concurrency, stop);
    return cached();
}

void PortfolioHistoryService::update(const PortfolioHistorySource& source, std::int64_t earliest, std::int64_t today,
                                     Date now)
{
    std::promise<void> done;
    {
        std::unique_lock lock(mutex_);
        // Another refresh is downloading this source: its result serves this one too.
        for (auto running = pending_.find(source); running != pending_.end(); running = pending_.find(source)) {
            const std::shared_future<void> finished = running->second;
            lock.unlock();
            finished.wait();
            lock.lock();
        }
        if (const auto merged = history_->checked.find(source.key());
            merged != history_->checked.end() && PortfolioDay::containing(merged->second).number == today
            && isRecent(merged->second, now, mergeSpacing))
            return;
        if (const auto tried = attempted_.find(source);
            tried != attempted_.end() && isRecent(tried->second, now, retrySpacing))
            return;
        attempted_.insert_or_assign(source, now);
        pending_.emplace(source, done.get_future().share());
    }

    bool changed = false;
    // Whatever happens to the download, waiters are released and the source leaves `pending_`.
    struct Release {
        PortfolioHistoryService& service;
        const PortfolioHistorySource& source;
        std::promise<void>& done;
        ~Release()
        {
            {
                std::lock_guard lock(service.mutex_);
                service.pending_.erase(source);
            }
            done.set_value();
        }
    };
    {
        Release release{*this, source, done};
        const PortfolioHistorySource::Series series = download(source, earliest, today);
        std::lock_guard lock(mutex_);
        changed = mergeLocked(series, source, now);
    }
    if (changed) persist();
}

PortfolioHistorySource::Series PortfolioHistoryService::download(const PortfolioHistorySource& source,
                                                                 std::int64_t earliest, std::int64_t today)
{
    auto request = source.request(earliest, today, hosts_);
    if (!request) return {};
    request->timeout = options_.timeout;
    request->maxBodySize = options_.maxBodySize;
    // Overlapping refreshes share the limit too.
    {
        std::unique_lock lock(mutex_);
        slotFreed_.wait(lock, [&] { return downloading_ < std::max<std::size_t>(options_.concurrency, 1); });
        ++downloading_;
    }
    const HttpResult result = session_->perform(*request);
    {
        std::lock_guard lock(mutex_);
        --downloading_;
    }
    slotFreed_.notify_one();
    if (!result || result->status != 200) return {};
    return source.decode(result->body, earliest, today);
}

bool PortfolioHistoryService::mergeLocked(const PortfolioHistorySource::Series& series,
                                          const PortfolioHistorySource& source, Date now)
{
    // An empty download leaves `checked` alone, so the source is tried again after the retry spacing.
    if (series.empty()) return false;
    PortfolioHistory& history = *history_;
    const std::string key = source.key();
    // Merged at this very moment already. A merge time ahead of now (the clock
    // was set back) counts as none, so it cannot hold merges off for hours.
    if (const auto previous = history.checked.find(key);
        previous != history.checked.end() && previous->second == now)
        return false;

    for (const auto& [seriesKey, days] : series) {
        auto& stored = history.series[seriesKey];
        for (const auto& [day, value] : days) stored.insert_or_assign(day, value);
    }
    const std::int64_t cutoff = PortfolioDay::containing(now).number - PortfolioHistory::keptDays;
    for (auto& [seriesKey, days] : history.series)
        std::erase_if(days, [&](const auto& entry) { return entry.first < cutoff; });
    history.checked.insert_or_assign(key, now);
    std::erase_if(history.checked, [&](const auto& entry) { return now - entry.second >= checkedLifetime; });
    ++revision_;
    return true;
}

void PortfolioHistoryService::persist()
{
    if (!cacheFile_) return;
    std::error_code ignored;
    std::filesystem::create_directories(cacheFile_->parent_path(), ignored);
    // The file's lock orders this program's writers with each other and with
    // the other instance; whoever holds it writes the newest history in memory.
    // A file changed since it was read or written here that is no history now
    // is kept, not written over. A failed write leaves memory to the next change.
    std::uint64_t revision = 0;
    const auto failure = file_->write([&]() -> std::optional<std::string> {
        std::optional<PortfolioHistory> latest;
        {
            std::lock_guard lock(mutex_);
            if (revision_ <= writtenRevision_) return std::nullopt;
            latest = *history_;
            revision = revision_;
        }
        return latest->encode();
    });
    if (failure || revision == 0) return;
    std::lock_guard lock(mutex_);
    if (revision > writtenRevision_) writtenRevision_ = revision;
}

} // namespace tirak
