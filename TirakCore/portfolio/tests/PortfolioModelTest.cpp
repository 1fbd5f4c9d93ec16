/*
 * Drives a PortfolioModel through stored holdings, new quotes, history requests and set-aside
 * notices, and checks its state at each stage. The fake history returns answers the test prepared
 * and logs how it was called. With the manual runner the model's work waits in a queue, which
 * separates what the model does at once from what needs a task. Tests mostly save holdings, build
 * the model, then run the queue and look. Tasks posted by the runner and the writer of a
 * makeModel() model share that queue and run in posting order. The last test uses the default
 * threads instead.
 */
#include "TirakCore/portfolio/PortfolioModel.h"
#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/TempDir.h"

#include "PortfolioTestSupport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tirak {
namespace {

using namespace portfoliotest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const Date start = at("2026-01-10T12:00:00Z");
const MarketInstrument eur = MarketInstrument::fiat(FiatCurrency::eur);

// A history keeper that answers what the test sets and remembers what it was asked.
class FakeHistory final : public PortfolioHistoryProvider {
public:
    // One entry per refresh that got as far as its answer, including a refresh that then throws.
    struct Refresh {
        InstrumentSet held;
        Date at;
        bool stopped = false; // the request was stopped by the time the download ended
    };

    VersionedHistory cached() override
    {
        std::lock_guard lock(mutex_);
        ++cachedCalls_;
        return cached_;
    }

    // The sequence matters: run the hook, note whether a stop was requested, then fail or answer.
    // A stop that the hook causes is therefore seen in the same call.
    VersionedHistory refresh(const InstrumentSet& held, Date at, std::stop_token stop) override
    {
        std::function<void()> during;
        {
            std::lock_guard lock(mutex_);
            // Swapping in nullptr makes the hook run once only. It is taken out under the lock but
            // called after the lock is released, because the mutex is not recursive and a hook
            // that came back to this fake would deadlock.
            during = std::exchange(duringRefresh_, nullptr);
        }
        if (during) during();
        std::lock_guard lock(mutex_);
        // Logged before the throw below, so a failed attempt still counts in refreshes().
        refreshes_.push_back({held, at, stop.stop_requested()});
        if (failRefresh_) throw std::runtime_error("offline");
        return refreshed_;
    }

    // Only the time is kept. The snapshot is ignored, and the answer is whatever the test
    // prepared, or an empty history if it prepared nothing.
    VersionedHistory record(const FiatSnapshot&, Date at) override
    {
        std::lock_guard lock(mutex_);
        records_.push_back(at);
        return recorded_;
    }

    std::optional<SetAsideFile> unreadableCache() override
    {
        std::lock_guard lock(mutex_);
        return setAside_;
    }
    void setAside(SetAsideFile file)
    {
        std::lock_guard lock(mutex_);
        setAside_ = std::move(file);
    }

    // All three answers are replaced under one lock, so a call on another thread cannot meet a
    // mixture of old and new. Passing {} resets that answer to an empty history.
    void answer(VersionedHistory cached, VersionedHistory refreshed, VersionedHistory recorded)
    {
        std::lock_guard lock(mutex_);
        cached_ = std::move(cached);
        refreshed_ = std::move(refreshed);
        recorded_ = std::move(recorded);
    }
    // Runs once, inside the next refresh, as if it happened while downloading.
    void duringNextRefresh(std::function<void()> action)
    {
        std::lock_guard lock(mutex_);
        duringRefresh_ = std::move(action);
    }
    void failRefresh(bool fail)
    {
        std::lock_guard lock(mutex_);
        failRefresh_ = fail;
    }
    std::vector<Refresh> refreshes() const
    {
        std::lock_guard lock(mutex_);
        return refreshes_;
    }
    std::vector<Date> records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }
    int cachedCalls() const
    {
        std::lock_guard lock(mutex_);
        return cachedCalls_;
    }

private:
    // Guards all the fields below, since the model may call from its own threads while the test
    // reads. It is mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    VersionedHistory cached_, refreshed_, recorded_;
    bool failRefresh_ = false;
    std::function<void()> duringRefresh_;
    std::vector<Refresh> refreshes_;
    std::vector<Date> records_;
    int cachedCalls_ = 0;
    std::optional<SetAsideFile> setAside_;
};

// Runs the model's tasks only when the test says so, on the test's thread.
class ManualRunner {
public:
    // The returned function holds a pointer to this object, so the runner has to outlive each
    // model that was given it. In the fixture it does: the models are locals of the test bodies.
    PortfolioModel::TaskRunner runner()
    {
        return [this](PortfolioModel::Task task) { tasks_.push_back(std::move(task)); };
    }
    std::size_t pending() const { return tasks_.size(); }
    void runNext()
    {
        // A fatal assertion returns from this function only; the calling test goes on with a
        // failure recorded.
        ASSERT_FALSE(tasks_.empty());
        // The task leaves the queue before it runs. It may post further tasks while running, and
        // pending() then counts only those still waiting.
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
    // Also runs the tasks that are posted along the way, so it returns only once nothing is left
    // to do.
    void runAll()
    {
        while (!tasks_.empty()) runNext();
    }

private:
    std::deque<PortfolioModel::Task> tasks_;
};

// A history whose only price is the dollar on one past day.
VersionedHistory dollarOn(std::int64_t day, const char* toman, std::uint64_t revision)
{
    VersionedHistory result;
    result.history.series["USD"][day] = dec(toman);
    result.revision = revision;
    return result;
}

// Finds the point at noon of the given day, counted from the epoch of Date: day 1 is 86400 + 43200
// = 129600 seconds. A point without a toman value gives nullopt quietly, while a missing point
// also fails the test. An EXPECT_FALSE on the result therefore still requires the point to exist.
std::optional<Decimal> tomanOn(const PortfolioSummary& summary, std::int64_t day)
{
    const Date noon{std::chrono::seconds(day * 86400 + 43200)};
    for (const PortfolioPoint& point : summary.points)
        if (point.date == noon) return point.toman;
    ADD_FAILURE() << "no point for day " << day;
    return std::nullopt;
}

FiatSnapshot dollarAt(const char* toman, Date asOf) { return snapshot({dollar(toman, asOf)}); }

class PortfolioModelTest : public ::testing::Test {
protected:
    // Runner and writer both go to the manual queue, so neither downloads nor writes happen until
    // the test runs them. Holdings that the model should start with must be saved to the store
    // before this call.
    std::unique_ptr<PortfolioModel> makeModel()
    {
        PortfolioModel::Options options;
        options.clock = clock;
        options.runner = tasks.runner();
        options.writer = tasks.runner();
        return std::make_unique<PortfolioModel>(store, history, options);
    }

    // Declaration order matters here. The store is built from the folder and the clock, so both
    // come before it, and the folder is destroyed after everything that uses it.
    testing::TempDir folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    std::shared_ptr<PortfolioStore> store = std::make_shared<PortfolioStore>(folder.path(), clock);
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    ManualRunner tasks;
};

// The service sets its file aside at its first read, in whichever task reads first.
TEST_F(PortfolioModelTest, HistorySetAsideReachesTheStateFromEitherTask)
{
    const SetAsideFile kept{folder / "portfolio-market-history.json",
                            folder / "portfolio-market-history.json.unreadable-20260110T120000Z", "damaged"};
    const SetAsideFile later{kept.original, folder / "portfolio-market-history.json.unreadable-20260110T130000Z", "x"};
    // A stored holding makes the model ask for history when it is built, and that request is the
    // first task to report the copy.
    store->save(Decimal(10), usd);
    history->setAside(kept);
    const auto model = makeModel();
    EXPECT_EQ(model->state().historySetAside, std::nullopt);
    tasks.runAll();
    EXPECT_EQ(model->state().historySetAside, kept);

    // These quotes come at the same moment as the first request, so no new one is due. The
    // recording is the task that brings the second copy.
    history->setAside(later);
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("82000", start), start);
    tasks.runAll();
    EXPECT_EQ(model->state().historySetAside, later);
}

// A copy stays in the state, and is said at the next start, until its notice
// is on screen; closing the notice drops it for the rest of the run.
TEST_F(PortfolioModelTest, ACopyIsToldOnceItsNoticeIsShownAndGoesWhenClosed)
{
    const fs::path holdingsFile = store->file();
    testing::writeFile(holdingsFile, "{ not json");
    const auto setter = std::make_shared<PortfolioStore>(folder.path(), clock);
    // This local hides the fixture's member of the same name, which is why the fake is reached
    // through this->history below.
    const auto history = SetAsideFile{folder / "portfolio-market-history.json",
                                      folder / "portfolio-market-history.json.unreadable-20260110T120000Z", "damaged"};
    testing::writeFile(history.keptAs, "{");
    this->history->setAside(history);
    PortfolioModel::Options options;
    options.clock = clock;
    options.runner = tasks.runner();
    options.writer = tasks.runner();
    const auto model = std::make_unique<PortfolioModel>(setter, this->history, options);
    // A copy of the notice, kept to compare with the state after later steps and with what the
    // next start finds.
    const auto holdings = model->state().holdingsSetAside;
    ASSERT_TRUE(holdings) << "the store's first read set it aside";
    EXPECT_EQ(holdings->original, holdingsFile);

    // Another start that shows nothing says it again.
    {
        PortfolioModel nextStart(std::make_shared<PortfolioStore>(folder.path(), clock), this->history, options);
        EXPECT_EQ(nextStart.state().holdingsSetAside, std::nullopt) << "the folder is looked through on a worker";
        // Called directly, standing in for the worker, so the notice can be checked without
        // running the queue.
        nextStart.tellCopiesSetAside();
        ASSERT_TRUE(nextStart.state().holdingsSetAside);
        EXPECT_EQ(nextStart.state().holdingsSetAside->keptAs, holdings->keptAs);
    }

    // Showing the same notice twice must be harmless: it ends up told, and the state still holds
    // it.
    model->noticeShown(*holdings);
    model->noticeShown(*holdings);
    tasks.runAll();
    EXPECT_TRUE(SetAsideCopies(holdingsFile).untold().empty());
    EXPECT_EQ(model->state().holdingsSetAside, holdings) << "still said in this run";

    // The recording queued for these quotes carries the history's copy into the state.
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("82000", start), start);
    tasks.runAll();
    EXPECT_EQ(model->state().historySetAside, history);
    // Closed without having been reported as shown. The notice leaves the state at once, but the
    // note that it was told is written by a task, hence the runAll() before the folder is checked.
    model->noticeClosed(history);
    EXPECT_EQ(model->state().historySetAside, std::nullopt);
    tasks.runAll();
    EXPECT_TRUE(SetAsideCopies(history.original).untold().empty()) << "closing tells it too";
    // The fake goes on reporting the same copy, so the model itself has to remember that this
    // notice was closed.
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("82000", start), start);
    tasks.runAll();
    EXPECT_EQ(model->state().historySetAside, std::nullopt) << "the service's record does not bring it back";
    EXPECT_EQ(model->state().holdingsSetAside, holdings);
}

// The record of copies told is the user's data: written in order with its
// other writes, which a quit waits for, not beside the downloads, which a quit
// leaves behind.
TEST_F(PortfolioModelTest, CopiesToldAreRecordedOnTheOrderedPool)
{
    testing::testApplication();
    testing::writeFile(store->file(), "{ not json");
    // The writer is left unset, so the model uses its default one, while the runner stays manual.
    // That is how the two destinations can be told apart.
    PortfolioModel::Options options;
    options.clock = clock;
    options.runner = tasks.runner();
    PortfolioModel model(std::make_shared<PortfolioStore>(folder.path(), clock), history, options);
    const auto copy = model.state().holdingsSetAside;
    ASSERT_TRUE(copy);

    // Blocks the ordered pool with a job that waits for the promise, so a write queued after it
    // cannot run yet. share() makes the future copyable, and with it the lambda that captures it.
    std::promise<void> release;
    runInOrder([waited = release.get_future().share()] { waited.wait(); });
    // Counted just before the call, because building the model may already have queued tasks.
    const std::size_t downloads = tasks.pending();
    model.noticeShown(*copy);
    EXPECT_EQ(tasks.pending(), downloads) << "not on the task runner";
    EXPECT_EQ(SetAsideCopies(copy->original).untold().size(), 1u) << "queued behind the write before it";
    // Has to come before waitForDone(), which would otherwise wait forever for the blocked job.
    release.set_value();
    orderedPool().waitForDone();
    EXPECT_TRUE(SetAsideCopies(copy->original).untold().empty());
}

TEST_F(PortfolioModelTest, StoredHoldingIsValuedAndItsHistoryAskedForAtOnce)
{
    store->save(Decimal(10), usd);
    // The cached and the refreshed history differ in price and revision, so the value at the end
    // tells which of them was used.
    history->answer(dollarOn(saturday - 3, "80000", 1), dollarOn(saturday - 3, "81000", 2), {});
    const auto model = makeModel();

    EXPECT_EQ(model->holdings(), (PortfolioHoldings{{usd, Decimal(10)}}));
    EXPECT_TRUE(model->isLoadingHistory());
    const PortfolioSummary first = model->summary();
    // The chart has its points before any task has run; only their values depend on the history.
    EXPECT_FALSE(first.points.empty());
    EXPECT_FALSE(first.toman); // the snapshots are still empty
    ASSERT_EQ(tasks.pending(), 1u);

    tasks.runAll();
    ASSERT_EQ(history->refreshes().size(), 1u);
    EXPECT_EQ(history->refreshes()[0].held, (InstrumentSet{usd}));
    EXPECT_EQ(history->refreshes()[0].at, start);
    EXPECT_FALSE(model->isLoadingHistory());
    // 10 dollars at the refreshed 81000 make 810000. The cached price would have given 800000.
    EXPECT_EQ(tomanOn(model->summary(), saturday - 3), dec("810000"));
}

TEST_F(PortfolioModelTest, RevaluesWhenQuotesChange)
{
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    tasks.runAll();

    clock->advance(60s);
    // Valued before any task runs: 10 × 85000 = 850000. The queue is needed only for the
    // recording, which carries the time passed here.
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start + 60s);
    EXPECT_EQ(model->summary().toman, dec("850000"));
    tasks.runAll();
    EXPECT_EQ(history->records(), (std::vector<Date>{start + 60s}));

    // Nothing to record in a snapshot without a dollar or listings; still revalued.
    model->updateQuotes(MarketSnapshot::empty(), FiatSnapshot::empty(), start + 90s);
    EXPECT_FALSE(model->summary().toman);
    tasks.runAll();
    EXPECT_EQ(history->records().size(), 1u);
}

// Quotes are recorded even when nothing is held, so the history grows before the first holding is
// saved. No history is requested, and the summary stays empty.
TEST_F(PortfolioModelTest, WithoutHoldingsQuotesOnlyGetRecorded)
{
    const auto model = makeModel();
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    EXPECT_EQ(model->summary(), PortfolioSummary::empty());
    EXPECT_FALSE(model->isLoadingHistory());
    tasks.runAll();
    EXPECT_EQ(history->records().size(), 1u);
    EXPECT_TRUE(history->refreshes().empty());
    EXPECT_EQ(model->summary(), PortfolioSummary::empty());
}

// The first attempt is made when the model is built, at start. 200 s later is too soon, while
// exactly 300 s is enough. The snapshots are empty, so no recordings mix with the requests.
TEST_F(PortfolioModelTest, HistoryIsAskedForAtMostOncePerFiveMinutes)
{
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    tasks.runAll();
    ASSERT_EQ(history->refreshes().size(), 1u);

    model->updateQuotes(MarketSnapshot::empty(), FiatSnapshot::empty(), start + 200s);
    tasks.runAll();
    EXPECT_EQ(history->refreshes().size(), 1u);
    model->updateQuotes(MarketSnapshot::empty(), FiatSnapshot::empty(), start + 300s);
    tasks.runAll();
    // The last attempt is now at start + 300 s, so the next update, at start + 100 s, gives a gap
    // of -200 s. A plain "less than 300" check would hold the request back until the clock caught
    // up.
    EXPECT_EQ(history->refreshes().size(), 2u);
    // A last attempt ahead of the refresh (the clock was set back) holds nothing back.
    model->updateQuotes(MarketSnapshot::empty(), FiatSnapshot::empty(), start + 100s);
    tasks.runAll();
    EXPECT_EQ(history->refreshes().size(), 3u);
}

TEST_F(PortfolioModelTest, NewInstrumentCancelsTheRunningRequestAndAsksAgain)
{
    store->save(Decimal(10), usd);
    history->answer(dollarOn(saturday - 3, "80000", 1), dollarOn(saturday - 3, "81000", 2), {});
    const auto model = makeModel();
    ASSERT_EQ(tasks.pending(), 1u);

    // Another quantity of the same instrument: revalued, the request left alone.
    model->save(Decimal(20), usd);
    EXPECT_EQ(model->holdings().at(usd), Decimal(20));
    EXPECT_EQ(tasks.pending(), 1u);
    EXPECT_TRUE(model->isLoadingHistory());

    // A new instrument: the running request is dropped and a new one starts at once.
    model->save(Decimal(5), eur);
    // Two tasks, because the manual queue cannot take back the cancelled one; that task has to
    // notice the stop when it runs.
    EXPECT_EQ(tasks.pending(), 2u);
    EXPECT_TRUE(model->isLoadingHistory());

    tasks.runNext(); // the cancelled request ends without touching the model
    // The stop came before the task began, so it never reached the history's refresh.
    EXPECT_TRUE(history->refreshes().empty());
    // Still loading, because the flag now belongs to the newer request. The end of the old one
    // must not clear it.
    EXPECT_TRUE(model->isLoadingHistory());
    EXPECT_FALSE(tomanOn(model->summary(), saturday - 3));

    tasks.runNext();
    ASSERT_EQ(history->refreshes().size(), 1u);
    EXPECT_EQ(history->refreshes()[0].held, (InstrumentSet{usd, eur}));
    EXPECT_FALSE(model->isLoadingHistory());
}

TEST_F(PortfolioModelTest, NewInstrumentDuringADownloadStopsIt)
{
    store->save(Decimal(10), usd);
    history->answer({}, dollarOn(saturday - 3, "81000", 2), {});
    const auto model = makeModel();
    // The save happens inside the download, before the fake looks at its stop token. That is how a
    // request already under way comes to see the stop.
    history->duringNextRefresh([&] { model->save(Decimal(5), eur); });
    // Only the first request runs here. The one queued by the save waits, so the state between the
    // two can be checked.
    tasks.runNext();
    ASSERT_EQ(history->refreshes().size(), 1u);
    EXPECT_TRUE(history->refreshes()[0].stopped);
    // Its answer is for the old set and is dropped; the new request is still to come.
    EXPECT_FALSE(tomanOn(model->summary(), saturday - 3));
    EXPECT_TRUE(model->isLoadingHistory());
    tasks.runAll();
    ASSERT_EQ(history->refreshes().size(), 2u);
    EXPECT_EQ(history->refreshes()[1].held, (InstrumentSet{usd, eur}));
    EXPECT_FALSE(history->refreshes()[1].stopped);
    EXPECT_FALSE(model->isLoadingHistory());
}

TEST_F(PortfolioModelTest, RemovingTheLastHoldingEmptiesTheSummary)
{
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    tasks.runAll();
    ASSERT_TRUE(model->summary().toman);

    // Saving an amount of zero removes the holding instead of keeping an entry of zero. With none
    // left, the summary equals the empty one, although the last quotes still have a dollar price.
    model->save(Decimal(0), usd);
    EXPECT_TRUE(model->holdings().empty());
    EXPECT_EQ(model->summary(), PortfolioSummary::empty());
    EXPECT_FALSE(model->isLoadingHistory());
}

TEST_F(PortfolioModelTest, RefusedSaveChangesNothing)
{
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    tasks.runAll();
    const PortfolioModel::State before = model->state();
    int changes = 0;
    // Subscribed after the queue has been emptied, so the counter sees nothing but the refused
    // save. Subscribing does not deliver the current state either, or the count would not be 0.
    model->subscribe([&](const PortfolioModel::State&) { ++changes; });

    // The refusal reaches the caller as an exception, and the model must not have changed its
    // holdings or told its subscribers by then.
    EXPECT_THROW(model->save(dec("1.5"), item("EMAMI")), PortfolioStorageError);
    EXPECT_EQ(model->state(), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(PortfolioModelTest, OlderHistoryArrivingLateNeverReplacesANewerOne)
{
    // One dollar is held, so the value of a day equals its price and shows directly which history
    // is in use.
    store->save(Decimal(1), usd);
    const auto model = makeModel();
    // The refresh brings revision 7; a recording that finishes after it still carries revision 5.
    history->answer(dollarOn(saturday - 3, "80000", 6), dollarOn(saturday - 3, "82000", 7),
                    dollarOn(saturday - 3, "79000", 5));
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    ASSERT_EQ(tasks.pending(), 2u); // the history request, then the recording
    tasks.runNext();
    EXPECT_EQ(tomanOn(model->summary(), saturday - 3), dec("82000"));
    // Revision 5 arrives last but is older than 7, so 82000 stays and 79000 is dropped. Revisions
    // decide, not the order of arrival.
    tasks.runNext();
    EXPECT_EQ(tomanOn(model->summary(), saturday - 3), dec("82000"));

    // A newer recording does replace it.
    history->answer({}, {}, dollarOn(saturday - 3, "83000", 8));
    // Ten seconds after the last request no refresh is due, so only the recording runs, and its
    // revision 8 beats 7.
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start + 10s);
    tasks.runAll();
    EXPECT_EQ(tomanOn(model->summary(), saturday - 3), dec("83000"));
}

TEST_F(PortfolioModelTest, FailedHistoryRequestDoesNotBlockTheNext)
{
    history->failRefresh(true);
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    // The fake throws inside the task. The exception must stop there, because nothing in the
    // manual runner catches it, and the loading flag must be cleared all the same.
    tasks.runAll();
    ASSERT_EQ(history->refreshes().size(), 1u);
    EXPECT_FALSE(model->isLoadingHistory());

    history->failRefresh(false);
    // 300 s after the failed attempt, when the next request is due.
    model->updateQuotes(MarketSnapshot::empty(), FiatSnapshot::empty(), start + 300s);
    EXPECT_TRUE(model->isLoadingHistory());
    tasks.runAll();
    EXPECT_EQ(history->refreshes().size(), 2u);
    EXPECT_FALSE(model->isLoadingHistory());
}

TEST_F(PortfolioModelTest, SubscribersSeeEveryChangeInOrder)
{
    store->save(Decimal(10), usd);
    const auto model = makeModel();
    std::vector<PortfolioModel::State> seen;
    // Each state is copied, so that later changes to the model cannot alter what was seen.
    model->subscribe([&](const PortfolioModel::State& state) { seen.push_back(state); });
    tasks.runAll();
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    model->save(Decimal(12), usd);

    ASSERT_FALSE(seen.empty());
    // Strictly greater: a repeated version would mean that the same state was delivered twice or
    // out of order.
    for (std::size_t index = 1; index < seen.size(); ++index) EXPECT_GT(seen[index].version, seen[index - 1].version);
    EXPECT_EQ(seen.back(), model->state());
    // 12 × 85000 = 1020000, so the last delivery reflects both the quotes and the new amount.
    EXPECT_EQ(seen.back().summary.toman, dec("1020000"));
}

TEST_F(PortfolioModelTest, TasksOutlivingTheModelDoNothing)
{
    store->save(Decimal(10), usd);
    auto model = makeModel();
    // Leaves two tasks in the queue when the model goes: the history request and the recording of
    // these quotes.
    model->updateQuotes(MarketSnapshot::empty(), dollarAt("85000", start), start);
    model.reset();
    tasks.runAll();
    EXPECT_EQ(history->cachedCalls(), 1);
    EXPECT_TRUE(history->refreshes().empty()); // the request was stopped with the model
    // The recording is still carried out. It needs only the history, so quotes already received
    // are not lost with the model.
    EXPECT_EQ(history->records().size(), 1u);
}

TEST_F(PortfolioModelTest, RunsOnItsOwnThreadsByDefault)
{
    store->save(Decimal(10), usd);
    history->answer({}, dollarOn(saturday - 3, "81000", 2), {});
    // Declared before the model, and so destroyed after it, because the subscriber uses both from
    // the model's thread.
    std::mutex mutex;
    std::condition_variable changed;
    PortfolioModel model(store, history);
    // The callback takes and releases the mutex before notifying. Without that, a change could
    // fall between the waiter's check and its sleep, the wake-up would be lost, and the wait could
    // run to its full 10 s.
    const auto token = model.subscribe([&](const PortfolioModel::State&) {
        { std::lock_guard lock(mutex); }
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        // The condition is checked before the first sleep, so a request that ended before the
        // subscription is noticed as well.
        EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return !model.isLoadingHistory(); }));
    }
    // Waits for a delivery still running on the model's thread.
    model.unsubscribe(token);
    EXPECT_EQ(history->refreshes().size(), 1u);
}

} // namespace
} // namespace tirak
