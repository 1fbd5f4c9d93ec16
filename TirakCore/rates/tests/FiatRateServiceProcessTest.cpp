// Two processes refreshing the rates over one shared folder at the same time.

#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/rates/tests/RateServiceTestSupport.h"
#include "TirakCore/rates/tests/RateTestSupport.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tirak {
namespace {

using namespace ratetest;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TempDir;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

// Runs the rate service in two child processes over one cache folder and checks that they share
// the work and merge what they fetch. The test process owns the HTTP server and its gates, so it
// can hold a child in the middle of a request and count the requests of both. A child builds a
// service with a fixed clock, refreshes once and writes its snapshot to an output file, which the
// test compares with the shared cache. The starting order matters: the first child has to be held
// at a gate before the second starts.
constexpr const char* iranPath = "/listings/iran";
constexpr const char* worldPath = "/listings/world";

// A listing feed that asks the test's server, so the parent process counts and holds it.
FiatRateService::ListingFeed serverListings(std::string url, std::string id, std::shared_ptr<Clock> clock)
{
    // The address, id and clock are captured by value because the feed runs after this function
    // has returned. The stop token goes into the request so that a cancelled refresh can end it.
    return [url = std::move(url), id = std::move(id), clock](HttpClient& session, std::stop_token stop) {
        HttpRequest request;
        request.url = url;
        request.cancellation = std::move(stop);
        const HttpResult result = session.perform(request);
        // A failed request or a status other than 200 gives an empty list, so the id is simply
        // missing from the result. A 200 body has to be a bare decimal number, such as "3100000".
        if (!result.ok() || result->status != 200) return ListedQuotes{};
        return ListedQuotes{{id, ListedQuote{*Decimal::parse(result->body), clock->now()}}};
    };
}

// args: cache file, server base address, clock (seconds since 2001), "full" or "board",
// output file, file written just before the refresh starts.
TIRAK_CHILD_ROLE("rate-refresher")
{
    if (args.size() != 6) return 2;
    const std::string base = args[1];
    // The clock stands still at the given moment, so the check times in a snapshot tell which
    // process did the work.
    auto clock = std::make_shared<ManualClock>(dateFromSecondsSinceReferenceDate(std::stod(args[2])));
    FiatRateService::Options options;
    options.clock = clock;
    options.hosts = FiatRateService::Hosts{base + "/nerkhara", base + "/nerkhsanj", base + "/spot", base + "/mirror1",
                                           base + "/mirror2"};
    options.iranListings = serverListings(base + iranPath, "IR-TEDPIX", clock);
    options.worldListings = serverListings(base + worldPath, "SPX", clock);
    options.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
    FiatRateService service(std::filesystem::path(args[0]), HttpClient::shared(), options);

    // Tells the parent that the refresh comes next, not that it has reached a marker; the parent
    // has to allow for that gap.
    testing::writeFile(args[5], "started");
    const FiatSnapshot result = args[3] == "full" ? service.refresh(true) : service.refreshBoard(true);
    testing::writeFile(args[4], result.encode());
    return 0;
}

using testing::Gate;

// Waits (boundedly) until the condition holds.
template <class Condition>
bool eventually(Condition condition)
{
    // 3000 turns of 10 ms make at least 30 s. The last look after the loop catches a condition
    // that came true during the final sleep.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

class RateProcessesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler reads the date and the euro price when a request arrives, so a test has to
        // set them before it starts a child.
        server.on("GET", nerkhAraPath, [this](const TestHttpRequest&) {
            nerkhAraGate.wait();
            return TestHttpAnswer::json(nerkhAraDocument(at, "105000", {{"EUR", euro}}));
        });
        server.on("GET", boardPath, TestHttpAnswer::json(boardDocument(noon, "104800")));
        server.on("GET", spotPath, TestHttpAnswer::json(spotDocument(noon)));
        server.on("GET", tablePath, TestHttpAnswer::json(tableDocument(noon)));
        // Holding the Tehran listing is enough to hold the listings part; the world listing
        // answers at once.
        server.on("GET", iranPath, [this](const TestHttpRequest&) {
            listingsGate.wait();
            return TestHttpAnswer::text("3100000");
        });
        server.on("GET", worldPath, TestHttpAnswer::text("6100"));
        std::filesystem::create_directories(cacheFile.parent_path());
    }

    ChildProcess start(const std::string& name, Date clockAt, const char* mode)
    {
        // The order has to match the role's args[0] to args[5]. The role checks how many there
        // are, not what they mean.
        return ChildProcess::start("rate-refresher", {cacheFile.string(), server.baseUrl(),
                                                      std::to_string(secondsSinceReferenceDate(clockAt)), mode,
                                                      (dir / (name + ".json")).string(),
                                                      (dir / (name + ".started")).string()});
    }

    std::optional<FiatSnapshot> output(const std::string& name) const
    {
        return FiatSnapshot::decode(testing::readFile(dir / (name + ".json")));
    }
    std::optional<FiatSnapshot> onFile() const { return FiatSnapshot::decode(testing::readFile(cacheFile)); }

    TempDir dir;
    // Built from the temporary folder, so it has to stay declared after it.
    std::filesystem::path cacheFile = dir / "group" / "fiat-rates.json";
    TestHttpServer server;
    Gate nerkhAraGate;
    Gate listingsGate;
    Date at = noon;
    std::string euro = "123000";
};

TEST_F(RateProcessesTest, OneProcessFetchesEachPartAndTheOtherTakesItsResult)
{
    auto first = start("first", noon, "full");
    ASSERT_TRUE(nerkhAraGate.waitForWaiters(1));
    // Both parts need a waiter before the second process starts. Otherwise the second could
    // reserve a part itself, and that part would be dated noon + 1 s.
    ASSERT_TRUE(listingsGate.waitForWaiters(1));

    // The second process starts while the first holds both parts.
    auto second = start("second", noon + 1s, "full");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir / "second.started"); }));
    std::this_thread::sleep_for(300ms); // let it reach the markers; either way it must not fetch
    nerkhAraGate.open();
    listingsGate.open();
    ASSERT_EQ(first.wait(), 0);
    ASSERT_EQ(second.wait(), 0);

    for (const char* path : {nerkhAraPath, boardPath, spotPath, iranPath, worldPath})
        EXPECT_EQ(server.requestCount(path), 1u) << path;
    const auto file = onFile();
    ASSERT_TRUE(file);
    // Noon is the first process's clock; noon + 1 s here would mean that the second had fetched.
    EXPECT_EQ(file->checkedAt, noon);
    EXPECT_EQ(file->listedCheckedAt, noon);
    EXPECT_EQ(file->listedQuote("IR-TEDPIX")->value, dec("3100000"));
    EXPECT_EQ(output("first"), file);
    EXPECT_EQ(output("second"), file) << "the waiting process returns what the other wrote";
}

TEST_F(RateProcessesTest, NeitherProcessLosesTheOthersData)
{
    // An earlier board check left a euro observation two minutes back.
    const Date earlier = noon - 120s;
    // At 120 s old the seed does not hold back a forced refresh, which needs 60 s. The wait
    // further down relies on the seed having no listings check time.
    const FiatSnapshot seed = FiatSnapshot::empty().updatingBoard(
        {rate(FiatCurrency::usd, "104000", earlier), rate(FiatCurrency::eur, "122000", earlier)}, {}, {}, std::nullopt,
        std::nullopt, earlier);
    testing::writeFile(cacheFile, seed.encode());
    // Dated 90 s after the seed's euro, so that the new price is an observation of its own.
    at = noon - 30s;
    euro = "123500";
    listingsGate.open();

    // The first process refreshes the board and is held inside it; the second refreshes both parts meanwhile.
    auto board = start("board", noon, "board");
    ASSERT_TRUE(nerkhAraGate.waitForWaiters(1));
    auto full = start("full", noon + 1s, "full");
    ASSERT_TRUE(eventually([&] {
        const auto file = onFile();
        return file && file->listedCheckedAt;
    })) << "the second process publishes its listings while the board is held";
    nerkhAraGate.open();
    ASSERT_EQ(board.wait(), 0);
    ASSERT_EQ(full.wait(), 0);

    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    EXPECT_EQ(server.requestCount(iranPath), 1u);
    const auto file = onFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->checkedAt, noon);
    // The two check times come from different clocks: the board's from the first process, the
    // listings' from the second. So the board, published last, kept the listings already on file.
    EXPECT_EQ(file->listedCheckedAt, noon + 1s);
    EXPECT_EQ(file->listedQuote("SPX")->value, dec("6100"));
    // The history holds the seed's observations and the new board's.
    std::vector<std::pair<Date, Decimal>> euros;
    for (const FiatObservation& o : file->history)
        if (o.currency == FiatCurrency::eur) euros.emplace_back(o.at, o.toman);
    EXPECT_EQ(euros.size(), 2u);
    EXPECT_EQ(euros.front(), std::make_pair(earlier, dec("122000")));
    // Equal results mean that the full refresh waited for the other process's board, and that the
    // board process returned the merged file and not just its own part.
    EXPECT_EQ(output("full"), file);
    EXPECT_EQ(output("board"), file);
}

} // namespace
} // namespace tirak
