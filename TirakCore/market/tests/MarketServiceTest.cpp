// The market service over fake exchanges and a temporary "markets.json",
// within one process and across two.

#include "TirakCore/market/MarketService.h"
#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "MarketTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using markettest::at1970;
using markettest::dec;
using markettest::fixture;
using markettest::quote;
using testing::ChildProcess;
using testing::TempDir;

const Date start = at1970(1'800'000'000);

// Both quotes come from one exchange, so the bitcoin row gets a toman equivalent from that
// exchange's own tether. Tests vary btcAsk to tell apart snapshots that carry the same date.
std::vector<MarketQuote> quotesAt(Date at, const char* btcAsk = "37000")
{
    return {quote(CryptoAsset::usdt, MarketExchange::wallex, "60000", at),
            quote(CryptoAsset::btc, MarketExchange::wallex, btcAsk, at)};
}

MarketSnapshot snapshotAt(Date at, const char* btcAsk = "37000")
{
    return MarketSnapshot::build(quotesAt(at, btcAsk), MarketSnapshot::empty(), at);
}

// Exchanges that answer at once, or hold the pass until released.
class FakeExchanges {
public:
    // The returned closure keeps a raw pointer to this object, which therefore has to outlive the
    // service using it. It counts the pass and wakes waiters before it blocks on holding_, so
    // waitForPasses returns while the pass is still held. The wait gives the mutex back, which is
    // what lets release() and passes() in meanwhile.
    MarketService::QuoteSource source(std::shared_ptr<Clock> clock)
    {
        return [this, clock](MarketHTTP&, std::stop_token stop) {
            std::unique_lock lock(mutex_);
            ++passes_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
            // Runs with mutex_ locked, so the callback must not call hold(), release() or
            // passes(): they would wait for the same lock.
            if (during)
                during();
            // Read after the hold, so a cancellation made while the pass was held is seen.
            sawStop_ = stop.stop_requested();
            return failing ? std::vector<MarketQuote>{} : quotesAt(clock->now(), btcAsk);
        };
    }

    void hold()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // The count runs from the creation of the object, not from the call: a test that has already
    // refreshed once waits for 2 to catch the next pass.
    void waitForPasses(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return passes_ >= count; });
    }
    int passes() const
    {
        std::lock_guard lock(mutex_);
        return passes_;
    }
    bool sawStop() const
    {
        std::lock_guard lock(mutex_);
        return sawStop_;
    }

    // The three fields below are set by the test without the lock, so set them while no pass is
    // running.
    std::function<void()> during; // runs inside the pass, as the other program might
    bool failing = false;
    const char* btcAsk = "37000";

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int passes_ = 0;
    bool holding_ = false;
    bool sawStop_ = false;
};

class MarketServiceTest : public ::testing::Test {
protected:
    // Without a path the service lives in memory only. The clock is shared with the fake
    // exchanges, so advancing it moves the service's idea of age and the dates of new quotes
    // together. The transport is a real one, but the fake source ignores it.
    std::unique_ptr<MarketService> makeService(std::optional<std::filesystem::path> file, bool window = false)
    {
        MarketService::Options options;
        options.clock = clock;
        options.quotes = exchanges.source(clock);
        options.tellsCopiesSetAside = window;
        return std::make_unique<MarketService>(std::move(file), std::make_shared<HttpTransport>(), options);
    }
    void writeCache(const MarketSnapshot& snapshot) const
    {
        std::filesystem::create_directories(cache.parent_path());
        testing::writeFile(cache, snapshot.encode());
    }
    // Gives nullopt both for a missing file and for one that does not decode, so comparing it with
    // a snapshot also proves that a readable file is there.
    std::optional<MarketSnapshot> readCache() const
    {
        if (!std::filesystem::exists(cache))
            return std::nullopt;
        return MarketSnapshot::decode(testing::readFile(cache));
    }

    TempDir folder;
    std::filesystem::path cache = folder / "group" / "markets.json"; // its folder is made on the first write
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    FakeExchanges exchanges;
};

TEST_F(MarketServiceTest, RefreshWithoutForceReusesASnapshotYoungerThanTwentyFiveSeconds)
{
    struct Case {
        const char* name;
        std::optional<std::chrono::microseconds> age; // none: a file without updatedAt
        bool force;
        bool refreshes;
    };
    const Case cases[] = {
        {"24.9 s old", 24900ms, false, false},
        {"exactly 25 s old", 25s, false, true},
        {"dated in the future", -1s, false, true},
        {"undated", std::nullopt, false, true},
        {"24.9 s old but forced", 24900ms, true, true},
    };
    for (const Case& c : cases) {
        // A negative age dates the file ahead of the clock: −1 s gives start + 1 s.
        MarketSnapshot onFile = snapshotAt(start - c.age.value_or(0s));
        if (!c.age)
            onFile.updatedAt.reset();
        writeCache(onFile);
        // The fake exchanges live through the whole loop, so passes are compared as a difference.
        // The service is new in each round and starts with an empty memory, which leaves the file
        // to decide.
        const int before = exchanges.passes();
        auto service = makeService(cache);

        const auto result = service->refresh(c.force);
        EXPECT_EQ(exchanges.passes() - before, c.refreshes ? 1 : 0) << c.name;
        // A file dated after the refresh began is kept in place of the new snapshot.
        const bool fileWins = !c.refreshes || (onFile.updatedAt && *onFile.updatedAt > start);
        // The file of 24.9 s comes back with its own date when not forced. The one dated start + 1
        // s does cause a pass, yet its date still wins; the others end dated start.
        EXPECT_EQ(result.updatedAt, fileWins ? onFile.updatedAt : std::optional<Date>(start)) << c.name;
    }
}

TEST_F(MarketServiceTest, CallersDuringARefreshJoinItForcedOrNot)
{
    auto service = makeService(cache);
    exchanges.hold();
    auto first = std::async(std::launch::async, [&] { return service->refresh(false); });
    exchanges.waitForPasses(1);
    auto forced = std::async(std::launch::async, [&] { return service->refresh(true); });
    auto plain = std::async(std::launch::async, [&] { return service->refresh(false); });
    std::this_thread::sleep_for(100ms); // time for the joiners to reach the running refresh
    exchanges.release();

    const auto result = first.get();
    EXPECT_EQ(forced.get(), result);
    EXPECT_EQ(plain.get(), result);
    // The forced caller would have started a pass of its own had it not joined, so a count of 1
    // covers it too.
    EXPECT_EQ(exchanges.passes(), 1);
    EXPECT_EQ(result.updatedAt, start);
    EXPECT_EQ(readCache(), result);
}

TEST_F(MarketServiceTest, CachedAdoptsOnlyAStrictlyLaterFile)
{
    auto service = makeService(cache);
    const auto mine = service->refresh(true);

    writeCache(snapshotAt(start, "1")); // as late as memory: kept out
    EXPECT_EQ(service->cached(), mine);
    auto undated = snapshotAt(start + 10s, "2");
    undated.updatedAt.reset();
    writeCache(undated);
    EXPECT_EQ(service->cached(), mine);
    testing::writeFile(cache, "{ not json");
    EXPECT_EQ(service->cached(), mine);

    const auto later = snapshotAt(start + 1s, "3");
    writeCache(later);
    EXPECT_EQ(service->cached(), later);
    std::filesystem::remove(cache);
    EXPECT_EQ(service->cached(), later) << "a missing file leaves memory as it is";
}

TEST_F(MarketServiceTest, SnapshotWrittenElsewhereAfterTheRefreshBeganWins)
{
    auto service = makeService(cache);
    const auto theirs = snapshotAt(start + 1s, "99");
    // The file appears after the refresh has begun and before it publishes, the moment at which
    // two programs can collide. It is dated start + 1 s, later than the refresh's start, so the
    // fetched 37000 is dropped in favour of 99.
    exchanges.during = [&] { writeCache(theirs); };
    const std::string written = theirs.encode();

    EXPECT_EQ(service->refresh(true), theirs);
    EXPECT_EQ(testing::readFile(cache), written) << "nothing written over it";
    EXPECT_EQ(service->cached(), theirs);
}

TEST_F(MarketServiceTest, FileOlderThanTheRefreshStartIsOverwrittenEvenWhenNewerThanMemory)
{
    auto service = makeService(cache);
    service->refresh(true); // memory dated start
    // The refresh begins at start + 100 s and the file written during it is dated start + 50 s.
    // That is later than memory, at start, but what counts on publishing is the start of the
    // refresh, so the fetched prices go out.
    clock->advance(100s);
    exchanges.during = [&] { writeCache(snapshotAt(start + 50s, "99")); };

    const auto result = service->refresh(true);
    EXPECT_EQ(result.updatedAt, start + 100s);
    EXPECT_EQ(result.row(CryptoAsset::btc)->quote.ask, dec("37000"));
    EXPECT_EQ(readCache(), result);
}

TEST_F(MarketServiceTest, FileDatedFarAheadIsNeitherAdoptedNorKeptOverNewPrices)
{
    auto service = makeService(cache);
    const auto mine = service->refresh(true);
    // An hour ahead is beyond what is accepted. Adopting it would pin its price for that hour,
    // since snapshots dated by the right time would look older.
    writeCache(snapshotAt(start + 1h, "1")); // a clock set forward elsewhere
    EXPECT_EQ(service->cached(), mine);

    clock->advance(30s);
    const auto result = service->refresh(true);
    EXPECT_EQ(result.updatedAt, start + 30s);
    EXPECT_EQ(readCache(), result) << "the far-ahead file is replaced";

    // The clock stands at start + 30 s, so this file leads by exactly 30 s: the limit itself is
    // still accepted.
    writeCache(snapshotAt(start + 60s, "2")); // within the 30 s allowance
    EXPECT_EQ(service->cached().updatedAt, start + 60s);
}

TEST_F(MarketServiceTest, ServiceWithoutACacheFileKeepsItsSnapshotInMemory)
{
    auto service = makeService(std::nullopt);
    const auto result = service->refresh(false);
    EXPECT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(service->cached(), result);
    EXPECT_FALSE(std::filesystem::exists(cache.parent_path()));
    clock->advance(10s);
    EXPECT_EQ(service->refresh(false), result);
    EXPECT_EQ(exchanges.passes(), 1);
}

// Written over, such a file would be lost; it is kept beside from the first
// read on, before any refresh.
TEST_F(MarketServiceTest, CacheFileThatIsNoSnapshotIsKeptAsideAtTheFirstReadAndReplaced)
{
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "garbage"},
        {"JSON of another shape", R"({"rows": "none"})"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Clears the copy kept in the previous round; the count of 1 below relies on it.
        std::filesystem::remove_all(cache.parent_path());
        std::filesystem::create_directories(cache.parent_path());
        testing::writeFile(cache, bytes);
        auto service = makeService(cache);
        // The read alone moves the file aside, without a refresh. Memory is still empty, so the
        // unforced refresh further down does fetch, and it writes a new file at the old path.
        EXPECT_EQ(service->cached(), MarketSnapshot::empty());
        EXPECT_FALSE(std::filesystem::exists(cache));
        const auto kept = testing::copiesSetAside(cache);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(testing::readFile(kept[0]), bytes);

        const auto result = service->refresh(false);
        EXPECT_EQ(readCache(), result);
        EXPECT_EQ(testing::readFile(kept[0]), bytes);
    }
}

// Left in place, such a file would keep both programs on their own memory for good.
TEST_F(MarketServiceTest, CacheFileThatCannotBeReadIsReplacedByTheNextPublish)
{
    // The first case is one byte over the read cap, made by extending an empty file instead of
    // writing that much. The FIFO has no writer, so a plain blocking open for reading would hang.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"too large", [&] { testing::writeFile(cache, ""); std::filesystem::resize_file(cache, defaultFileReadCap + 1); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0); }},
        // No rename replaces a folder: it is set aside.
        {"an empty folder", [&] { std::filesystem::create_directory(cache); }},
        {"a folder with a file", [&] {
             std::filesystem::create_directory(cache);
             testing::writeFile(cache / "inside", "kept");
         }},
    };
    for (const auto& [name, make] : cases) {
        std::filesystem::remove_all(cache.parent_path());
        std::filesystem::create_directories(cache.parent_path());
        make();
        auto service = makeService(cache);
        const auto result = service->refresh(true);
        ASSERT_TRUE(std::filesystem::is_regular_file(cache)) << name;
        EXPECT_EQ(readCache(), result) << name;
    }
}

TEST_F(MarketServiceTest, RefreshWhereEveryExchangeFailedIsStillDated)
{
    // At 600 s these quotes are beyond the 360 s for which a quote is fresh, so with no new quotes
    // both rows are carried over as stale.
    writeCache(snapshotAt(start - 600s));
    exchanges.failing = true;
    auto service = makeService(cache);

    const auto result = service->refresh(false);
    EXPECT_EQ(result.updatedAt, start);
    ASSERT_EQ(result.rows.size(), 2u);
    for (const auto& row : result.rows)
        EXPECT_TRUE(row.isStale(start)) << row;
    EXPECT_EQ(readCache(), result);

    // The failed pass dated the snapshot start, so 20 s later it still counts as young. Without
    // that date, unforced calls during an outage would go to the exchanges again and again.
    clock->advance(20s);
    EXPECT_EQ(service->refresh(false), result) << "stale rows and all, without a request";
    EXPECT_EQ(exchanges.passes(), 1);
}

TEST_F(MarketServiceTest, CancelledRefreshDropsItsQuotesAndEndsWithTheCachedSnapshot)
{
    auto service = makeService(cache);
    const auto before = service->refresh(true);
    clock->advance(60s);
    exchanges.hold();
    auto running = std::async(std::launch::async, [&] { return service->refresh(true); });
    // Waits for the second pass, as the first refresh above made one. Cancelling before it has
    // begun, or after release(), would not show that a running pass is told to stop.
    exchanges.waitForPasses(2);
    service->cancelRefresh();
    exchanges.release();

    EXPECT_EQ(running.get(), before);
    EXPECT_TRUE(exchanges.sawStop()) << "the pass is told to stop its requests";
    EXPECT_EQ(readCache(), before);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(service->refresh(true, stopped.get_token()), before);
    EXPECT_EQ(exchanges.passes(), 2) << "a caller already stopped starts nothing";
}

// Uses the real quote feeds over HTTP on the loopback. One server plays all three exchanges, which
// works because their paths differ.
TEST(MarketServiceExchanges, RefreshesFromTheLoopbackExchanges)
{
    using testing::TestHttpAnswer;
    testing::TestHttpServer server;
    server.on("GET", "/market/stats", TestHttpAnswer::json(fixture("nobitex-market-stats.json")));
    server.on("GET", "/v3/orderbook/all", TestHttpAnswer::json(fixture("nobitex-orderbook-all.json")));
    server.on("GET", "/v1/markets", TestHttpAnswer::json(fixture("wallex-markets.json")));
    server.on("GET", "/r/api/v1/exchangeInfo", TestHttpAnswer::json(fixture("tabdeal-exchange-info.json")));
    server.on("GET", "/r/api/v1/depth", [](const testing::TestHttpRequest& request) {
        return request.queryValue("symbol") == "USDTIRT" ? TestHttpAnswer::json(R"({"asks":[["60300","10"]]})")
                                                         : TestHttpAnswer::json(fixture("tabdeal-depth.json"));
    });
    TempDir folder;
    auto clock = std::make_shared<ManualClock>(start);
    MarketService::Options options;
    options.clock = clock;
    const QuoteFeeds::Hosts hosts{server.baseUrl(), server.baseUrl(), server.baseUrl()};
    options.quotes = [hosts](MarketHTTP& http, std::stop_token stop) { return QuoteFeeds(http, hosts).fetch(stop); };
    MarketService service(folder / "markets.json", std::make_shared<HttpTransport>(), options);

    const auto snapshot = service.refresh(false);

    // Nobitex's books carry 2023 times and are stale now; Wallex and Tabdeal are dated by the answers.
    const auto usdt = snapshot.row(CryptoAsset::usdt);
    ASSERT_TRUE(usdt);
    EXPECT_EQ(usdt->quote.ask, dec("60275")); // Wallex and Tabdeal averaged
    EXPECT_EQ(usdt->freshSources, 2);
    const auto btc = snapshot.row(CryptoAsset::btc);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->exchange(), MarketExchange::wallex);
    // Wallex's own tether ask, 60250, converts the price, not the 60275 average of 60250 and 60300
    // above: 37020.12 × 60250 = 2,230,462,230.
    EXPECT_EQ(btc->equivalentToman, dec("37020.12") * dec("60250"));
    EXPECT_EQ(MarketSnapshot::decode(testing::readFile(folder / "markets.json")), snapshot);
}

// A second program refreshing over the same file. Arguments: the cache file,
// its clock (seconds since 1970), the number of refreshes, one second apart,
// a file whose existence releases the first pass ("-" for none), a file
// written when the first pass has begun ("-" for none), and where to write
// its last result.
TIRAK_CHILD_ROLE("market-refresher")
{
    // The exit code carries the verdict to the parent: 2 for a wrong argument count, 3 for a
    // result that is undated or older than the refresh that returned it, 0 for success.
    if (args.size() != 6)
        return 2;
    // Parsed as a double, which lets a parent start one child's clock half a second after
    // another's.
    auto clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(std::stod(args[1])));
    const int rounds = std::stoi(args[2]);
    const std::string gate = args[3];
    const std::string begun = args[4];
    std::atomic<bool> first{true};
    MarketService::Options options;
    options.clock = clock;
    options.quotes = [&](MarketHTTP&, std::stop_token) {
        // True for the first pass alone, so later rounds run without waiting. The begun file is
        // written before the wait: the parent takes it as the sign that the refresh is under way.
        if (first.exchange(false)) {
            if (begun != "-")
                testing::writeFile(begun, "begun");
            // Gives up after 2000 × 10 ms, about 20 s, and carries on, so a parent that died
            // leaves no child waiting for ever.
            for (int waited = 0; gate != "-" && !std::filesystem::exists(gate) && waited < 2000; ++waited)
                std::this_thread::sleep_for(10ms);
        }
        return quotesAt(clock->now(), "37000");
    };
    MarketService service(std::filesystem::path(args[0]), std::make_shared<HttpTransport>(), options);
    MarketSnapshot last;
    for (int round = 0; round < rounds; ++round) {
        last = service.refresh(true);
        // Whatever it returns is at least as new as its own refresh.
        if (!last.updatedAt || *last.updatedAt < clock->now())
            return 3;
        // Advanced after the refresh, so the last of n rounds begins n − 1 seconds after the given
        // time.
        clock->advance(1s);
    }
    testing::writeFile(args[5], last.encode());
    return 0;
}

// The widget host, started with the session, usually meets a damaged cache
// first; before, only its standard error said so and the window never did.
// The window says it at every start until a notice has shown it.
TEST_F(MarketServiceTest, PricesSetAsideByAnotherProgramAreSaidUntilShown)
{
    std::filesystem::create_directories(cache.parent_path());
    testing::writeFile(cache, "garbage");
    auto host = ChildProcess::start("market-refresher", {cache, std::to_string(secondsSince1970(start)), "1", "-", "-",
                                                         folder / "host.json"});
    ASSERT_EQ(host.wait(), 0);
    const auto kept = testing::copiesSetAside(cache);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::readFile(kept[0]), "garbage");

    auto window = makeService(cache, true);
    EXPECT_EQ(window->cached().updatedAt, start);
    // This service has read nothing but the good file left by the child, so the notice has to come
    // from the copy lying beside it.
    const auto told = window->unreadableCache();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->original, cache);
    EXPECT_EQ(told->keptAs, kept[0]);
    clock->advance(60s);
    window->refresh(true); // its own write changes the file: nothing more to say
    EXPECT_EQ(window->unreadableCache(), told);

    auto nextStart = makeService(cache, true);
    nextStart->cached();
    EXPECT_EQ(nextStart->unreadableCache(), told) << "never shown: said again";
    // The mark outlives the service objects: the next one, made afresh, knows that the copy has
    // been told.
    SetAsideCopies(cache).markTold(told->keptAs);
    auto afterShown = makeService(cache, true);
    afterShown->cached();
    EXPECT_EQ(afterShown->unreadableCache(), std::nullopt);
}

TEST(MarketServiceProcesses, LaterSnapshotWinsWhicheverProcessWritesFirst)
{
    struct Case {
        const char* name;
        int heldOffset;  // seconds after `start` at which the held refresh begins
        int quickOffset; // the refresh that runs while the first is held
        int winner;
    };
    // Held at 0 and quick at 10: the file, dated 10, is later than the held refresh's start, so
    // the held one adopts it. Held at 10 and quick at 0: the file is earlier and is written over.
    // Both end at 10.
    const Case cases[] = {
        {"written during the held refresh and later than its start: adopted", 0, 10, 10},
        {"written during the held refresh but earlier than its start: overwritten", 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const auto cache = folder / "markets.json";
        const auto seconds = [](int offset) { return std::to_string(secondsSince1970(start) + offset); };
        auto held = ChildProcess::start("market-refresher", {cache, seconds(c.heldOffset), "1", folder / "gate",
                                                             folder / "begun", folder / "held.json"});
        // The quick refresh must not start before the held one has begun, or its file would not be
        // written during the held refresh. The wait is bounded at about 20 s, and the assertion
        // after it fails if the child did not get there.
        for (int waited = 0; !std::filesystem::exists(folder / "begun") && waited < 2000; ++waited)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(std::filesystem::exists(folder / "begun"));

        auto quick = ChildProcess::start("market-refresher",
                                         {cache, seconds(c.quickOffset), "1", "-", "-", folder / "quick.json"});
        ASSERT_EQ(quick.wait(), 0);
        testing::writeFile(folder / "gate", "go");
        ASSERT_EQ(held.wait(), 0);

        const auto onFile = MarketSnapshot::decode(testing::readFile(cache));
        ASSERT_TRUE(onFile);
        EXPECT_EQ(onFile->updatedAt, start + std::chrono::seconds(c.winner));
        EXPECT_EQ(MarketSnapshot::decode(testing::readFile(folder / "held.json")), onFile)
            << "the held refresh returns the winner";
    }
}

TEST(MarketServiceProcesses, TwoProcessesRefreshingTogetherEndWithOneConsistentFile)
{
    TempDir folder;
    const auto cache = folder / "markets.json";
    // The early clock steps through start + 0 to 29 s and the late one through 0.5 to 29.5 s, so
    // their dates never tie. However unevenly the processes run, one can find a file at most 29.5
    // s ahead of its own clock, inside the 30 s allowance. More rounds could have a file thrown
    // out as far ahead.
    const double base = secondsSince1970(start);
    auto early = ChildProcess::start("market-refresher",
                                     {cache, std::to_string(base), "30", "-", "-", folder / "early.json"});
    auto late = ChildProcess::start("market-refresher",
                                    {cache, std::to_string(base + 0.5), "30", "-", "-", folder / "late.json"});
    ASSERT_EQ(early.wait(), 0);
    ASSERT_EQ(late.wait(), 0);

    // The last snapshot of the later clock is the latest of all; nothing can replace it.
    const auto onFile = MarketSnapshot::decode(testing::readFile(cache));
    ASSERT_TRUE(onFile);
    EXPECT_EQ(onFile->updatedAt, start + 29500ms);
    EXPECT_EQ(MarketSnapshot::decode(testing::readFile(folder / "late.json")), onFile);
    EXPECT_EQ(onFile->rows.size(), 2u);
}

} // namespace
} // namespace tirak
