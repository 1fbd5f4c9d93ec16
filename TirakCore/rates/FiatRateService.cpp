/*
 * Keeps an in-memory rate snapshot in step with a cache file shared between processes, and
 * refreshes its two parts, board and listings, independently. refreshPart() decides whether a part
 * needs work, runPart() reserves it through a marker file, a fetch turns the network answers into
 * an Update function, and publish() applies that to the newest snapshot. mutex_ guards the
 * snapshot, the running parts, the local reservations and the currency table. File reads, requests
 * and waits happen without it; where both locks are needed, the file's comes first, and reversing
 * that order could deadlock.
 */
#include "TirakCore/rates/FiatRateService.h"

#include "TirakCore/listed/CommodityBulletin.h"
#include "TirakCore/listed/TehranExchangeFeed.h"
#include "TirakCore/listed/WorldListedFeed.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/rates/GoldSpotFeed.h"
#include "TirakCore/rates/NerkhAraFeed.h"
#include "TirakCore/rates/TehranMarketFeed.h"

#include <condition_variable>
#include <iostream>
#include <set>
#include <system_error>
#include <thread>

namespace tirak {

namespace {

std::optional<Date> checkTime(const FiatSnapshot& snapshot, FiatRateService::Part part)
{
    return part == FiatRateService::Part::board ? snapshot.checkedAt : snapshot.listedCheckedAt;
}

// A missing check time counts as the distant past.
bool checkedBefore(const FiatSnapshot& snapshot, FiatRateService::Part part, Date since)
{
    const auto checked = checkTime(snapshot, part);
    // The comparison is strict, so a part checked exactly at `since` counts as already done.
    return !checked || *checked < since;
}

std::optional<Date> markerDate(const std::optional<std::string>& bytes)
{
    // A missing or unreadable marker gives none, which reserve() treats as no reservation, so a
    // damaged marker is simply overwritten.
    if (!bytes) return std::nullopt;
    const auto json = parseJson(*bytes);
    return json ? dateValue(*json) : std::nullopt;
}

} // namespace

FiatRateService::Hosts FiatRateService::Hosts::fromConfiguration()
{
    const Configuration& configuration = Configuration::current();
    return Hosts{configuration.service("nerkhAra"), configuration.service("nerkhsanj"), configuration.service("goldSpot"),
                 configuration.service("currencyTable"), configuration.service("currencyTableMirror")};
}

FiatRateService::FiatRateService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> session)
    : FiatRateService(std::move(cacheFile), std::move(session), Options{})
{
}

FiatRateService::FiatRateService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> session,
                                 Options options)
    : cacheFile_(std::move(cacheFile))
    , session_(session ? std::move(session) : HttpClient::shared())
    , clock_(options.clock ? std::move(options.clock) : Clock::system())
    , hosts_(options.hosts ? std::move(*options.hosts) : Hosts::fromConfiguration())
    , iranListings_(options.iranListings ? std::move(options.iranListings)
                                         : ListingFeed([](HttpClient& http, std::stop_token stop) {
                                               return IranListedMarkets::fetch(http, std::move(stop));
                                           }))
    , worldListings_(options.worldListings ? std::move(options.worldListings)
                                           : ListingFeed([](HttpClient& http, std::stop_token stop) {
                                                 return WorldListedMarkets::fetch(http, std::move(stop));
                                             }))
    , commodityBulletin_(options.commodityBulletin ? std::move(options.commodityBulletin)
                                                   : BulletinReader(WorldListedMarkets::commodityBulletin))
    , timing_(options.timing)
    , memory_(FiatSnapshot::empty())
{
    if (cacheFile_)
        file_.emplace(*cacheFile_, [](const std::string& bytes) { return FiatSnapshot::decode(bytes).has_value(); },
                      SharedDataFile::Options{options.tellsCopiesSetAside ? SharedDataFile::Copies::atReads
                                                                          : SharedDataFile::Copies::own});
}

std::filesystem::path FiatRateService::markerPath(const std::filesystem::path& cacheFile, Part part)
{
    std::filesystem::path marker = cacheFile;
    // The suffix is appended to the file name itself: a cache "rates.json" gets
    // "rates.json.last-request" beside it. Each part has its own marker, so a reserved board does
    // not hold back the listings.
    marker += part == Part::board ? ".last-request" : ".last-listed-request";
    return marker;
}

std::optional<FiatSnapshot> FiatRateService::readFile()
{
    if (!file_) return std::nullopt;
    // Said at the first read, not only after a refresh that may never reach the network.
    return file_->read(FiatSnapshot::decode);
}

// The caller must hold mutex_. A snapshot without a revision sorts below one that has a revision,
// so it cannot replace dated data in memory.
void FiatRateService::adoptLocked(std::optional<FiatSnapshot> onFile, bool orEqual)
{
    if (!onFile) return;
    const auto revision = onFile->revision();
    const auto current = memory_.revision();
    // A file dated far ahead comes from a wrong clock; it would block every later refresh.
    if (revision && *revision - clock_->now() > futureTolerance) return;
    // With orEqual, a file of the same revision also replaces memory; without it, only a strictly
    // newer file does.
    if (orEqual ? revision >= current : revision > current) memory_ = std::move(*onFile);
}

FiatSnapshot FiatRateService::cached()
{
    // The file is read before the mutex is taken, so slow disk access does not block other
    // callers. If memory advanced meanwhile, adoptLocked() keeps the newer state.
    auto onFile = readFile();
    std::lock_guard lock(mutex_);
    adoptLocked(std::move(onFile), false);
    return memory_;
}

std::optional<SetAsideFile> FiatRateService::unreadableCache()
{
    if (!file_) return std::nullopt;
    return file_->copyToTell();
}

FiatSnapshot FiatRateService::refresh(bool force, std::stop_token caller)
{
    {
        // The board runs on its own thread and the listings on this one. The jthread joins at the
        // end of the block, so the snapshot returned below is taken after both parts have ended.
        std::jthread board([&] { refreshPart(Part::board, force, caller); });
        refreshPart(Part::listings, force, caller);
    }
    return cached();
}

FiatSnapshot FiatRateService::refreshBoard(bool force, std::stop_token caller)
{
    refreshPart(Part::board, force, caller);
    return cached();
}

void FiatRateService::cancelRefresh()
{
    std::lock_guard lock(mutex_);
    // This only asks the running parts to stop and does not wait for them. Parts started later get
    // a new stop source and are not affected.
    for (auto& [part, running] : inFlight_) running.stop.request_stop();
}

void FiatRateService::refreshPart(Part part, bool force, std::stop_token caller)
{
    if (caller.stop_requested()) return;
    const auto joinRunning = [&](std::unique_lock<std::mutex>& lock) {
        const auto running = inFlight_.find(part);
        if (running == inFlight_.end()) return false;
        // The shared future is copied while the lock is held, because the finishing run erases the
        // map entry it came from. Returning true means that the lock has been released and the
        // joined run is over.
        auto done = running->second.done;
        lock.unlock();
        done.wait();
        return true;
    };
    {
        std::unique_lock lock(mutex_);
        if (joinRunning(lock)) return;
    }

    const FiatSnapshot snapshot = cached();
    const Date start = clock_->now();
    // Even a forced refresh is skipped when the part was checked within forcedSkipWindow, so
    // repeated requests by the user do not each reach the network.
    const auto window = force || snapshot.needsCatalogUpgrade() ? forcedSkipWindow : skipWindow;
    if (const auto checked = checkTime(snapshot, part)) {
        const auto age = start - *checked;
        // A check time in the future never blocks a refresh.
        if (age >= Date::duration::zero() && age < window) return;
    }

    std::promise<void> finished;
    std::stop_source stop;
    {
        std::unique_lock lock(mutex_);
        // Another caller may have started the part while the file was read.
        if (joinRunning(lock)) return;
        // A caller stopped by now stops the part before its task exists; later only cancelRefresh() does.
        if (caller.stop_requested()) return;
        // This stands in for the marker file when that could not be written: the start time
        // remembered by runPart() holds back further attempts of this process for the same window.
        if (const auto local = localRequests_.find(part); local != localRequests_.end()) {
            const auto age = start - local->second;
            if (age >= -futureTolerance && age < reservationWindow) return;
        }
        // Copies of a stop_source share one state, so a stop requested through the map entry
        // reaches the token given to runPart() below.
        inFlight_.emplace(part, Running{finished.get_future().share(), stop});
    }

    // Every way out removes the entry and releases whoever joined.
    struct Finish {
        FiatRateService& service;
        Part part;
        std::promise<void>& finished;
        ~Finish()
        {
            {
                // The entry goes before the promise is fulfilled, so a joiner that wakes and
                // refreshes again does not find the finished run. As a destructor, this also runs
                // when runPart() throws; without it joiners would wait on an entry that never
                // leaves.
                std::lock_guard lock(service.mutex_);
                service.inFlight_.erase(part);
            }
            finished.set_value();
        }
    } finish{*this, part, finished};
    runPart(part, start, stop.get_token());
}

void FiatRateService::runPart(Part part, Date start, std::stop_token stop)
{
    if (cacheFile_) {
        const Reservation reservation = reserve(markerPath(*cacheFile_, part), start);
        if (const auto* existing = std::get_if<Existing>(&reservation)) {
            // Another run holds the reservation, so no request is sent; its result is picked up
            // from the cache file instead.
            waitForHolder(part, existing->since, stop);
            return;
        }
        if (std::holds_alternative<Failed>(reservation)) {
            std::lock_guard lock(mutex_);
            // A failed reservation does not prevent the refresh. The part is fetched anyway, and
            // only this process remembers the attempt.
            localRequests_[part] = start;
        }
    }
    const auto update = part == Part::board ? fetchBoard(stop) : fetchListings(stop);
    // A cancelled fetch publishes nothing, so the part's check time stays as it was and the data
    // do not look renewed.
    if (!update || stop.stop_requested()) return;
    publish(part, start, *update);
}

FiatRateService::Reservation FiatRateService::reserve(const std::filesystem::path& marker, Date at)
{
    std::error_code ignored;
    std::filesystem::create_directories(marker.parent_path(), ignored);

    // Failed is the starting value, so it also stands if the update ends before the function below
    // has run.
    Reservation result = Failed{};
    bool writing = false;
    const auto error = coordinatedUpdate(marker, [&](const FileContents& current) -> std::optional<std::string> {
        // The check and the write happen under one lock, so two processes never both acquire.
        if (const auto since = markerDate(current.bytes)) {
            const auto age = at - *since;
            // A marker slightly ahead of this clock still counts, up to futureTolerance. One
            // further ahead is ignored and replaced, so a wrong clock cannot block refreshes until
            // that date.
            if (age >= -futureTolerance && age < reservationWindow) {
                result = Existing{*since};
                return std::nullopt;
            }
        }
        writing = true;
        // Not synced: a reservation lost in a crash only lets the next start ask again.
        return dumpJson(jsonDate(at));
    }, {.unreadable = UnreadableFile::replace, .durability = Durability::transient});
    // The reservation is acquired only once the marker is really written. An existing reservation
    // leaves `writing` false and keeps its result.
    if (writing) result = error ? Reservation(Failed{}) : Reservation(Acquired{});
    return result;
}

void FiatRateService::waitForHolder(Part part, Date since, std::stop_token stop)
{
    std::mutex pauseMutex;
    std::condition_variable_any pause;
    for (int pauses = 0;;) {
        // An equal revision is adopted here: when this process published the
        // other part after the holder began, the holder's file carries that
        // same revision and differs only by the awaited part.
        auto onFile = readFile();
        std::optional<Date> checked;
        {
            std::lock_guard lock(mutex_);
            adoptLocked(std::move(onFile), true);
            checked = checkTime(memory_, part);
        }
        // The holder's marker carries its start time, so a check time at or after it means that
        // the awaited part has been published.
        if ((checked && *checked >= since) || stop.stop_requested()) return;

        std::unique_lock lock(pauseMutex);
        // The predicate is always false, which makes this a sleep that a stop request can cut
        // short.
        if (pause.wait_for(lock, stop, timing_.holderPause, [] { return false; }) || stop.stop_requested()) return;
        // The wait is bounded in case the holder died or failed. With holderPauses at 3, the file
        // is read three times with a pause after each; the caller's cached() then reads it once
        // more.
        if (++pauses >= timing_.holderPauses) return;
    }
}

std::optional<std::string> FiatRateService::fetchData(const std::optional<std::string>& base, std::string_view path,
                                                      std::chrono::milliseconds timeout, std::stop_token stop) const
{
    if (!base || stop.stop_requested()) return std::nullopt;
    HttpRequest request;
    request.url = joinURL(*base, path);
    request.headers.set("Accept", "application/json");
    request.timeout = timeout;
    request.cancellation = std::move(stop);
    HttpResult result = session_->perform(request);
    // A transport error and any status but 200 are treated alike: the source simply has no answer
    // this time.
    if (!result.ok() || result->status != 200) return std::nullopt;
    return std::move(result).value().body;
}

std::optional<FiatRateService::Update> FiatRateService::fetchBoard(std::stop_token stop)
{
    std::optional<std::string> nerkhAraBytes;
    std::optional<std::string> boardBytes;
    std::optional<std::string> spotBytes;
    {
        // The three sources are asked in parallel, each thread writing its own string. Both
        // jthreads join at the end of the block, so the strings are complete before they are
        // decoded.
        const auto timeout = timing_.sourceTimeout;
        std::jthread nerkhAra([&] { nerkhAraBytes = fetchData(hosts_.nerkhAra, NerkhAraFeed::path, timeout, stop); });
        std::jthread tehran([&] { boardBytes = fetchData(hosts_.nerkhsanj, TehranMarketFeed::path, timeout, stop); });
        spotBytes = fetchData(hosts_.goldSpot, GoldSpotFeed::path, timeout, stop);
    }
    if (stop.stop_requested()) return std::nullopt;

    const auto nerkhAra = nerkhAraBytes ? NerkhAraFeed::decode(*nerkhAraBytes) : std::nullopt;
    const auto tehran = boardBytes ? TehranMarketFeed::decode(*boardBytes) : std::nullopt;
    const auto spot = spotBytes ? GoldSpotFeed::decode(*spotBytes) : std::nullopt;

    // Each source is optional, and one that failed or did not decode just adds nothing. The rows
    // are joined in a fixed order, NerkhAra before the Tehran board, and duplicates are left for
    // updatingBoard().
    std::vector<FiatRate> rows = nerkhAra ? nerkhAra->rows() : std::vector<FiatRate>{};
    std::vector<MetalRate> metals = nerkhAra ? nerkhAra->metals() : std::vector<MetalRate>{};
    if (tehran) {
        const auto boardRows = tehran->rows();
        rows.insert(rows.end(), boardRows.begin(), boardRows.end());
        const auto boardMetals = tehran->metals();
        metals.insert(metals.end(), boardMetals.begin(), boardMetals.end());
    }
    if (spot)
        if (auto ounce = spot->quote()) metals.push_back(std::move(*ounce));
    // The bulletin reads the same bytes, whether or not they decoded as the rate feed.
    ListedQuotes bulletin = nerkhAraBytes ? commodityBulletin_(*nerkhAraBytes, clock_->now()) : ListedQuotes{};
    const auto referenceDollar = nerkhAra ? nerkhAra->dollarReference() : std::nullopt;

    requestTableIfNeeded(rows, referenceDollar.has_value(), stop);
    if (stop.stop_requested()) return std::nullopt;

    std::optional<GlobalCurrencyRates> global;
    {
        std::lock_guard lock(mutex_);
        global = globalRates_;
    }
    // The update owns copies of everything it needs and is applied later to whichever snapshot is
    // newest then, not to the one this refresh started from. That keeps changes made to the
    // snapshot while the requests ran.
    return Update([rows = std::move(rows), metals = std::move(metals), bulletin = std::move(bulletin), referenceDollar,
                   global = std::move(global), clock = clock_](const FiatSnapshot& snapshot) {
        return snapshot.updatingBoard(rows, metals, bulletin, referenceDollar, global, clock->now());
    });
}

void FiatRateService::requestTableIfNeeded(const std::vector<FiatRate>& rows, bool hasDollarReference,
                                           std::stop_token stop)
{
    const Date now = clock_->now();
    bool freshDollar = false;
    std::set<FiatCurrency::Value> covered;
    for (const FiatRate& row : rows) {
        if (row.isStale(now)) continue;
        freshDollar = freshDollar || row.currency == FiatCurrency::usd;
        // A NerkhAra price counts only while the site says which dollar it is quoted against.
        if (row.localSource != LocalRateSource::nerkhAra || hasDollarReference) covered.insert(row.currency);
    }
    // The table gives rates per dollar, so it is of use only with a fresh dollar price in toman,
    // and only while some currency still lacks a fresh price of its own.
    if (!freshDollar || covered.size() >= FiatCurrency::allCases().size()) return;
    {
        std::lock_guard lock(mutex_);
        if (globalCheckedAt_) {
            const auto age = now - *globalCheckedAt_;
            // The spacing depends on whether a table is held: tableSpacing applies once one was
            // accepted, tableRetrySpacing until then.
            const auto spacing = globalRates_ ? tableSpacing : tableRetrySpacing;
            if (age < Date::duration::zero() || age < spacing) return;
        }
        // A failed attempt counts as a check.
        globalCheckedAt_ = now;
    }
    for (const auto* mirror : {&hosts_.currencyTable, &hosts_.currencyTableMirror}) {
        const auto bytes = fetchData(*mirror, GlobalCurrencyRates::path, timing_.tableTimeout, stop);
        auto table = bytes ? GlobalCurrencyRates::decode(*bytes) : std::nullopt;
        // A table counts only if it decodes and can give the euro per dollar at the present time;
        // otherwise the next mirror is tried. If both fail, a table accepted earlier stays in
        // place.
        if (!table || !table->unitPerDollar(FiatCurrency::eur, clock_->now())) continue;
        std::lock_guard lock(mutex_);
        globalRates_ = std::move(table);
        return;
    }
}

std::optional<FiatRateService::Update> FiatRateService::fetchListings(std::stop_token stop)
{
    ListedQuotes world;
    ListedQuotes merged;
    {
        // The world feed fills its own map on a second thread while the Iranian one runs here. The
        // maps are merged only after the join, so neither needs a lock.
        std::jthread worldFeed([&] { world = worldListings_(*session_, stop); });
        merged = iranListings_(*session_, stop);
    }
    // On an id in both maps the world quote wins.
    for (auto& [id, quote] : world) merged.insert_or_assign(id, std::move(quote));
    if (stop.stop_requested()) return std::nullopt;
    return Update([merged = std::move(merged), clock = clock_](const FiatSnapshot& snapshot) {
        return snapshot.updatingListings(merged, clock->now());
    });
}

void FiatRateService::publish(Part part, Date since, const Update& update)
{
    if (!cacheFile_) {
        std::lock_guard lock(mutex_);
        // Without a cache file there is no other process to agree with, so the update goes
        // straight onto memory.
        memory_ = update(memory_);
        return;
    }
    // Records whether the function below ran. If it did, memory is already settled even when the
    // write then failed, and applying the update again would be wrong.
    bool coordinated = false;
    // A write failure is logged, no more: memory keeps the update and the next publish writes the file.
    // A file that cannot be read or decoded is kept aside and replaced, so the two programs share rates again.
    const auto failure = file_->update(FiatSnapshot::decode, [&](std::optional<FiatSnapshot> onFile) -> std::optional<std::string> {
        coordinated = true;
        std::lock_guard lock(mutex_);
        adoptLocked(std::move(onFile), true);
        // The other process checked this part after this refresh began: its data stand.
        if (!checkedBefore(memory_, part, since)) return std::nullopt;
        // The file was adopted just before, so the update lands on top of what another process
        // wrote, and its newer data for the other part are kept.
        memory_ = update(memory_);
        return memory_.encode();
    });
    if (failure) std::cerr << "tirak: the rate cache was not updated: " << failure->message << '\n';
    if (coordinated) return;
    std::lock_guard lock(mutex_);
    // Reached when the file could not be updated under its lock at all. The fresh data still go
    // into memory, unless the part was checked there since this refresh began.
    if (checkedBefore(memory_, part, since)) memory_ = update(memory_);
}

} // namespace tirak
