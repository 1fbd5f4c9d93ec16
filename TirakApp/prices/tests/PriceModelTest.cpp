/*
 * Drives a PriceModel over fake services, a recording portfolio, recorded widget reloads and a
 * clock moved by hand, and checks what it publishes, when it loads and when it polls next. A test
 * scripts the fakes' callbacks or cached snapshots, builds the model with make(), begins a pass
 * with refresh() or start(), and runs the event loop until the result has come in. The callbacks
 * run on worker threads, so tests hold them at a Gate to fix the order of events and count in
 * atomics. The fixture shares the fakes and the clock with the model, so its teardown has to
 * follow a set order.
 */
#include "TirakApp/prices/PriceModel.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QThreadPool>

namespace tirak {
namespace {

using namespace std::chrono;
using testing::FakeCrypto;
using testing::FakeRates;
using testing::Gate;
using testing::processEventsUntil;
using testing::RecordingPortfolio;
using testing::RecordingWidgetReloads;

class PriceModelTest : public ::testing::Test {
protected:
    // The model's results reach the main thread through the event loop, which needs the
    // application object to exist first.
    void SetUp() override { testing::testApplication(); }
    void TearDown() override
    {
        // The model goes first, so a result still on its way finds no receiver; the wait then lets
        // the workers finish while the fakes are alive.
        model.reset();
        // No worker may outlive the fakes it calls.
        waitForBackgroundWork();
    }

    // Negative seconds give times before the start, as for a cache that was checked a while ago.
    Date at(int seconds) const { return start + std::chrono::seconds(seconds); }

    // Replaces the model of an earlier call, which leaves references to that one dangling.
    PriceModel& make()
    {
        PriceModel::Dependencies dependencies;
        dependencies.crypto = crypto;
        dependencies.rates = rates;
        dependencies.portfolio = portfolio;
        dependencies.widgets = widgets;
        dependencies.clock = clock;
        model = std::make_unique<PriceModel>(std::move(dependencies));
        return *model;
    }

    // Tests call this straight after refresh(), so they count on loading() being on when refresh()
    // returns. If it came on later, the condition would hold before the pass had begun.
    bool finishPass() { return processEventsUntil([&] { return !model->loading(); }); }

    // The clock starts here and moves only by advance(), so ages and sleeps can be compared
    // exactly.
    const Date start = dateFromSecondsSince1970(1'800'000'000);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    std::shared_ptr<FakeCrypto> crypto = std::make_shared<FakeCrypto>();
    std::shared_ptr<FakeRates> rates = std::make_shared<FakeRates>();
    std::shared_ptr<RecordingPortfolio> portfolio = std::make_shared<RecordingPortfolio>();
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    std::unique_ptr<PriceModel> model;
};

// Holds a check time and no quotes, which is enough where a test turns on whether a result is
// newer.
MarketSnapshot cryptoAt(Date date)
{
    MarketSnapshot snapshot;
    snapshot.updatedAt = date;
    return snapshot;
}

// The stored parts and the full currency count mark the catalogue as current. Without them,
// start() would treat the snapshot as one that needs a catalogue upgrade.
FiatSnapshot fiatAt(std::optional<Date> board, std::optional<Date> listings)
{
    FiatSnapshot snapshot;
    snapshot.checkedAt = board;
    snapshot.listedCheckedAt = listings;
    snapshot.storedListed = ListedQuotes{};
    snapshot.storedMetals = MetalSnapshot{};
    snapshot.checkedCurrencyCount = FiatSnapshot::catalogueSize;
    return snapshot;
}

// The full result is held until the board, checked at 20 s, is shown. Its own times, 12 s and 15
// s, are both older than that.
TEST_F(PriceModelTest, BoardShowsFirstAndASlowerOlderFullResultDoesNotReplaceIt)
{
    Gate full;
    crypto->onRefresh = [&](bool, std::stop_token) { return cryptoAt(at(1)); };
    rates->onRefreshBoard = [&](bool, std::stop_token) { return fiatAt(at(20), std::nullopt); };
    rates->onRefresh = [&](bool, std::stop_token) {
        full.wait();
        return fiatAt(at(12), at(15));
    };
    PriceModel& prices = make();
    prices.refresh(true);
    ASSERT_TRUE(processEventsUntil([&] { return prices.fiat().checkedAt == at(20); }));
    // The full refresh still stands at the gate, so showing the board must not end the pass.
    EXPECT_TRUE(prices.loading());
    full.open();
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(prices.fiat().checkedAt, at(20));
    // The late result is dropped whole: its listings time of 15 s is not merged in, though the
    // board had none.
    EXPECT_EQ(prices.fiat().listedCheckedAt, std::nullopt);
    EXPECT_EQ(prices.snapshot().updatedAt, at(1));
}

// The rates' popover says it for the rest of the session, even when the new
// file holds nothing newer than what is shown.
TEST_F(PriceModelTest, UnreadableRatesCacheSetAsideIsToldWithTheRates)
{
    rates->cachedSnapshot = fiatAt(at(0), at(0));
    PriceModel& prices = make();
    int told = 0;
    QObject::connect(&prices, &PriceModel::fiatChanged, [&] { ++told; });
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(prices.unreadableRates(), std::nullopt);
    // Taken after the first pass, so the rise checked at the end belongs to the second one.
    const int before = told;

    const SetAsideFile kept{"/data/fiat-rates.json", "/data/fiat-rates.json.unreadable-20261214T090000Z", "denied"};
    {
        // Worker threads use the fake too, so the field is set under its mutex; the block frees
        // the lock before the next refresh.
        std::lock_guard lock(rates->mutex);
        rates->unreadable = kept;
    }
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(prices.unreadableRates(), kept);
    EXPECT_GT(told, before);
}

// The first pass is held while three more requests arrive. Two forced ones merge into a single
// later pass, and the unforced one adds nothing.
TEST_F(PriceModelTest, ForcedRefreshDuringAPassRunsOnceAfterItWithLoadingKeptOn)
{
    Gate first;
    std::atomic<int> calls{0};
    std::atomic<bool> secondForced{false};
    crypto->onRefresh = [&](bool force, std::stop_token) {
        // Only the first call waits; the second notes whether the force flag survived the queue.
        // The call number also serves as the check time, so the second result is newer and gets
        // shown.
        if (++calls == 1) first.wait();
        else secondForced = force;
        return cryptoAt(at(calls));
    };
    PriceModel& prices = make();
    std::vector<bool> loadingChanges;
    QObject::connect(&prices, &PriceModel::loadingChanged, [&](bool loading) { loadingChanges.push_back(loading); });

    prices.refresh(false);
    // A worker at the gate proves that the first pass is under way, so the next three requests
    // meet a running pass.
    ASSERT_TRUE(first.waitForWaiters(1));
    prices.refresh(true);
    prices.refresh(true);  // one queued pass, not two
    prices.refresh(false); // dropped
    first.open();
    // Loading alone could be off in a gap between the two passes, so the second call is awaited as
    // well.
    ASSERT_TRUE(processEventsUntil([&] { return !prices.loading() && calls == 2; }));
    // Give a wrongly queued third pass its chance to show up.
    QCoreApplication::processEvents();
    waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(secondForced);
    // A gap between the passes would add a second pair, giving true, false, true, false.
    EXPECT_EQ(loadingChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(prices.snapshot().updatedAt, at(2));
}

// Unchanged check times must not wake views, widgets or the moves handler, yet the portfolio is
// valued again at the new time.
TEST_F(PriceModelTest, PassWithSameCheckTimesPublishesNothingButRevaluesAndMovesTheLastCheck)
{
    crypto->cachedSnapshot = cryptoAt(at(-100));
    rates->cachedSnapshot = fiatAt(at(-100), at(-100));
    PriceModel::Dependencies dependencies;
    PriceModel& prices = make();
    // Start from what the services hold, as after the start-up read.
    prices.refresh(false);
    ASSERT_TRUE(finishPass());
    // Drops what the first pass recorded, so the checks below see the second pass alone.
    widgets->calls.clear();
    portfolio->updates.clear();

    int published = 0;
    QObject::connect(&prices, &PriceModel::snapshotChanged, [&] { ++published; });
    QObject::connect(&prices, &PriceModel::fiatChanged, [&] { ++published; });
    int moves = 0;
    prices.setHourlyMovesHandler([&](const auto&) { ++moves; });
    clock->advance(seconds(500));
    prices.refresh(false);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(widgets->calls.empty());
    EXPECT_EQ(moves, 0);
    ASSERT_EQ(portfolio->updates.size(), 1u);
    EXPECT_EQ(portfolio->updates[0].at, at(500));
    // The data of -100 s is 600 s old by now, too old to hold the last check back, so the time of
    // the pass itself counts.
    EXPECT_EQ(prices.lastCheck(), at(500)); // nothing fresh was left unrenewed
}

// The order is compared with the model's own list, so a kind added there would pass that check;
// the separate count of seven catches it.
TEST_F(PriceModelTest, ChangedPassReloadsTheSevenPriceKindsInOrder)
{
    crypto->onRefresh = [&](bool, std::stop_token) { return cryptoAt(clock->now()); };
    PriceModel& prices = make();
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    std::vector<std::string> expected;
    for (const auto kind : PriceModel::priceWidgetKinds()) expected.emplace_back(kind);
    EXPECT_EQ(widgets->calls, expected);
    EXPECT_EQ(expected.size(), 7u);
}

// With an outdated catalogue the start waits until the last check is 60 s old, then refreshes
// without regard to the usual 300 s.
TEST_F(PriceModelTest, StartWaitsForACatalogueUpgradeThenPolls)
{
    // Caches written by an older catalogue, checked `age` seconds ago.
    const auto startWithOlderCatalogue = [&](int age) -> PriceModel& {
        FiatSnapshot old = fiatAt(at(-age), at(-age));
        // The listings and metals are present, so the low currency count alone marks this cache as
        // outdated.
        old.checkedCurrencyCount = 12;
        rates->cachedSnapshot = old;
        crypto->cachedSnapshot = cryptoAt(at(-age));
        PriceModel& prices = make();
        prices.start();
        return prices;
    };
    PriceModel& recent = startWithOlderCatalogue(20);
    ASSERT_TRUE(processEventsUntil([&] { return recent.scheduledPoll().has_value(); }));
    // Checked 20 s ago, so 60 - 20 = 40 s remain.
    EXPECT_EQ(*recent.scheduledPoll(), milliseconds(40'000));
    EXPECT_EQ(crypto->refreshes.load(), 0);
    EXPECT_EQ(recent.fiat().checkedAt, at(-20));
    recent.stopPolling();
    EXPECT_EQ(recent.scheduledPoll(), std::nullopt);

    // Checked over a minute ago: the first turn refreshes at once, whatever the check times say.
    PriceModel& older = startWithOlderCatalogue(90);
    // The new model has replaced the one behind `recent`, so that reference is dead here. The
    // first model never refreshed, so the count of one belongs to this model.
    ASSERT_TRUE(processEventsUntil([&] { return crypto->refreshes.load() == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return !older.loading(); }));
}

TEST_F(PriceModelTest, NetworkWaitsNeverHoldTheSharedPool)
{
    // One shared thread, as on a small machine; the pass's three calls all hang.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    // The pool belongs to the whole process, so the old limit is put back at the end for the tests
    // that follow.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    Gate server;
    crypto->onRefresh = [&](bool, std::stop_token) {
        server.wait();
        return cryptoAt(at(1));
    };
    rates->onRefreshBoard = [&](bool, std::stop_token) {
        server.wait();
        return fiatAt(at(1), std::nullopt);
    };
    rates->onRefresh = [&](bool, std::stop_token) {
        server.wait();
        return fiatAt(at(1), at(1));
    };
    PriceModel& prices = make();
    prices.refresh(true);
    // Three waiters at one gate show that the crypto, board and full calls overlap; run in turn,
    // the first would block the others.
    ASSERT_TRUE(server.waitForWaiters(3)) << "the three calls run at once";
    std::atomic<bool> ran{false};
    QThreadPool::globalInstance()->start([&] { ran = true; });
    // Kept in a variable and checked last, so a blocked pool still lets the gate open and the
    // thread limit be restored.
    const bool sharedPoolFree = processEventsUntil([&] { return ran.load(); });
    server.open();
    ASSERT_TRUE(finishPass());
    // The task writes to a local variable, so it has to finish before the test returns.
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    EXPECT_TRUE(sharedPoolFree);
}

// The oldest of the three times, -120 s, sets the sleep: 300 - 120 = 180 s.
TEST_F(PriceModelTest, StartWithFreshCachesSleepsUntilTheOldestIsDue)
{
    crypto->cachedSnapshot = cryptoAt(at(-60));
    rates->cachedSnapshot = fiatAt(at(-120), at(-90));
    PriceModel& prices = make();
    prices.start();
    prices.start(); // a second start changes nothing
    ASSERT_TRUE(processEventsUntil([&] { return prices.scheduledPoll().has_value(); }));
    EXPECT_EQ(*prices.scheduledPoll(), milliseconds(180'000));
    EXPECT_EQ(crypto->refreshes.load(), 0);
    EXPECT_EQ(prices.lastCheck(), at(-120));
}

// No cached times are set, so a poll is due at once. The clock stands still, so the following
// sleep is the full 300 s.
TEST_F(PriceModelTest, StartWithStaleCachesPollsAtOnceAndSchedulesTheNextPoll)
{
    rates->onRefreshBoard = [&](bool, std::stop_token) { return fiatAt(clock->now(), std::nullopt); };
    PriceModel& prices = make();
    prices.start();
    ASSERT_TRUE(processEventsUntil([&] { return prices.scheduledPoll().has_value(); }));
    EXPECT_EQ(crypto->refreshes.load(), 1);
    EXPECT_EQ(*prices.scheduledPoll(), milliseconds(300'000));
}

// A rate snapshot checked at `now` whose euro moved by `percent` in the last hour.
FiatSnapshot euroMovedAt(Date now, const char* percent)
{
    FiatSnapshot snapshot = fiatAt(now, std::nullopt);
    const Decimal before = testing::dec("100000");
    // With "3" the price goes from 100000 to 103000, with "-2" to 98000.
    const Decimal after = before + before * testing::dec(percent) / testing::dec("100");
    FiatRate row{FiatCurrency::eur, after, now};
    row.hasQuoteTime = true;
    row.localSource = LocalRateSource::nerkhAra;
    snapshot.rows.push_back(row);
    // The old price stands exactly one hour back with the same source as the row, so the two make
    // up the hourly move.
    FiatObservation observation{FiatCurrency::eur, now - hours(1), before};
    observation.localSource = LocalRateSource::nerkhAra;
    snapshot.history.push_back(observation);
    return snapshot;
}

// Each pass brings a new check time and the same 3 percent move, so only the time since the last
// hand-out decides.
TEST_F(PriceModelTest, MovesAreHandedOutLargestFirstAtMostOnceIn299Seconds)
{
    rates->onRefreshBoard = [&](bool, std::stop_token) { return euroMovedAt(clock->now(), "3"); };
    PriceModel& prices = make();
    std::vector<std::vector<StatusPriceChange>> handedOut;
    prices.setHourlyMovesHandler([&](const std::vector<StatusPriceChange>& moves) { handedOut.push_back(moves); });

    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    ASSERT_EQ(handedOut.size(), 1u);
    ASSERT_EQ(handedOut[0].size(), 1u);
    EXPECT_EQ(handedOut[0][0].label(false), HourlyFiatMove({FiatCurrency::eur, testing::dec("3")}).label(false));

    clock->advance(seconds(100)); // changed again, but too soon after the last hand-out
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(handedOut.size(), 1u);

    clock->advance(seconds(199)); // 299 s after the hand-out
    // The pass at 100 s handed out nothing and did not restart the wait; counted from there, only
    // 199 s would have gone by.
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(handedOut.size(), 2u);
}

// Had the first pass started the wait, the move found 100 s later would be held back, as 100 is
// less than 299.
TEST_F(PriceModelTest, AnEmptySetOfMovesDoesNotStartTheWait)
{
    std::atomic<int> pass{0};
    rates->onRefreshBoard = [&](bool, std::stop_token) {
        // The first pass changes prices without moves; the next one, 100 s on, has a move.
        return ++pass == 1 ? fiatAt(clock->now(), std::nullopt) : euroMovedAt(clock->now(), "-2");
    };
    PriceModel& prices = make();
    int handOuts = 0;
    prices.setHourlyMovesHandler([&](const auto&) { ++handOuts; });
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(handOuts, 0);
    clock->advance(seconds(100));
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(handOuts, 1);
}

// Three different times show which part each instrument follows: coins the crypto snapshot, the
// dollar and 18K gold the board, the Tehran index and silver the listings.
TEST_F(PriceModelTest, LastCheckedFollowsTheInstrumentsPart)
{
    crypto->onRefresh = [&](bool, std::stop_token) { return cryptoAt(at(1)); };
    rates->onRefresh = [&](bool, std::stop_token) { return fiatAt(at(2), at(3)); };
    PriceModel& prices = make();
    prices.refresh(true);
    ASSERT_TRUE(finishPass());
    EXPECT_EQ(prices.lastChecked(*MarketInstrument::fromID("BTC")), at(1));
    EXPECT_EQ(prices.lastChecked(*MarketInstrument::fromID("USD")), at(2));
    EXPECT_EQ(prices.lastChecked(*MarketInstrument::fromID("GOLD18K")), at(2));
    EXPECT_EQ(prices.lastChecked(*MarketInstrument::fromID("IR-TEDPIX")), at(3));
    EXPECT_EQ(prices.lastChecked(*MarketInstrument::fromID("XAG")), at(3));
}

TEST_F(PriceModelTest, ResultsOfAModelThatIsGoneAreDropped)
{
    Gate gate;
    crypto->onRefresh = [&](bool, std::stop_token) {
        gate.wait();
        return cryptoAt(at(1));
    };
    make().refresh(true);
    ASSERT_TRUE(gate.waitForWaiters(1));
    // The worker is still held at the gate, so this returns only if destroying the model does not
    // wait for it.
    model.reset();
    gate.open();
    // Waits for the worker first, so that its result has been posted before the events are
    // processed.
    waitForBackgroundWork();
    QCoreApplication::processEvents(); // the posted result finds nobody and is dropped
    SUCCEED();
}

} // namespace
} // namespace tirak
