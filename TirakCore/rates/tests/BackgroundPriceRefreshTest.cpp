/*
 * Tests when the next background refresh is due and how fetch fills both caches, orders its
 * callbacks and reacts to a stop. Web requests are answered by a transport in memory, the other
 * sources by lambdas, and the clock stands at noon, so results can be compared exactly. Request
 * and pass counters show what was asked for. Two switches hold the board request or the world
 * listings in place, so the tests fix the order of events without sleeping.
 */
#include "TirakCore/rates/BackgroundPriceRefresh.h"
#include "TirakCore/rates/tests/RateServiceTestSupport.h"
#include "TirakCore/rates/tests/RateTestSupport.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace tirak {
namespace {

using namespace ratetest;
using namespace std::chrono_literals;
namespace Background = BackgroundPriceRefresh;

TEST(BackgroundPriceRefresh, NextRequest)
{
    const Date now = noon;
    struct Case {
        const char* name;
        std::optional<Date> crypto;
        std::optional<Date> fiat;
        Date expected;
    };
    // The expected time is 900 seconds after the older check, kept between `now` and `now` + 900.
    // A check 600 seconds ago gives +300 and one 1000 seconds ago gives `now`, not -100. Checks 60
    // seconds ahead give +900, not +960. A missing check makes the request due at once.
    const Case cases[] = {
        {"no crypto check", std::nullopt, now, now},
        {"no rate check", now, std::nullopt, now},
        {"the older check decides", now - 600s, now - 100s, now + 300s},
        {"long overdue", now - 1000s, now - 100s, now},
        {"both in the future", now + 60s, now + 60s, now + 900s},
        {"just checked", now, now, now + 900s},
    };
    for (const Case& c : cases) EXPECT_EQ(Background::nextRequest(c.crypto, c.fiat, now), c.expected) << c.name;
}

HttpResponse answer(int status, std::string body)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// A transport that answers the rate sources from memory, or holds a request until it is cancelled.
class FakeTransport final : public HttpClient {
public:
    HttpResult perform(const HttpRequest& request) override
    {
        // Counted before the hold, so a request that ends up cancelled is included. The counter is
        // atomic because requests may arrive on threads other than the test's.
        ++requests;
        if (request.url.ends_with("/data/live.json") && holdBoard) {
            // The mutex and condition are local and the predicate stays false, so a stop on the
            // request's cancellation token is what ends this wait. Waiting with a stop token needs
            // condition_variable_any.
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            {
                // Set under the mutex that waitUntilHeld uses, so the signal is not lost whether
                // the test starts waiting before or after this point.
                std::lock_guard heldLock(heldMutex);
                held = true;
            }
            heldChanged.notify_all();
            wake.wait(lock, request.cancellation, [] { return false; });
            // Read after the wait, so the test can tell that the stop given to fetch reached the
            // transport.
            sawCancellation = request.cancellation.stop_requested();
            return HttpError{HttpErrorKind::cancelled, "cancelled"};
        }
        if (request.url.ends_with("/rates.json")) return answer(200, nerkhAraDocument(noon, "105000", {{"EUR", "123000"}}));
        if (request.url.ends_with("/data/live.json")) return answer(200, boardDocument(noon, "104800"));
        if (request.url.ends_with("/price/XAU")) return answer(200, spotDocument(noon));
        // A URL the tests do not expect gets a plain 404 instead of reaching the network.
        return answer(404, "");
    }

    void waitUntilHeld()
    {
        std::unique_lock lock(heldMutex);
        heldChanged.wait(lock, [&] { return held; });
    }

    std::atomic<int> requests{0};
    bool holdBoard = false;
    std::atomic<bool> sawCancellation{false};

private:
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    bool held = false;
};

class BackgroundPriceRefreshFetch : public ::testing::Test {
protected:
    // The lambdas capture the fixture, so it must outlive the fetch that uses this configuration.
    // Each call builds a new configuration around the same transport, clock and counters, which
    // lets a test count across two fetches.
    Background::Configuration configuration()
    {
        Background::Configuration configuration;
        configuration.transport = transport;
        configuration.crypto.clock = clock;
        configuration.crypto.quotes = [this](MarketHTTP&, std::stop_token) {
            ++cryptoPasses;
            return std::vector<MarketQuote>{MarketQuote{CryptoAsset::usdt, MarketExchange::wallex, dec("105500"), noon, false},
                                            MarketQuote{CryptoAsset::btc, MarketExchange::wallex, dec("90000"), noon, false}};
        };
        configuration.fiat.clock = clock;
        // Three hosts are given and two left empty. A full refresh therefore makes three requests,
        // one each for the rates, board and spot documents, which is the count the tests expect.
        configuration.fiat.hosts = FiatRateService::Hosts{"https://rates.example", "https://board.example",
                                                          "https://spot.example", std::nullopt, std::nullopt};
        configuration.fiat.iranListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
        configuration.fiat.worldListings = [this](HttpClient&, std::stop_token stop) {
            if (holdListings) {
                std::unique_lock lock(listingsMutex);
                listingsWaiting = true;
                listingsChanged.notify_all();
                // Ends on releaseListings or on a stop, so a cancelled fetch does not hang here.
                listingsChanged.wait(lock, stop, [&] { return listingsReleased; });
            }
            return ListedQuotes{{"SPX", ListedQuote{dec("6100"), noon}}};
        };
        configuration.fiat.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
        return configuration;
    }

    void releaseListings()
    {
        std::lock_guard lock(listingsMutex);
        // The flag stays set, so a release that comes before the listings start waiting still lets
        // them through.
        listingsReleased = true;
        listingsChanged.notify_all();
    }

    // Declared before the two paths because their initialisers use it, and members are initialised
    // in order of declaration.
    testing::TempDir dir;
    std::filesystem::path cryptoFile = dir / "markets.json";
    std::filesystem::path fiatFile = dir / "fiat-rates.json";
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(noon);
    std::atomic<int> cryptoPasses{0};
    // A plain bool without a lock, so a test sets it before it starts the fetch.
    bool holdListings = false;
    std::mutex listingsMutex;
    std::condition_variable_any listingsChanged;
    bool listingsWaiting = false;
    bool listingsReleased = false;
};

TEST_F(BackgroundPriceRefreshFetch, AnAlreadyStoppedCallerCreatesNothing)
{
    std::stop_source stop;
    stop.request_stop();
    bool called = false;
    const auto result = Background::fetch(cryptoFile, fiatFile, configuration(),
                                          [&](const MarketSnapshot&, const FiatSnapshot&) { called = true; },
                                          [&](const FiatSnapshot&) { called = true; }, stop.get_token());
    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(called);
    EXPECT_EQ(transport->requests, 0);
    EXPECT_EQ(cryptoPasses, 0);
    // An empty directory shows that the stop was noticed before either cache file was created.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(BackgroundPriceRefreshFetch, RefreshesBothCaches)
{
    const auto result = Background::fetch(cryptoFile, fiatFile, configuration());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->crypto.updatedAt, noon);
    EXPECT_TRUE(result->crypto.row(CryptoAsset::btc));
    EXPECT_EQ(result->fiat.checkedAt, noon);
    EXPECT_EQ(result->fiat.listedCheckedAt, noon);
    // Reading the files back shows that fetch had saved both snapshots by the time it returned,
    // and that they decode to equal values.
    EXPECT_EQ(MarketSnapshot::decode(testing::readFile(cryptoFile)), result->crypto);
    EXPECT_EQ(FiatSnapshot::decode(testing::readFile(fiatFile)), result->fiat);
    EXPECT_EQ(transport->requests, 3);

    // A second call starts from the files: both are fresh, nothing is asked for.
    const auto again = Background::fetch(cryptoFile, fiatFile, configuration());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *result);
    EXPECT_EQ(transport->requests, 3);
    EXPECT_EQ(cryptoPasses, 1);
}

TEST_F(BackgroundPriceRefreshFetch, CallbacksGetTheBoardBeforeTheListings)
{
    // The listings stay held until the prices callback releases them. A fetch that waited for the
    // listings before making its callbacks would not finish, so returning at all is part of the
    // test.
    holdListings = true;
    std::vector<std::string> calls;
    FiatSnapshot fiatBoard;
    FiatSnapshot pricesBoard;
    MarketSnapshot pricesCrypto;
    const auto result = Background::fetch(
        cryptoFile, fiatFile, configuration(),
        [&](const MarketSnapshot& crypto, const FiatSnapshot& board) {
            calls.push_back("prices");
            pricesCrypto = crypto;
            pricesBoard = board;
            releaseListings();
        },
        [&](const FiatSnapshot& board) {
            calls.push_back("fiat");
            fiatBoard = board;
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(calls, (std::vector<std::string>{"fiat", "prices"}));
    EXPECT_EQ(fiatBoard.checkedAt, noon);
    EXPECT_EQ(fiatBoard.listedCheckedAt, std::nullopt) << "the listings were still held";
    // Both callbacks get the same board result, and the final snapshot differs from it by the
    // listings while its rows stay equal.
    EXPECT_EQ(pricesBoard, fiatBoard);
    EXPECT_EQ(pricesCrypto, result->crypto);
    EXPECT_EQ(result->fiat.listedCheckedAt, noon);
    EXPECT_EQ(result->fiat.rows, fiatBoard.rows);
    EXPECT_EQ(transport->requests, 3) << "the callbacks' board step joins the full refresh";
}

TEST_F(BackgroundPriceRefreshFetch, CancellingStopsTheRequestsAndSkipsTheCallbacks)
{
    transport->holdBoard = true;
    std::stop_source stop;
    bool called = false;
    // The async policy gives the fetch its own thread. A deferred call would not start before get,
    // and waitUntilHeld would block forever.
    auto running = std::async(std::launch::async, [&] {
        return Background::fetch(
            cryptoFile, fiatFile, configuration(), [&](const MarketSnapshot&, const FiatSnapshot&) { called = true; },
            [&](const FiatSnapshot&) { called = true; }, stop.get_token());
    });
    // Stopping only once the board request is held makes this a cancellation in mid-request; an
    // earlier stop could end the fetch before it asked for anything, which another test covers.
    transport->waitUntilHeld();
    stop.request_stop();
    // Waits for the fetch to finish, so `called` is read below only after the other thread is done
    // with it.
    EXPECT_EQ(running.get(), std::nullopt);
    EXPECT_FALSE(called);
    EXPECT_TRUE(transport->sawCancellation);
    // The cancelled board published nothing.
    const auto onFile = FiatSnapshot::decode(testing::readFile(fiatFile));
    // Accepts a file that does not decode as well as a snapshot without a check time, since both
    // mean that no board result was stored.
    EXPECT_TRUE(!onFile || !onFile->checkedAt);
}

} // namespace
} // namespace tirak
