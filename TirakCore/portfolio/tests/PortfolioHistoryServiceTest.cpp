/*
 * Runs PortfolioHistoryService end to end: HTTP requests go to a local test server, answers are
 * decoded and merged, and the result is checked in memory and in a JSON file in a temporary
 * folder. The fixture supplies the server, the file path and default answers, which a test
 * replaces by calling server.on again before it refreshes. Time is an argument of refresh and
 * record, so waits of minutes or hours are tested by adding to noon. The concurrency tests hold
 * answers back on the server, look at what has happened meanwhile, then let them go.
 */
#include "TirakCore/portfolio/PortfolioHistoryService.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TestHttpServer.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace tirak {
namespace {

using namespace portfoliotest;
using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

constexpr const char* archivePath = "/data/days-1404.json";
constexpr const char* wallexPath = "/v1/udf/history";
constexpr const char* nobitexPath = "/market/udf/history";
constexpr const char* goldPath = "/api/v1/history";

// 12:00 UTC on 20 Dey 1404; the history asks for 17 Azar (day 20430) up to yesterday.
const Date noon = at("2026-01-10T12:00:00Z");
// Days are counted from 1970-01-01: 20463 * 86400 = 1768003200, the `to` value of the candle
// requests below.
constexpr std::int64_t today = 20463;

// A day row lists its closes in the order of `instruments`, so the third cell is bitcoin, in USDT.
// Rows 1 to 3 are in range, row 4 is today and row 5 lies before day 20430, so a merge keeps three
// of the five.
const std::string archiveBody = R"({"year": 1404,
    "instruments": [{"slug": "dollar", "unit": "IRT"}, {"slug": "tether", "unit": "IRT"},
                    {"slug": "bitcoin", "unit": "USDT"}, {"slug": "sekke-emami", "unit": "IRT"}],
    "days": {"1": ["2026-01-07", [81000, 99000, 90000, 95000000]],
             "2": ["2026-01-08", [81500, 99500, 91000, 95500000]],
             "3": ["2026-01-09", [82000, 100000, 92000, 96000000]],
             "4": ["2026-01-10", [82500, 100500, 93000, 96500000]],
             "5": ["2025-11-01", [70000, 90000, 80000, 90000000]]}})";
// The times are midnight UTC of days 20461, 20462 and 20463. The first close is text and the
// others are numbers, since both forms must be read; the third belongs to today and must be
// dropped.
const std::string solBody = R"({"s": "ok", "t": [1767830400, 1767916800, 1768003200], "c": ["150", 151, 152]})";
const std::string goldBody = R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "unit": "troy_oz",
    "points": [{"d": "2026-01-08", "c": 2650}, {"d": "2026-01-09", "c": 2660.5}]})";

using testing::Gate;

class PortfolioHistoryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These answer the three sources that `held` leads to. Nobitex has no answer here, so a
        // test that holds DAI adds its own.
        server.on("GET", archivePath, TestHttpAnswer::json(archiveBody));
        server.on("GET", wallexPath, TestHttpAnswer::json(solBody));
        server.on("GET", goldPath, TestHttpAnswer::json(goldBody));
    }

    PortfolioHistoryService::Options options() const
    {
        PortfolioHistoryService::Options options;
        const std::string base = server.baseUrl();
        // One server stands for all four hosts, so the tests tell the sources apart by path alone.
        options.hosts = PortfolioHistorySource::Hosts{base, base, base, base};
        return options;
    }

    // Each call builds a new service on the same file, so two calls within a test act like two
    // starts of the program.
    std::unique_ptr<PortfolioHistoryService> service(std::optional<PortfolioHistoryService::Options> custom = {}) const
    {
        return std::make_unique<PortfolioHistoryService>(file, HttpClient::shared(), custom ? *custom : options());
    }

    // Must stay declared above `file`, which is built from it: members are initialised in order of
    // declaration.
    testing::TempDir folder;
    TestHttpServer server;
    const std::filesystem::path file = folder / "portfolio-market-history.json";
    // Four instruments but three downloads: the dollar and the coin both come from the archive,
    // SOL from Wallex and the ounce from the gold history.
    const InstrumentSet held{usd, item("EMAMI"), MarketInstrument::crypto(CryptoAsset::sol), item("XAU")};
};

// Follows one full refresh through its requests, the merged series, the file and a second refresh
// that has nothing to do.
TEST_F(PortfolioHistoryServiceTest, DownloadsWhatIsHeldAndWritesTheFileOnce)
{
    const auto keeper = service();
    const VersionedHistory result = keeper->refresh(held, noon);

    EXPECT_EQ(server.requestCount(archivePath), 1u);
    EXPECT_EQ(server.requestCount(goldPath), 1u);
    ASSERT_EQ(server.requestCount(wallexPath), 1u);
    // `from` is the first day wanted, 20430 * 86400 = 1765152000, and `to` is the start of today.
    EXPECT_EQ(server.requests(wallexPath)[0].target,
              "/v1/udf/history?symbol=SOLUSDT&resolution=1D&from=1765152000&to=1768003200");
    EXPECT_EQ(server.requests(goldPath)[0].target, goldPath);
    EXPECT_EQ(server.requests(archivePath)[0].headers.value("Accept"), "application/json");

    const PortfolioHistory& history = result.history;
    // Today's row and rows older than the month asked for stay out.
    EXPECT_EQ(history.series.at("USD"),
              (PortfolioHistory::DailySeries{{20460, dec("81000")}, {20461, dec("81500")}, {20462, dec("82000")}}));
    EXPECT_EQ(history.series.at("EMAMI").size(), 3u);
    EXPECT_EQ(history.series.at("wallex-SOL"), (PortfolioHistory::DailySeries{{20461, dec("150")}, {20462, dec("151")}}));
    EXPECT_EQ(history.series.at("xaus"), (PortfolioHistory::DailySeries{{20461, dec("2650")}, {20462, dec("2660.5")}}));
    // Merge times are kept per source, not per instrument, so the dollar and the coin share the
    // archive's single entry.
    EXPECT_EQ(history.checked, (std::map<std::string, Date>{{"nerkhara-catalog-4-1404", noon}, {"wallex-SOL", noon}, {"xaus", noon}}));

    EXPECT_EQ(PortfolioHistory::decode(testing::readFile(file)), history);
    // The stamp is compared after the next refresh to show that the file was left alone, which
    // comparing contents could not prove.
    const auto written = fileStamp(file);

    // Merged less than 6 hours ago on the same UTC day: nothing is asked, nothing written.
    server.clearRecords();
    EXPECT_EQ(keeper->refresh(held, noon + 2h), result);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(fileStamp(file), written);

    // Another process's service starts from the file.
    EXPECT_EQ(service()->cached().history, history);
}

// An empty set must not even create the file, so a user without holdings leaves no trace on disk
// or on the network.
TEST_F(PortfolioHistoryServiceTest, NothingHeldAsksNothing)
{
    const auto keeper = service();
    EXPECT_EQ(keeper->refresh({}, noon).history, PortfolioHistory::empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PortfolioHistoryServiceTest, DaiCandlesComeFromNobitex)
{
    // 1767904200 is 20:30 UTC on 8 January, which is midnight in Tehran on the 9th, so the close
    // belongs to day 20462 and not to 20461. The request starts one day earlier than Wallex's for
    // the same reason.
    server.on("GET", nobitexPath, TestHttpAnswer::json(R"({"s": "ok", "t": [1767904200], "c": [1.001]})"));
    const auto history = service()->refresh({MarketInstrument::crypto(CryptoAsset::dai)}, noon).history;
    ASSERT_EQ(server.requestCount(nobitexPath), 1u);
    EXPECT_EQ(server.requests(nobitexPath)[0].target,
              "/market/udf/history?symbol=DAIUSDT&resolution=D&from=1765065600&to=1768003200");
    EXPECT_EQ(history.series.at("nobitex-DAI"), (PortfolioHistory::DailySeries{{20463 - 1, dec("1.001")}}));
}

// A failed source leaves no entry in `checked`, so the six-hour rule does not apply to it; a
// shorter wait of its own does. It is still waiting after 120 s and is asked again at exactly 300
// s.
TEST_F(PortfolioHistoryServiceTest, FailedSourceWaitsFiveMinutes)
{
    server.on("GET", wallexPath, TestHttpAnswer::serverError(503));
    const auto keeper = service();
    const auto first = keeper->refresh(held, noon);
    EXPECT_FALSE(first.history.checked.contains("wallex-SOL"));
    const auto written = fileStamp(file);

    server.on("GET", wallexPath, TestHttpAnswer::json(solBody));
    server.clearRecords();
    EXPECT_EQ(keeper->refresh(held, noon + 120s), first);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(fileStamp(file), written);

    const auto later = keeper->refresh(held, noon + 300s);
    EXPECT_EQ(server.requestCount(wallexPath), 1u);
    // The total is also one: the archive and the gold history were merged five minutes ago and are
    // not due yet.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(later.history.checked.at("wallex-SOL"), noon + 300s);
    EXPECT_GT(later.revision, first.revision);
}

// Each answer must leave both the series and the merge time absent. A merge time recorded for a
// useless answer would put off the next attempt by hours.
TEST_F(PortfolioHistoryServiceTest, UnusableAnswersChangeNothing)
{
    // The 201 answer carries a perfectly good body, so it shows that the status alone can refuse
    // it. The last one is given a length ten bytes beyond its body.
    const TestHttpAnswer answers[] = {
        TestHttpAnswer::malformedJson(),
        TestHttpAnswer::json(R"({"s": "error", "t": [1767916800], "c": [151]})"),
        TestHttpAnswer::json(R"({"s": "ok", "t": [1767916800], "c": []})"),
        TestHttpAnswer::json(solBody, 201),
        TestHttpAnswer::truncated(solBody, solBody.size() + 10),
    };
    for (const TestHttpAnswer& answer : answers) {
        server.on("GET", wallexPath, answer);
        // A new service for each answer, because one service would still be waiting out the
        // previous failure at the same noon and would not ask again.
        const auto keeper = service();
        const auto history = keeper->refresh({MarketInstrument::crypto(CryptoAsset::sol)}, noon).history;
        EXPECT_FALSE(history.series.contains("wallex-SOL")) << answer.body;
        EXPECT_FALSE(history.checked.contains("wallex-SOL")) << answer.body;
    }
}

// Two separate rules make a source due: its age, and a change of UTC day. The last case is only
// two and a half hours old, so just the second rule can explain its download.
TEST_F(PortfolioHistoryServiceTest, MergesAgainAfterSixHoursOrOnANewDay)
{
    struct Case {
        const char* name;
        const char* merged;
        const char* next;
        bool downloads;
    };
    const Case cases[] = {
        {"five hours later", "2026-01-10T10:00:00Z", "2026-01-10T15:00:00Z", false},
        {"six and a half hours later", "2026-01-10T10:00:00Z", "2026-01-10T16:30:00Z", true},
        {"after midnight UTC", "2026-01-10T22:00:00Z", "2026-01-11T00:30:00Z", true},
    };
    for (const Case& c : cases) {
        // Otherwise the service would start from the previous case's merge time, and the first
        // refresh might not download.
        std::filesystem::remove(file);
        const auto keeper = service();
        keeper->refresh({item("XAU")}, at(c.merged));
        server.clearRecords();
        keeper->refresh({item("XAU")}, at(c.next));
        EXPECT_EQ(server.requestCount(goldPath), c.downloads ? 1u : 0u) << c.name;
    }
}

// With a merge time of tomorrow noon the age is negative and would stay under six hours for more
// than a day. The source must count as due instead, and its entry is set back to the present time.
TEST_F(PortfolioHistoryServiceTest, CheckedTimeAheadOfTheClockDoesNotBlockMerges)
{
    // A merge recorded while the clock ran a day ahead.
    PortfolioHistory ahead;
    ahead.checked["xaus"] = noon + 24h;
    testing::writeFile(file, ahead.encode());

    const auto history = service()->refresh({item("XAU")}, noon).history;
    EXPECT_EQ(server.requestCount(goldPath), 1u);
    EXPECT_EQ(history.checked.at("xaus"), noon);
    EXPECT_EQ(history.series.at("xaus").size(), 2u);
}

// Pruning covers the whole history, not just what the refresh brought: the archive answer holds no
// GOLD18K, and neither coin is asked for, yet their old entries go.
TEST_F(PortfolioHistoryServiceTest, MergePrunesEverySeries)
{
    PortfolioHistory old;
    // Day today - 45 is the oldest one kept, so the two rows sit on either side of the limit.
    old.series["GOLD18K"] = {{today - 46, dec("6000000")}, {today - 45, dec("6100000")}};
    // 3974400 s is exactly 46 days. A merge time of that age is dropped, and one a second younger
    // stays.
    old.checked["wallex-XRP"] = noon - 3974400s;
    old.checked["wallex-TRX"] = noon - 3974399s;
    testing::writeFile(file, old.encode());

    const auto history = service()->refresh({item("XAU")}, noon).history;
    EXPECT_EQ(history.series.at("GOLD18K"), (PortfolioHistory::DailySeries{{today - 45, dec("6100000")}}));
    EXPECT_FALSE(history.checked.contains("wallex-XRP"));
    EXPECT_TRUE(history.checked.contains("wallex-TRX"));
}

// Kept beside, never written over: at the first read, or at the next write
// when the file was damaged after it was read.
TEST_F(PortfolioHistoryServiceTest, UnreadableFileIsKeptAsideStartsEmptyAndIsReplaced)
{
    // Valid JSON that still cannot be a history, because the key "day" is not a day number.
    const std::string wrongShape = R"({"series": {"USD": {"day": 1}}, "checked": {}})";
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // none: a folder in its place
        bool afterTheRead;
    };
    const Case cases[] = {
        {"of another shape", wrongShape, false},
        {"not JSON", std::string("{\"series\""), false},
        {"a folder in its place", std::nullopt, false},
        {"damaged after the read", std::string("{\"series\""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file);
        // Copies left by the previous case would spoil the counts below, which expect exactly one.
        for (const auto& kept : testing::copiesSetAside(file)) std::filesystem::remove_all(kept);
        const auto damage = [&] {
            // The folder gets something inside it, so the check at the end can tell that it was
            // kept with its contents and not just recreated.
            if (c.bytes) testing::writeFile(file, *c.bytes);
            else std::filesystem::create_directories(file / "inside");
        };
        if (!c.afterTheRead) damage();
        const auto keeper = service();
        EXPECT_EQ(keeper->cached().history, PortfolioHistory::empty());
        // In this case the first read found no file, so nothing is set aside yet. The damage is
        // done behind the service's back and can first be noticed when record writes.
        if (c.afterTheRead) {
            EXPECT_TRUE(testing::copiesSetAside(file).empty());
            damage();
        } else {
            EXPECT_EQ(testing::copiesSetAside(file).size(), 1u) << "at the first read";
        }
        // A new observation forces a write. It has to put a readable file in place while the
        // damaged bytes survive in the copy.
        keeper->record(snapshot({dollar("82000", noon - 60s)}), noon);
        EXPECT_TRUE(PortfolioHistory::decode(testing::readFile(file)));
        const auto kept = testing::copiesSetAside(file);
        ASSERT_EQ(kept.size(), 1u);
        if (c.bytes) EXPECT_EQ(testing::readFile(kept[0]), *c.bytes);
        else EXPECT_TRUE(std::filesystem::is_directory(kept[0] / "inside"));
    }
}

// A history that another start set aside (it ended before the card showed
// it, or an older build told nobody) is said by the window's service at every
// start until a notice has shown it.
TEST_F(PortfolioHistoryServiceTest, HistorySetAsideIsSaidUntilANoticeShowsIt)
{
    auto windowOptions = options();
    // Only a service with this option reports copies that another one set aside; the plain
    // service() below merely makes such a copy.
    windowOptions.tellsCopiesSetAside = true;
    testing::writeFile(file, "{\"series\"");
    // Reading is what sets the damaged file aside, so this call stands for the earlier start.
    service()->cached();
    const auto kept = testing::copiesSetAside(file);
    ASSERT_EQ(kept.size(), 1u);

    const auto window = service(windowOptions);
    EXPECT_EQ(window->unreadableCache(), std::nullopt) << "nothing read yet";
    window->cached();
    const auto told = window->unreadableCache();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->original, file);
    EXPECT_EQ(told->keptAs, kept[0]);

    const auto nextStart = service(windowOptions);
    nextStart->cached();
    EXPECT_EQ(nextStart->unreadableCache(), told) << "never shown: said again";
    // Marks this one copy as shown, by its path. The mark outlives the service, as the next start
    // stays silent about it.
    SetAsideCopies(file).markTold(told->keptAs);
    const auto afterShown = service(windowOptions);
    afterShown->cached();
    EXPECT_EQ(afterShown->unreadableCache(), std::nullopt);

    // Its own copy is said by the window that set it aside, and by later starts until shown.
    testing::writeFile(file, "{\"series\"");
    const auto setter = service(windowOptions);
    setter->cached();
    ASSERT_TRUE(setter->unreadableCache());
    // The second copy has a name of its own, so the mark on the first does not silence it.
    EXPECT_NE(setter->unreadableCache()->keptAs, kept[0]);
    const auto later = service(windowOptions);
    later->cached();
    ASSERT_TRUE(later->unreadableCache());
    EXPECT_EQ(later->unreadableCache()->keptAs, setter->unreadableCache()->keptAs);
    SetAsideCopies(file).markTold(later->unreadableCache()->keptAs);
    const auto last = service(windowOptions);
    last->cached();
    EXPECT_EQ(last->unreadableCache(), std::nullopt);
}

// The same snapshot a minute later must return an equal history and leave the file's stamp as it
// was, so frequent calls with unchanged quotes cost no writes.
TEST_F(PortfolioHistoryServiceTest, RecordWritesOnlyWhatChanged)
{
    const auto keeper = service();
    const FiatSnapshot fiat = snapshot({dollar("82000", noon - 60s)});
    const auto first = keeper->record(fiat, noon);
    ASSERT_TRUE(first.history.observations);
    EXPECT_EQ(PortfolioHistory::decode(testing::readFile(file)), first.history);
    const auto written = fileStamp(file);

    const auto again = keeper->record(fiat, noon + 60s);
    EXPECT_EQ(again, first);
    EXPECT_EQ(fileStamp(file), written);
}

// Two refreshes overlap while the gold answer is held back. The second must join the download
// under way: one that returned early would lack the series, and one that asked for itself would
// make the count two.
TEST_F(PortfolioHistoryServiceTest, SameSourceAtOnceSharesOneDownload)
{
    Gate gate;
    server.on("GET", goldPath, [&](const TestHttpRequest&) {
        gate.wait();
        return TestHttpAnswer::json(goldBody);
    });
    const auto keeper = service();
    auto first = std::async(std::launch::async, [&] { return keeper->refresh({item("XAU")}, noon); });
    ASSERT_TRUE(server.waitForRequests(2)); // the archive and the gold history
    auto second = std::async(std::launch::async, [&] { return keeper->refresh({item("XAU")}, noon); });
    // The second refresh waits for the first one's download instead of giving up on it.
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
    // Must come before both get calls, since neither refresh can finish while the gate is closed.
    gate.open();
    EXPECT_TRUE(second.get().history.series.contains("xaus"));
    EXPECT_TRUE(first.get().history.series.contains("xaus"));
    EXPECT_EQ(server.requestCount(goldPath), 1u);
}

// Each source is merged as soon as it arrives, so cached() shows the fast ones while refresh
// itself is still waiting for the slowest.
TEST_F(PortfolioHistoryServiceTest, SlowSourceDoesNotHoldUpTheOthers)
{
    Gate gate;
    server.on("GET", wallexPath, [&](const TestHttpRequest&) {
        gate.wait();
        return TestHttpAnswer::json(solBody);
    });
    const auto keeper = service();
    auto refresh = std::async(std::launch::async, [&] { return keeper->refresh(held, noon); });

    // The others are merged, and readable, while the candles are still on their way.
    // On a loaded machine the others can be merged before the slow request
    // has even reached the server: wait for both.
    bool othersMerged = false;
    bool candlesAsked = false;
    // Polls for up to 1000 * 10 ms, about ten seconds, and stops as soon as both conditions hold
    // in the same pass.
    for (int attempt = 0; attempt < 1000 && !(othersMerged && candlesAsked); ++attempt) {
        const auto history = keeper->cached().history;
        othersMerged = history.series.contains("xaus") && history.series.contains("USD");
        candlesAsked = server.inFlight(wallexPath) == 1;
        if (!(othersMerged && candlesAsked)) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(othersMerged);
    EXPECT_TRUE(candlesAsked);
    EXPECT_EQ(refresh.wait_for(0ms), std::future_status::timeout) << "the refresh waits for the candles";
    gate.open();
    EXPECT_TRUE(refresh.get().history.series.contains("wallex-SOL"));
}

// Shortens the time-out of the requests to one path only, so that on a loaded
// machine the other sources keep their full time and still answer.
class ShortTimeOutFor final : public HttpClient {
public:
    ShortTimeOutFor(std::string path, std::chrono::milliseconds timeout) : path_(std::move(path)), timeout_(timeout) {}

    HttpResult perform(const HttpRequest& request) override
    {
        // The request is const and belongs to the caller, so the time-out is changed in a copy.
        // The shared client still does the sending.
        HttpRequest changed = request;
        if (changed.url.find(path_) != std::string::npos) changed.timeout = timeout_;
        return HttpClient::shared()->perform(changed);
    }

private:
    std::string path_;
    std::chrono::milliseconds timeout_;
};

TEST_F(PortfolioHistoryServiceTest, SourcePastItsTimeOutGivesNothing)
{
    // Three seconds is well within a source's usual 16 s, so without the shortened time-out of 200
    // ms the gold would arrive and the test would fail.
    server.on("GET", goldPath, TestHttpAnswer::json(goldBody).withDelay(3s));
    PortfolioHistoryService service(file, std::make_shared<ShortTimeOutFor>(goldPath, 200ms), options());
    const auto history = service.refresh({item("XAU")}, noon).history;
    EXPECT_FALSE(history.series.contains("xaus"));
    EXPECT_TRUE(history.series.contains("USD"));
}

TEST_F(PortfolioHistoryServiceTest, AtMostFourDownloadsAtOnce)
{
    // Answers go out in batches of four: each waits until its batch is complete,
    // so a fifth download running at once would show in `most`.
    std::mutex mutex;
    std::condition_variable changed;
    int arrivals = 0;
    int current = 0;
    int most = 0;
    const auto gated = [&](std::string body) {
        return [&, body](const TestHttpRequest&) {
            std::unique_lock lock(mutex);
            // Arrivals 0 to 3 wait until four have come, and arrivals 4 to 7 until eight have.
            const int batchEnd = (arrivals / 4 + 1) * 4;
            ++arrivals;
            most = std::max(most, ++current);
            changed.notify_all();
            // The wait releases the mutex so that other requests can be counted. Its ten-second
            // limit lets a service that sends fewer than four at once fail on `most` instead of
            // hanging.
            changed.wait_for(lock, 10s, [&] { return arrivals >= batchEnd; });
            // Counted down before the answer leaves. The service may start the next download once
            // it has the answer, and that one would otherwise be counted beside this one.
            --current;
            return TestHttpAnswer::json(body);
        };
    };
    server.on("GET", archivePath, gated(archiveBody));
    server.on("GET", wallexPath, gated(solBody));
    server.on("GET", goldPath, gated(goldBody));
    const auto coin = [](CryptoAsset asset) { return MarketInstrument::crypto(asset); };
    // Eight downloads, two full batches: the archive, the gold history and candles for six coins.
    const InstrumentSet many{usd, item("XAU"), coin(CryptoAsset::sol), coin(CryptoAsset::xrp),
                             coin(CryptoAsset::trx), coin(CryptoAsset::bnb), coin(CryptoAsset::doge),
                             coin(CryptoAsset::link)};
    service()->refresh(many, noon);
    EXPECT_EQ(server.requestCount(), 8u);
    EXPECT_EQ(most, 4);
}

// The limit of four belongs to the service, not to a single refresh. The first set alone can fill
// it with the archive and three coins, so the second one's coins have to queue.
TEST_F(PortfolioHistoryServiceTest, OverlappingRefreshesShareTheLimit)
{
    Gate gate;
    const auto held = [&](std::string body) {
        // `body` is captured by value because it is a parameter of the outer lambda and is gone by
        // the time the server calls this one.
        return [&, body](const TestHttpRequest&) {
            gate.wait();
            return TestHttpAnswer::json(body);
        };
    };
    server.on("GET", archivePath, held(archiveBody));
    server.on("GET", wallexPath, held(solBody));
    const auto coin = [](CryptoAsset asset) { return MarketInstrument::crypto(asset); };
    const auto keeper = service();
    auto first = std::async(std::launch::async, [&] {
        return keeper->refresh({usd, coin(CryptoAsset::sol), coin(CryptoAsset::xrp), coin(CryptoAsset::trx)}, noon);
    });
    auto second = std::async(std::launch::async, [&] {
        return keeper->refresh({usd, coin(CryptoAsset::bnb), coin(CryptoAsset::doge), coin(CryptoAsset::link)}, noon);
    });
    ASSERT_TRUE(server.waitForRequests(4));
    // Three more sources wait for a free slot rather than go out now.
    EXPECT_FALSE(server.waitForRequests(5, 200ms));
    gate.open();
    first.get();
    second.get();
    // Seven and not eight: both refreshes want the archive and share one download of it, which
    // leaves six candle requests.
    EXPECT_EQ(server.requestCount(), 7u);
}

// The stop is requested before the call, so this covers a token that is already stopped, not one
// that stops midway.
TEST_F(PortfolioHistoryServiceTest, StoppedRefreshStartsNothing)
{
    std::stop_source stop;
    stop.request_stop();
    const auto keeper = service();
    keeper->refresh(held, noon, stop.get_token());
    EXPECT_EQ(server.requestCount(), 0u);
}

// Without a path the service merges in memory as usual, and the folder stays empty.
TEST_F(PortfolioHistoryServiceTest, MemoryOnlyServiceWritesNothing)
{
    PortfolioHistoryService keeper(std::nullopt, HttpClient::shared(), options());
    EXPECT_TRUE(keeper.refresh({item("XAU")}, noon).history.series.contains("xaus"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace tirak
