// The rate service over loopback sources and a temporary "fiat-rates.json".

#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/rates/tests/RateServiceTestSupport.h"
#include "TirakCore/rates/tests/RateTestSupport.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/FileAccess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace tirak {
namespace {

using namespace ratetest;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

using testing::Gate;

// Checks when the rate service asks its sources, how it joins their answers, and how it shares a
// cache file and its markers with other programs. The fixture answers every source from a loopback
// server, stops time with a manual clock and keeps the cache in a temporary folder. A test sets
// the answers, the files on disk and the clock, builds a service, refreshes, and then compares the
// returned snapshot with the file, the markers and the request counts. A second service built over
// the same path has its own memory and so plays the part of another program. Tests with several
// cases delete the cache folder between them, because a marker left behind would hold back the
// next case.
class FiatRateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        serveFixtures();
        server.on("GET", tablePath, TestHttpAnswer::json(tableDocument(noon, 1)));
    }

    // Leaves the per-dollar table alone, so a test can put the three board sources back without
    // losing its own table answer.
    void serveFixtures()
    {
        server.on("GET", nerkhAraPath, TestHttpAnswer::json(fixture("nerkhara-rates.json")));
        server.on("GET", boardPath, TestHttpAnswer::json(fixture("nerkhsanj-live.json")));
        server.on("GET", spotPath, TestHttpAnswer::json(fixture("gold-spot.json")));
    }

    // Sources dated at the clock's present moment.
    void serveDocumentsAt(Date at, const char* dollar = "105000")
    {
        server.on("GET", nerkhAraPath, TestHttpAnswer::json(nerkhAraDocument(at, dollar, {{"EUR", "123000"}})));
        server.on("GET", boardPath, TestHttpAnswer::json(boardDocument(at, "104800")));
        server.on("GET", spotPath, TestHttpAnswer::json(spotDocument(at)));
    }

    FiatRateService::Options options()
    {
        FiatRateService::Options options;
        options.clock = clock;
        options.hosts = hostsOf(server);
        options.iranListings = iran.feed();
        options.worldListings = world.feed();
        // Stands in for the bulletin parser: it counts its calls and keeps the bytes it was
        // handed, so that tests can tell whether and with what the service called it.
        options.commodityBulletin = [this](std::string_view bytes, Date now) {
            ++bulletinCalls;
            bulletinBytes = std::string(bytes);
            return ListedQuotes{{"BRENT", ListedQuote{dec("71.2"), now}}};
        };
        // Waiting for a marker's holder is a number of pauses, so 1 ms pauses let the tests that
        // give up on a holder end quickly.
        options.timing.holderPause = 1ms;
        return options;
    }

    // Each call builds a service with nothing in memory; what it knows of earlier refreshes it has
    // to read from the cache file.
    std::unique_ptr<FiatRateService> service(FiatRateService::Options serviceOptions)
    {
        return std::make_unique<FiatRateService>(cacheFile, HttpClient::shared(), std::move(serviceOptions));
    }
    std::unique_ptr<FiatRateService> service() { return service(options()); }

    std::optional<FiatSnapshot> onFile() const { return FiatSnapshot::decode(testing::readFile(cacheFile)); }

    // Counts the three board sources only. A board refresh that fetches gives 3 and one that is
    // held back gives 0; the table and the listings are counted apart.
    std::size_t sourceRequests() const
    {
        return server.requestCount(nerkhAraPath) + server.requestCount(boardPath) + server.requestCount(spotPath);
    }

    TempDir dir;
    std::filesystem::path cacheFile = dir / "group" / "fiat-rates.json";
    TestHttpServer server;
    // Has to stay declared before the two listing feeds, which take it in their initialisers.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(noon);
    CountingListings iran{0, "IR-TEDPIX", "3100000", clock};
    CountingListings world{0, "SPX", "6100", clock};
    std::atomic<int> bulletinCalls{0};
    std::string bulletinBytes;
};

TEST_F(FiatRateServiceTest, FullRefreshJoinsEverySource)
{
    const FiatSnapshot snapshot = service()->refresh(false);

    EXPECT_EQ(snapshot.checkedAt, noon);
    EXPECT_EQ(snapshot.listedCheckedAt, noon);
    // The number of currencies checked, not of rows: the same sources give 18 rows in a later
    // test, because a currency without a price has no row.
    EXPECT_EQ(snapshot.checkedCurrencyCount, 20);
    // The highest fresh dollar is NerkhAra's Tehran venue; the board's euro is used as it is.
    EXPECT_EQ(snapshot.row(FiatCurrency::usd)->toman, dec("105200"));
    EXPECT_EQ(snapshot.row(FiatCurrency::usd)->venue, "TEHRAN");
    EXPECT_EQ(snapshot.row(FiatCurrency::eur)->toman, dec("122500"));
    // NerkhAra's pound, rescaled from the site's dollar to the selected one.
    EXPECT_EQ(snapshot.row(FiatCurrency::gbp)->toman, dec("140000") / dec("105000") * dec("105200"));
    // No site prices the dram: the per-dollar table does.
    EXPECT_EQ(snapshot.row(FiatCurrency::amd)->toman, dec("105200") / dec("381.2"));
    // The venue names the dollar's market too, since the price is the Tehran dollar divided by the
    // table's rate: 105200 / 381.2, about 275.97 toman.
    EXPECT_EQ(snapshot.row(FiatCurrency::amd)->venue, "FX-TEHRAN");
    EXPECT_EQ(snapshot.row(FiatCurrency::cny), std::nullopt);
    // NerkhAra's fresh gold wins over the board's; the spot ounce over the board's.
    EXPECT_EQ(snapshot.metals().row(MetalAsset::gold18k)->amount, dec("8200000"));
    EXPECT_EQ(snapshot.metals().row(MetalAsset::halfCoin)->amount, dec("44000000"));
    EXPECT_EQ(snapshot.metals().row(MetalAsset::worldOunce)->amount, dec("4125.3"));
    // The ounce is priced in dollars and carries the very dollar row used to convert it, so the
    // two cannot disagree within one snapshot.
    EXPECT_EQ(snapshot.metals().row(MetalAsset::worldOunce)->conversion, snapshot.row(FiatCurrency::usd));
    EXPECT_EQ(snapshot.listedQuote("BRENT")->value, dec("71.2"));
    EXPECT_EQ(snapshot.listedQuote("IR-TEDPIX")->value, dec("3100000"));
    EXPECT_EQ(snapshot.listedQuote("SPX")->value, dec("6100"));
    // The bulletin is read from the same body as NerkhAra's rates, byte for byte; it costs no
    // request of its own.
    EXPECT_EQ(bulletinBytes, fixture("nerkhara-rates.json"));

    // The count is asserted first because the next line indexes the first recorded request.
    for (const char* path : {nerkhAraPath, boardPath, spotPath, tablePath}) {
        ASSERT_EQ(server.requestCount(path), 1u) << path;
        EXPECT_EQ(server.requests(path)[0].headers.value("Accept"), "application/json") << path;
    }
    // The first mirror's table is one day old and accepted, so the second is not asked.
    EXPECT_EQ(server.requestCount(mirrorPath), 0u);
    EXPECT_EQ(iran.calls, 1);
    EXPECT_EQ(world.calls, 1);

    EXPECT_EQ(onFile(), snapshot);
    // A marker holds the bare number of seconds since the start of 2001: 9,140 days of 86,400 s
    // and another 43,200 s give 789739200, noon on 10 January 2026.
    EXPECT_EQ(testing::readFile(FiatRateService::markerPath(cacheFile, FiatRateService::Part::board)), "789739200");
    EXPECT_EQ(testing::readFile(FiatRateService::markerPath(cacheFile, FiatRateService::Part::listings)), "789739200");
    // The name is fixed text because every program that shares the folder has to look for the same
    // marker.
    EXPECT_EQ(cacheFile.string() + ".last-listed-request",
              FiatRateService::markerPath(cacheFile, FiatRateService::Part::listings).string());
}

TEST_F(FiatRateServiceTest, AFailedSourceCountsAsAbsent)
{
    // One source is broken per case. The flags say what must still be there: NerkhAra's share is
    // seen by its pound, the board's by its afghani and by whose euro is shown, the spot service's
    // by the ounce's timestamp. The bulletin flag differs from the NerkhAra one for a malformed
    // 200 answer, whose body still reaches the bulletin parser although no rates come of it.
    struct Case {
        const char* name;
        const char* path;
        TestHttpAnswer answer;
        bool hasNerkhAraEuro;
        bool hasBoardAfghani;
        bool spotOunce;
        bool bulletin;
    };
    const std::string board = fixture("nerkhsanj-live.json");
    const Case cases[] = {
        {"NerkhAra answers 500", nerkhAraPath, TestHttpAnswer::serverError(), false, true, true, false},
        {"NerkhAra answers 204", nerkhAraPath, TestHttpAnswer::json("", 204), false, true, true, false},
        {"NerkhAra is malformed", nerkhAraPath, TestHttpAnswer::malformedJson(), false, true, true, true},
        {"NerkhAra lacks a required key", nerkhAraPath, TestHttpAnswer::json(R"({"stale":false,"fiat":[],"gold":[]})"),
         false, true, true, true},
        {"the board is cut short", boardPath, TestHttpAnswer::truncated(board.substr(0, 40), board.size()), true, false,
         true, true},
        // Held until the server stops: slow whatever the machine's load.
        {"the board is too slow", boardPath, TestHttpAnswer::json(board).withDelay(10min), true, false, true, true},
        {"the board answers 429", boardPath, TestHttpAnswer::tooManyRequests(), true, false, true, true},
        {"the spot service is missing", spotPath, TestHttpAnswer::text("not found", 404), true, true, false, true},
        {"the spot answer is silver", spotPath,
         TestHttpAnswer::json(R"({"symbol":"XAG","price":50,"currency":"USD","updatedAt":"2026-01-10T11:59:10Z"})"),
         true, true, false, true},
    };
    for (const Case& c : cases) {
        // Puts back the source that the previous case broke; this has to come before the case's
        // own answer is set.
        serveFixtures();
        server.on("GET", c.path, c.answer);
        // The clock stays at noon, so the last case's check time and marker would otherwise hold
        // this refresh back.
        std::filesystem::remove_all(dir / "group");
        bulletinCalls = 0;
        auto serviceOptions = options();
        // Long enough for a loaded machine to answer from the fixtures.
        serviceOptions.timing.sourceTimeout = 5s;
        const FiatSnapshot snapshot = service(std::move(serviceOptions))->refreshBoard(false);

        // The check counts as made although a source failed; a broken source does not cause an
        // early retry.
        EXPECT_EQ(snapshot.checkedAt, noon) << c.name;
        const auto euro = snapshot.row(FiatCurrency::eur);
        ASSERT_TRUE(euro) << c.name;
        // With the board, its euro is shown; without it, NerkhAra's is rescaled or shown as it is.
        EXPECT_EQ(euro->localSource == LocalRateSource::nerkhAra, !c.hasBoardAfghani) << c.name;
        EXPECT_EQ(snapshot.row(FiatCurrency::afn).has_value(), c.hasBoardAfghani) << c.name;
        EXPECT_EQ(snapshot.row(FiatCurrency::gbp).has_value(), c.hasNerkhAraEuro) << c.name;
        const auto ounce = snapshot.metals().row(MetalAsset::worldOunce);
        ASSERT_TRUE(ounce) << c.name;
        // Without a spot price the board's ounce takes its place, and that one counts as stale at
        // once.
        EXPECT_EQ(ounce->usesSpotTimestamp(), c.spotOunce) << c.name;
        EXPECT_EQ(ounce->isStale(noon), !c.spotOunce) << c.name;
        EXPECT_EQ(bulletinCalls, c.bulletin ? 1 : 0) << c.name;
        EXPECT_EQ(snapshot.listedQuote("BRENT").has_value(), c.bulletin) << c.name;
    }
}

TEST_F(FiatRateServiceTest, StaleAnswersAreShownMarkedStale)
{
    // The site marks its whole document delayed; the spot answer is 400 s old.
    std::string delayed = fixture("nerkhara-rates.json");
    // The 14 characters are the length of the text searched for. Should the fixture's spacing
    // change, find returns npos and replace throws, so the test cannot go on with an unchanged
    // document.
    delayed.replace(delayed.find(R"("stale": false)"), 14, R"("stale": true)");
    server.on("GET", nerkhAraPath, TestHttpAnswer::json(delayed));
    server.on("GET", spotPath, TestHttpAnswer::json(spotDocument(noon - 400s)));
    const FiatSnapshot snapshot = service()->refreshBoard(false);

    // Without the site's dollar its pound cannot be rescaled: shown as given, delayed.
    const auto pound = snapshot.row(FiatCurrency::gbp);
    ASSERT_TRUE(pound);
    // With a fresh site dollar the same pound would be rescaled to 140000 / 105000 * 105200, about
    // 140266.67.
    EXPECT_EQ(pound->toman, dec("140000"));
    EXPECT_TRUE(pound->isStale(noon));
    // The board's fresh dollar is the dollar now.
    EXPECT_EQ(snapshot.row(FiatCurrency::usd)->toman, dec("104800"));
    EXPECT_FALSE(snapshot.row(FiatCurrency::usd)->isStale(noon));
    // An aged spot price is no longer live: the later board ounce is shown, stale as board ounces are.
    const auto ounce = snapshot.metals().row(MetalAsset::worldOunce);
    // The spot price would have been 4125.3 in the fixture; 4100 is the board's.
    EXPECT_EQ(ounce->amount, dec("4100"));
    EXPECT_TRUE(ounce->isStale(noon));
}

TEST_F(FiatRateServiceTest, WhenEverySourceFailsTheCachedPricesStayMarkedStale)
{
    // One service is kept for both refreshes, so the second has the first's prices to fall back
    // on.
    auto rates = service();
    const FiatSnapshot first = rates->refreshBoard(false);
    ASSERT_EQ(first.rows.size(), 18u);

    for (const char* path : {nerkhAraPath, boardPath, spotPath}) server.on("GET", path, TestHttpAnswer::serverError());
    // Forgets the first refresh's requests, so that the table count at the end belongs to the
    // second alone.
    server.clearRecords();
    // 60 s is the least that lets a forced refresh through: both the check time and the board
    // marker have aged enough by then.
    clock->advance(60s);
    const FiatSnapshot second = rates->refreshBoard(true);

    EXPECT_EQ(second.checkedAt, noon + 60s);
    ASSERT_EQ(second.rows.size(), first.rows.size());
    // A carried row differs from the old one in a single field, the cached mark, and that mark
    // alone makes it stale whatever its date.
    for (std::size_t i = 0; i < first.rows.size(); ++i) {
        FiatRate carried = first.rows[i];
        carried.cachedOnly = true;
        EXPECT_EQ(second.rows[i], carried);
        EXPECT_TRUE(second.rows[i].isStale(noon + 60s));
    }
    for (const MetalRate& metal : second.metals().rows) EXPECT_TRUE(metal.cachedOnly) << metal;
    // Carried prices are not new observations; a failed round must add nothing to the history.
    EXPECT_EQ(second.history, first.history);
    // No fresh dollar: the per-dollar table is not asked for.
    EXPECT_EQ(server.requestCount(tablePath), 0u);
    EXPECT_EQ(onFile(), second);
}

TEST_F(FiatRateServiceTest, SkipWindows)
{
    // The limits themselves are tested: a forced refresh needs a check at least 60 s old, a
    // regular one at least 300 s.
    struct Case {
        const char* name;
        bool force;
        std::chrono::seconds after;
        bool refreshes;
    };
    const Case cases[] = {
        {"forced at 59 s", true, 59s, false},
        {"forced at 60 s", true, 60s, true},
        {"regular at 299 s", false, 299s, false},
        {"regular at 300 s", false, 300s, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "group");
        // The previous case left the clock ahead, and the first refresh has to be dated noon for
        // the offsets to hold.
        clock->setNow(noon);
        auto rates = service();
        rates->refresh(false);
        server.clearRecords();
        iran.calls = 0;
        clock->setNow(noon + c.after);
        const FiatSnapshot snapshot = rates->refresh(c.force);
        // At 299 s the marker has long run out, so it is the check time that stops the regular
        // refresh.
        EXPECT_EQ(server.requestCount(nerkhAraPath), c.refreshes ? 1u : 0u) << c.name;
        EXPECT_EQ(iran.calls, c.refreshes ? 1 : 0) << c.name;
        EXPECT_EQ(snapshot.checkedAt, c.refreshes ? noon + c.after : noon) << c.name;
    }
}

TEST_F(FiatRateServiceTest, ACheckTimeInTheFutureNeverBlocksARefresh)
{
    // 10 s ahead is within the 30 s by which a file may lead the clock, so this snapshot is taken
    // up. It still does not count as a recent check, or two clocks slightly apart could hold back
    // a refresh.
    FiatSnapshot ahead = FiatSnapshot::preview(noon + 10s);
    std::filesystem::create_directories(cacheFile.parent_path());
    testing::writeFile(cacheFile, ahead.encode());
    const FiatSnapshot snapshot = service()->refresh(false);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    EXPECT_EQ(iran.calls, 1);
    // Its parts count as checked after this refresh began, so the fetched data give way to them.
    EXPECT_EQ(snapshot, ahead);
    EXPECT_EQ(onFile(), ahead);
}

TEST_F(FiatRateServiceTest, ASnapshotThatNeedsTheCatalogueUpgradeIsRefreshedAfterAMinute)
{
    // Check times of 60 s would normally make a regular refresh wait until 300 s; a snapshot that
    // needs the upgrade shortens the wait to 60 s.
    FiatSnapshot old;
    old.checkedAt = noon - 60s;
    old.listedCheckedAt = noon - 60s;
    std::filesystem::create_directories(cacheFile.parent_path());
    testing::writeFile(cacheFile, old.encode());
    ASSERT_TRUE(old.needsCatalogUpgrade());

    const FiatSnapshot snapshot = service()->refresh(false);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    // The upgrade has to be gone after one refresh. If it stayed, regular refreshes would go on at
    // the one-minute pace.
    EXPECT_EQ(snapshot.checkedAt, noon);
    EXPECT_FALSE(snapshot.needsCatalogUpgrade());

    // One second younger, and the regular refresh makes no request. The new service has no memory,
    // so what it returns comes from the file written here.
    old.checkedAt = noon - 59s;
    testing::writeFile(cacheFile, old.encode());
    server.clearRecords();
    service()->refreshBoard(false);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 0u);
}

TEST_F(FiatRateServiceTest, Markers)
{
    struct Case {
        const char* name;
        std::optional<std::string> marker; // board marker text
        bool fetches;
    };
    // Writes a moment the way the service does, as a bare JSON number.
    const auto markerAt = [](std::chrono::seconds offset) { return dumpJson(jsonDate(noon + offset)); };
    // A marker holds the part while it is less than 60 s old and at most 30 s ahead of the clock:
    // -59 s and +30 s hold, -60 s and +31 s do not. Text that is no number reserves nothing.
    const Case cases[] = {
        {"no marker", std::nullopt, true},
        {"59 s before: held", markerAt(-59s), false},
        {"60 s before: replaced", markerAt(-60s), true},
        {"30 s ahead: held", markerAt(30s), false},
        {"31 s ahead: replaced", markerAt(31s), true},
        {"not a number: replaced", std::string(R"({"at":789739200})"), true},
        {"empty: replaced", std::string(), true},
    };
    const auto marker = FiatRateService::markerPath(cacheFile, FiatRateService::Part::board);
    for (const Case& c : cases) {
        // With the cache gone there is no check time either, so the marker alone decides whether
        // the refresh fetches.
        std::filesystem::remove_all(dir / "group");
        std::filesystem::create_directories(cacheFile.parent_path());
        if (c.marker) testing::writeFile(marker, *c.marker);
        server.clearRecords();

        // When the marker holds, the service waits out its pauses, gives up and returns a snapshot
        // without a check time.
        const FiatSnapshot snapshot = service()->refreshBoard(true);
        EXPECT_EQ(sourceRequests(), c.fetches ? 3u : 0u) << c.name;
        EXPECT_EQ(snapshot.checkedAt.has_value(), c.fetches) << c.name;
        EXPECT_EQ(std::filesystem::exists(cacheFile), c.fetches) << c.name;
        // A fetch replaces the marker with the present moment, while a held marker stays as it
        // was. The case without marker text is one that fetches, so the optional is not read when
        // empty.
        EXPECT_EQ(testing::readFile(marker), c.fetches ? markerAt(0s) : *c.marker) << c.name;
    }
}

// Left in place, such a file would keep both programs on their own memory for good.
TEST_F(FiatRateServiceTest, UnreadableCacheOrMarkerIsReplacedByTheNextPublish)
{
    const auto marker = FiatRateService::markerPath(cacheFile, FiatRateService::Part::board);
    // Grows an empty file to one byte above the read limit, so that its size alone makes it
    // unreadable.
    const auto tooLarge = [](const std::filesystem::path& file) {
        testing::writeFile(file, "");
        std::filesystem::resize_file(file, defaultFileReadCap + 1);
    };
    // Opening a FIFO to read normally blocks until someone opens it to write, so a plain read of
    // this path would hang the refresh.
    const auto fifo = [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
    const auto folder = [](const std::filesystem::path& file) { std::filesystem::create_directory(file); };
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"cache too large", cacheFile, tooLarge},
        {"cache a FIFO", cacheFile, fifo},
        {"marker too large", marker, tooLarge},
        {"marker a FIFO", marker, fifo},
        {"cache a folder", cacheFile, folder},
        {"marker a folder", marker, folder},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "group");
        // The folder has to exist before the case puts its odd file in it.
        std::filesystem::create_directories(cacheFile.parent_path());
        c.make(c.file);
        server.clearRecords();

        const FiatSnapshot snapshot = service()->refreshBoard(true);
        // Three requests show that neither an unreadable cache nor an unreadable marker is taken
        // for a recent check or a reservation.
        EXPECT_EQ(sourceRequests(), 3u) << c.name;
        // Asserted before the file is read back: reading a FIFO left in place could hang the test
        // itself.
        ASSERT_TRUE(std::filesystem::is_regular_file(cacheFile)) << c.name;
        EXPECT_EQ(onFile(), snapshot) << c.name;
        EXPECT_EQ(testing::readFile(marker), dumpJson(jsonDate(noon))) << c.name;
    }
}

// The cache kept aside, a new one written at once, and the service says so.
TEST_F(FiatRateServiceTest, UnreadableRatesCacheIsKeptAsideAndWrittenAnew)
{
    // The type is what the copy kept aside must still be. A FIFO that stays a FIFO was moved and
    // not read into a new file.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::filesystem::file_type type;
    };
    const Case cases[] = {
        {"too large",
         [](const std::filesystem::path& file) {
             testing::writeFile(file, "");
             std::filesystem::resize_file(file, defaultFileReadCap + 1);
         },
         std::filesystem::file_type::regular},
        {"a FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         std::filesystem::file_type::fifo},
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
         std::filesystem::file_type::directory},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "group");
        std::filesystem::create_directories(cacheFile.parent_path());
        c.make(cacheFile);
        auto rates = service();
        // Building a service does not touch the cache, so there is nothing to tell until the first
        // read.
        EXPECT_EQ(rates->unreadableCache(), std::nullopt) << c.name;

        const FiatSnapshot snapshot = rates->refreshBoard(true);
        EXPECT_EQ(onFile(), snapshot) << c.name;
        const auto kept = testing::copiesSetAside(cacheFile);
        ASSERT_EQ(kept.size(), 1u) << c.name;
        // Looks at the entry itself without opening it or following a link, so a FIFO does no harm
        // here.
        EXPECT_EQ(std::filesystem::symlink_status(kept[0]).type(), c.type) << c.name;
        const auto told = rates->unreadableCache();
        ASSERT_TRUE(told) << c.name;
        EXPECT_EQ(told->original, cacheFile) << c.name;
        EXPECT_EQ(told->keptAs, kept[0]) << c.name;
        // Its markers are only reservations: replaced, never kept.
        EXPECT_EQ(testing::copiesSetAside(FiatRateService::markerPath(cacheFile, FiatRateService::Part::board)).size(), 0u);
    }
}

// args: cache file, server base address. Returns 0 when the refresh wrote a
// new cache and the service told of the old one.
TIRAK_CHILD_ROLE("rates-refresher-without-file-override")
{
    // A process with root's rights can read a file of mode 0, so the override has to go first;
    // doing this in a child leaves the test process's own rights as they are. The exit codes tell
    // the failures apart: 2 for the override, 3 for a file still readable, 4 for a refresh not
    // made, 5 for a file that differs from the result, 6 for a copy not told of.
    if (!testing::dropFileAccessOverride()) return 2;
    const std::filesystem::path file = args.at(0);
    // The file of mode 0 must really be unreadable now, or the test shows nothing.
    if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        return 3;
    }
    const std::string base = args.at(1);
    FiatRateService::Options options;
    options.clock = std::make_shared<ManualClock>(noon);
    options.hosts = FiatRateService::Hosts{base + "/nerkhara", base + "/nerkhsanj", base + "/spot", base + "/mirror1",
                                           base + "/mirror2"};
    // A board refresh has no use for listings; the empty feeds just keep the service away from
    // real sources.
    options.iranListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
    options.worldListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
    options.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
    FiatRateService rates(file, HttpClient::shared(), options);
    const FiatSnapshot snapshot = rates.refreshBoard(true);
    if (snapshot.checkedAt != noon) return 4;
    if (FiatSnapshot::decode(testing::readFile(file)) != snapshot) return 5;
    return rates.unreadableCache() ? 0 : 6;
}

// Once stopped rates for good without a word.
TEST_F(FiatRateServiceTest, UnreadableRatesCacheOfMode0IsKeptAsideAndWrittenAnew)
{
    std::filesystem::create_directories(cacheFile.parent_path());
    // An hour-old snapshot with real content, kept as text so that the copy set aside can be
    // compared with it byte for byte.
    const std::string old = FiatSnapshot::preview(noon - 3600s).encode();
    testing::writeFile(cacheFile, old);
    // Has to come after the write, since mode 0 would stop the test from writing too.
    ASSERT_EQ(::chmod(cacheFile.c_str(), 0), 0);

    auto child = testing::ChildProcess::start("rates-refresher-without-file-override",
                                              {cacheFile.string(), server.baseUrl()});
    EXPECT_EQ(child.wait(), 0);

    const auto kept = testing::copiesSetAside(cacheFile);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::readFile(kept[0]), old);
    // The server lives in this process, so it counts the child's requests: one for each board
    // source.
    EXPECT_EQ(sourceRequests(), 3u);
}

// The widget host starts with the session and so usually meets a damaged cache
// first. Before, its copy was said only on its own standard error, and the
// window's popover said only that no quote was available. The window says it
// at every start until a notice has shown it.
TEST_F(FiatRateServiceTest, RatesSetAsideByAnotherProgramAreSaidUntilShown)
{
    // A window differs from the host only in this option, which makes it tell of copies that
    // another program has set aside.
    const auto window = [this] {
        auto windowOptions = options();
        windowOptions.tellsCopiesSetAside = true;
        return service(std::move(windowOptions));
    };
    // JSON cut off in the middle of a string, as a broken write would leave it, so it cannot be
    // decoded.
    const auto damage = [this] { testing::writeFile(cacheFile, "{\"rows\": [{\"currency\": \"US"); };
    std::filesystem::create_directories(cacheFile.parent_path());
    damage();

    auto host = service();
    // Reading alone is enough to set the damaged file aside; no refresh is needed. With nothing
    // else to show, the result is empty.
    EXPECT_EQ(host->cached(), FiatSnapshot::empty());
    const auto kept = testing::copiesSetAside(cacheFile);
    ASSERT_EQ(kept.size(), 1u);

    auto first = window();
    EXPECT_EQ(first->unreadableCache(), std::nullopt) << "nothing read yet";
    // Called for its effect: the read is what finds the copy the host has kept.
    first->cached();
    const auto told = first->unreadableCache();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->original, cacheFile);
    EXPECT_EQ(told->keptAs, kept[0]);

    auto unshown = window();
    unshown->cached();
    EXPECT_EQ(unshown->unreadableCache(), told) << "never shown: the next start says it again";
    // The mark is made through an object of its own and is still seen by the next window, so it is
    // kept outside the services.
    SetAsideCopies(cacheFile).markTold(told->keptAs);
    auto second = window();
    second->cached();
    EXPECT_EQ(second->unreadableCache(), std::nullopt) << "shown: said no more";

    // While the window runs, the host's refresh sets the next damaged file aside and writes anew.
    damage();
    // The refresh runs in a separate service while the second window keeps its memory, which still
    // says that nothing is to be told.
    const FiatSnapshot written = service()->refreshBoard(true);
    const auto keptLater = testing::copiesSetAside(cacheFile);
    ASSERT_EQ(keptLater.size(), 2u);
    EXPECT_EQ(second->cached(), written);
    const auto toldLater = second->unreadableCache();
    ASSERT_TRUE(toldLater);
    // The first copy was already marked as shown, so the window has to name the later one. The
    // order of the list is not relied on, hence the two comparisons that follow.
    EXPECT_NE(toldLater->keptAs, kept[0]);
    EXPECT_TRUE(toldLater->keptAs == keptLater[0] || toldLater->keptAs == keptLater[1]);
    // Another read must not clear the notice; marking the copy as told is what ends it.
    second->cached();
    EXPECT_EQ(second->unreadableCache(), toldLater);

    // What a window set aside itself is said until shown too.
    SetAsideCopies(cacheFile).markTold(toldLater->keptAs);
    std::filesystem::remove(cacheFile);
    damage();
    // This time the window meets the damaged file first and sets it aside itself.
    auto third = window();
    third->cached();
    ASSERT_TRUE(third->unreadableCache());
    auto fourth = window();
    fourth->cached();
    ASSERT_TRUE(fourth->unreadableCache());
    // The fourth window finds no damaged file any more, only the third's copy, and must name that
    // same one.
    EXPECT_EQ(fourth->unreadableCache()->keptAs, third->unreadableCache()->keptAs);
    SetAsideCopies(cacheFile).markTold(fourth->unreadableCache()->keptAs);
    auto fifth = window();
    fifth->cached();
    EXPECT_EQ(fifth->unreadableCache(), std::nullopt);
}

TEST_F(FiatRateServiceTest, AWaitingRefreshTakesTheHoldersResult)
{
    std::filesystem::create_directories(cacheFile.parent_path());
    testing::writeFile(FiatRateService::markerPath(cacheFile, FiatRateService::Part::board),
                       dumpJson(jsonDate(noon - 10s)));
    // Checked at noon - 5 s, after the marker's noon - 10 s, so it can be the result that the
    // marker's holder was fetching.
    FiatSnapshot holders = FiatSnapshot::preview(noon - 5s);
    testing::writeFile(cacheFile, holders.encode());

    auto serviceOptions = options();
    serviceOptions.timing.holderPauses = 1'000'000; // it must end on the holder's result, not on the count
    const FiatSnapshot snapshot = service(std::move(serviceOptions))->refreshBoard(true);
    EXPECT_EQ(sourceRequests(), 0u);
    EXPECT_EQ(snapshot, holders);
}

// The counterpart of the test before: the cached check at noon - 100 s is older than the marker at
// noon - 10 s, so it cannot be the holder's result. It is also past the 60 s of a forced refresh,
// which leaves the marker as the one thing that holds the part.
TEST_F(FiatRateServiceTest, AHolderThatNeverPublishesIsGivenUpOn)
{
    std::filesystem::create_directories(cacheFile.parent_path());
    const std::string marker = dumpJson(jsonDate(noon - 10s));
    testing::writeFile(FiatRateService::markerPath(cacheFile, FiatRateService::Part::board), marker);
    // An older check of the part: not the holder's.
    FiatSnapshot older = FiatSnapshot::preview(noon - 100s);
    testing::writeFile(cacheFile, older.encode());

    const FiatSnapshot snapshot = service()->refreshBoard(true);
    EXPECT_EQ(sourceRequests(), 0u);
    EXPECT_EQ(snapshot, older);
    EXPECT_EQ(onFile(), older);
    // Giving up must not take the reservation over: the holder's marker stays untouched until it
    // ages.
    EXPECT_EQ(testing::readFile(FiatRateService::markerPath(cacheFile, FiatRateService::Part::board)), marker);
}

TEST_F(FiatRateServiceTest, AFailedReservationSkipsThePartForAMinuteInThisProcess)
{
    const auto marker = FiatRateService::markerPath(cacheFile, FiatRateService::Part::board);
    // A folder where the marker should be: it can be neither read nor written.
    std::filesystem::create_directories(marker);
    auto rates = service();
    rates->refreshBoard(false);
    // The first refresh still fetches; a marker that cannot be read is no reason to go without
    // rates.
    EXPECT_EQ(sourceRequests(), 3u);
    EXPECT_EQ(onFile()->checkedAt, noon);

    // The clock is moved back before noon, so the reservation made at noon lies 20, 30 and 31 s
    // ahead of it. It holds up to 30 s and is dropped at 31 s, the same limit as for a marker on
    // disk.
    struct Step {
        std::chrono::seconds at; // since the failed refresh
        bool fetches;
    };
    // The check time blocks nothing here: it lies ahead of these clocks.
    for (const Step& step : {Step{-20s, false}, Step{-30s, false}, Step{-31s, true}}) {
        server.clearRecords();
        clock->setNow(noon + step.at);
        rates->refreshBoard(true);
        EXPECT_EQ(sourceRequests(), step.fetches ? 3u : 0u) << step.at.count();
    }
}

TEST_F(FiatRateServiceTest, RefreshesOfOnePartJoin)
{
    Gate gate;
    server.on("GET", nerkhAraPath, [&](const TestHttpRequest&) {
        gate.wait();
        return TestHttpAnswer::json(fixture("nerkhara-rates.json"));
    });
    auto rates = service();
    auto first = std::async(std::launch::async, [&] { return rates->refreshBoard(true); });
    // The first refresh has to be inside its request before the second caller starts, or it would
    // be unclear which of them fetched.
    gate.waitForWaiters(1);
    auto second = std::async(std::launch::async, [&] { return rates->refreshBoard(true); });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "the second caller waits for the first's refresh";
    gate.open();
    const FiatSnapshot a = first.get();
    const FiatSnapshot b = second.get();
    // Both callers get the same snapshot from a single request to the site.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.checkedAt, noon);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
}

TEST_F(FiatRateServiceTest, TheBoardResultComesBeforeTheListings)
{
    Gate listings;
    auto serviceOptions = options();
    // Holds the world feed alone; the listings part cannot finish without it, while the board is
    // free to go on.
    serviceOptions.worldListings = [&](HttpClient&, std::stop_token) {
        listings.wait();
        return ListedQuotes{{"SPX", ListedQuote{dec("6100"), clock->now()}}};
    };
    auto rates = service(std::move(serviceOptions));
    auto full = std::async(std::launch::async, [&] { return rates->refresh(true); });
    listings.waitForWaiters(1);

    // Once the full refresh waits for its listings, the board is either finished or can be joined,
    // so this call returns without a second request.
    const FiatSnapshot board = rates->refreshBoard(true);
    EXPECT_EQ(board.checkedAt, noon);
    // Shows that the board was handed out before the listings were published, not after.
    EXPECT_EQ(board.listedCheckedAt, std::nullopt);
    EXPECT_EQ(full.wait_for(0s), std::future_status::timeout) << "the full refresh still waits for its listings";

    listings.open();
    const FiatSnapshot all = full.get();
    EXPECT_EQ(all.listedCheckedAt, noon);
    EXPECT_EQ(all.listedQuote("SPX")->value, dec("6100"));
    // Adding the listings later must leave the board's rows as they were.
    EXPECT_EQ(all.rows, board.rows);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
}

TEST_F(FiatRateServiceTest, WorldQuotesWinOverTehranOnTheSameId)
{
    auto serviceOptions = options();
    serviceOptions.iranListings = [&](HttpClient&, std::stop_token) {
        return ListedQuotes{{"GOLD-FUND", ListedQuote{dec("1"), noon}}, {"SHARED", ListedQuote{dec("2"), noon}}};
    };
    // The world quote for the shared id is 10 s older than the Tehran one and still wins: the
    // source decides, not the date.
    serviceOptions.worldListings = [&](HttpClient&, std::stop_token) {
        return ListedQuotes{{"SHARED", ListedQuote{dec("3"), noon - 10s}}, {"SPX", ListedQuote{dec("4"), noon}}};
    };
    const FiatSnapshot snapshot = service(std::move(serviceOptions))->refresh(false);
    EXPECT_EQ(snapshot.listedQuote("SHARED")->value, dec("3"));
    // Two quotes from each feed share one id, which leaves three, and the bulletin adds the
    // fourth.
    EXPECT_EQ(snapshot.listed().size(), 4u); // with the bulletin's Brent
}

TEST_F(FiatRateServiceTest, CancellingABoardRefreshPublishesNothingAndLeavesTheMarker)
{
    // Every source is held, so all three requests have arrived before the
    // cancel and none of them is counted as a later request.
    Gate gate;
    for (const auto& [path, file] : {std::pair{nerkhAraPath, "nerkhara-rates.json"},
                                     std::pair{boardPath, "nerkhsanj-live.json"}, std::pair{spotPath, "gold-spot.json"}}) {
        // The body is loaded now and kept in the handler, because the loop's variables are gone
        // when a request comes in.
        server.on("GET", path, [&gate, body = fixture(file)](const TestHttpRequest&) {
            gate.wait();
            return TestHttpAnswer::json(body);
        });
    }
    auto rates = service();
    auto running = std::async(std::launch::async, [&] { return rates->refreshBoard(true); });
    ASSERT_TRUE(gate.waitForWaiters(3));
    rates->cancelRefresh();
    // The result is taken while the gate is still shut, which proves that a cancelled refresh does
    // not wait for its sources to answer.
    const FiatSnapshot snapshot = running.get();
    gate.open();

    EXPECT_EQ(snapshot, FiatSnapshot::empty());
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    const auto marker = FiatRateService::markerPath(cacheFile, FiatRateService::Part::board);
    // The marker stays although nothing was fetched. It may have to stand for requests already
    // sent, so it keeps its full minute.
    EXPECT_EQ(testing::readFile(marker), dumpJson(jsonDate(noon)));

    // Any refresh of the board before the marker ages waits for it and gives up without a request.
    server.clearRecords();
    clock->advance(59s);
    // Tried with the cancelled service and then with a new one: what holds them both back is the
    // marker on disk, 59 s old and so one second short of running out.
    EXPECT_EQ(rates->refreshBoard(true), FiatSnapshot::empty());
    EXPECT_EQ(service()->refreshBoard(true), FiatSnapshot::empty());
    EXPECT_EQ(sourceRequests(), 0u);
}

TEST_F(FiatRateServiceTest, ANewerCheckByTheOtherProcessWinsOverThisRefresh)
{
    // One second later than this refresh's own noon, which makes the other program's check the
    // newer one.
    FiatSnapshot others = FiatSnapshot::preview(noon + 1s);
    server.on("GET", nerkhAraPath, [&](const TestHttpRequest&) {
        // Meanwhile the other program checks the board and writes the file.
        testing::writeFile(cacheFile, others.encode());
        return TestHttpAnswer::json(fixture("nerkhara-rates.json"));
    });
    const FiatSnapshot snapshot = service()->refreshBoard(false);
    // The service looks at the file again before it publishes; with its first reading alone it
    // would have written older data over newer.
    EXPECT_EQ(snapshot, others);
    EXPECT_EQ(onFile(), others);
}

TEST_F(FiatRateServiceTest, CachedAdoptsOnlyANewerFileNotTooFarAhead)
{
    auto rates = service();
    FiatSnapshot file = FiatSnapshot::preview(noon);
    std::filesystem::create_directories(cacheFile.parent_path());
    testing::writeFile(cacheFile, file.encode());
    EXPECT_EQ(rates->cached(), file);

    // Different content under the same board check time is not newer, so the snapshot in memory
    // stays.
    FiatSnapshot sameRevision = FiatSnapshot::empty();
    sameRevision.checkedAt = noon;
    testing::writeFile(cacheFile, sameRevision.encode());
    EXPECT_EQ(rates->cached(), file);

    // 31 s ahead is one second too far. Taking it up would put a check time in memory that later
    // true ones could not beat for a while.
    FiatSnapshot farAhead = sameRevision;
    farAhead.checkedAt = noon + 31s;
    testing::writeFile(cacheFile, farAhead.encode());
    EXPECT_EQ(rates->cached(), file);

    // The listings' check time alone is enough to make a file newer, and 30 s ahead is still
    // accepted.
    FiatSnapshot ahead = sameRevision;
    ahead.listedCheckedAt = noon + 30s;
    testing::writeFile(cacheFile, ahead.encode());
    EXPECT_EQ(rates->cached(), ahead);

    // A file that cannot be decoded must not empty the memory: the last good snapshot is returned.
    testing::writeFile(cacheFile, "{broken");
    EXPECT_EQ(rates->cached(), ahead);
}

TEST_F(FiatRateServiceTest, AFileTooFarAheadIsOverwrittenByAPublish)
{
    // An hour ahead is far beyond the 30 s allowed, unlike the snapshot 10 s ahead in an earlier
    // test, which won over the fetched data. Were this one respected, no publish could replace it
    // until the clock caught up.
    FiatSnapshot farAhead = FiatSnapshot::preview(noon + 3600s);
    std::filesystem::create_directories(cacheFile.parent_path());
    testing::writeFile(cacheFile, farAhead.encode());
    const FiatSnapshot snapshot = service()->refreshBoard(false);
    EXPECT_EQ(snapshot.checkedAt, noon);
    EXPECT_EQ(onFile(), snapshot);
}

TEST_F(FiatRateServiceTest, WithoutACacheFileEverythingStaysInMemory)
{
    auto serviceOptions = options();
    FiatRateService rates(std::nullopt, HttpClient::shared(), std::move(serviceOptions));
    const FiatSnapshot first = rates.refresh(false);
    EXPECT_EQ(first.checkedAt, noon);
    EXPECT_EQ(rates.cached(), first);
    // Without a path not even the cache's folder is made, so no marker can have been written
    // either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // Without markers nothing is held back but the check times.
    clock->advance(60s);
    server.clearRecords();
    // A forced refresh is let through at 60 s by the check time in memory.
    EXPECT_EQ(rates.refreshBoard(true).checkedAt, noon + 60s);
    EXPECT_EQ(sourceRequests(), 3u);
}

TEST_F(FiatRateServiceTest, PerDollarTableIsAskedForOnlyWhenItCanHelp)
{
    std::vector<std::pair<std::string, std::string>> all;
    for (const FiatCurrency currency : FiatCurrency::allCases())
        if (currency != FiatCurrency::usd) all.emplace_back(std::string(currency.rawValue()), "1000");
    // One currency fewer than the full list, so that exactly one price is missing for the table to
    // supply.
    std::vector<std::pair<std::string, std::string>> nineteen(all.begin() + 1, all.end());
    struct Case {
        const char* name;
        std::string nerkhAra;
        std::string board;
        bool asks;
    };
    const std::string noBoard = "{}";
    // The table is asked for when a currency lacks a price and there is a fresh dollar to multiply
    // by. The third case has its dollar from the board, but the rows of a delayed NerkhAra
    // document do not count as covered. The last has gaps but no fresh dollar, so the table could
    // not be turned into toman.
    const Case cases[] = {
        {"20 covered", nerkhAraDocument(noon, "105000", all), noBoard, false},
        {"19 covered", nerkhAraDocument(noon, "105000", nineteen), noBoard, true},
        {"NerkhAra rows do not count without the site's dollar", nerkhAraDocument(noon, "105000", all, true),
         boardDocument(noon, "104800"), true},
        {"no fresh dollar", nerkhAraDocument(noon, "105000", nineteen, true), noBoard, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "group");
        server.on("GET", nerkhAraPath, TestHttpAnswer::json(c.nerkhAra));
        server.on("GET", boardPath, TestHttpAnswer::json(c.board));
        server.clearRecords();
        service()->refreshBoard(false);
        EXPECT_EQ(server.requestCount(tablePath), c.asks ? 1u : 0u) << c.name;
    }
}

TEST_F(FiatRateServiceTest, PerDollarTableSpacing)
{
    // A rejected table: eight days old on the first mirror, without a euro on the second.
    server.on("GET", tablePath, TestHttpAnswer::json(tableDocument(noon, 8)));
    // Set for the whole test: the first mirror keeps giving its old table, so every attempt has to
    // go on to the second.
    server.on("GET", mirrorPath, TestHttpAnswer::json(tableDocument(noon, 0, "0")));
    auto rates = service();

    // Moves the clock and the three sources together, so that the dollar is fresh at each step and
    // the table's own spacing is what is tested. The counts are cleared first and belong to this
    // refresh alone.
    const auto refreshAt = [&](std::chrono::seconds at) {
        server.clearRecords();
        clock->setNow(noon + at);
        serveDocumentsAt(noon + at);
        return rates->refreshBoard(true);
    };
    // Both mirrors tried, both rejected; no new attempt for 1800 s. (Board
    // refreshes are a minute apart here, so that neither check time nor marker holds them back.)
    EXPECT_FALSE(refreshAt(0s).row(FiatCurrency::amd));
    EXPECT_EQ(server.requestCount(tablePath), 1u);
    EXPECT_EQ(server.requestCount(mirrorPath), 1u);
    // 60 s short of the 1800 s that follow a failed attempt, so neither mirror is asked.
    refreshAt(1740s);
    EXPECT_EQ(server.requestCount(tablePath) + server.requestCount(mirrorPath), 0u);

    // The second mirror now answers well: accepted, and then held for 64,800 s.
    server.on("GET", mirrorPath, TestHttpAnswer::json(tableDocument(noon + 1800s)));
    // At exactly 1800 s the mirrors are tried again in order; the first is rejected once more and
    // the second supplies the dram.
    EXPECT_TRUE(refreshAt(1800s).row(FiatCurrency::amd));
    EXPECT_EQ(server.requestCount(tablePath), 1u);
    EXPECT_EQ(server.requestCount(mirrorPath), 1u);
    // 64,800 s are 18 hours, counted from the table's acceptance at 1800 s. One minute before they
    // end the dram is still priced from the table held in memory, without a request.
    EXPECT_TRUE(refreshAt(1800s + 64'740s).row(FiatCurrency::amd));
    EXPECT_EQ(server.requestCount(tablePath) + server.requestCount(mirrorPath), 0u);
    // At the full 64,800 s the table counts as due again, and the round starts with the first
    // mirror.
    refreshAt(1800s + 64'800s);
    EXPECT_EQ(server.requestCount(tablePath), 1u);
}

} // namespace
} // namespace tirak
