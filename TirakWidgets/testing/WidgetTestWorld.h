/*
 * Backs provider tests with a `WidgetWorld` whose task, event and language callbacks read the
 * fields of `TestWorld`, so a changed field shows at the next read. Price refreshes go through
 * `FakePriceSource`: with an answer set, a refresh stores it as the cached value and completes at
 * once; without one, its promise is kept until `release()` or destruction. The read counters are
 * atomic and mutexes guard the pending promises and the reload list, so calls may come from
 * several threads.
 */
#pragma once

// A widget world for tests: a manual clock, the Tehran zone, preferences in a
// temporary folder, a task list (or a failing board), fixed events, price
// snapshots whose refreshes the test controls, and recorded reloads.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace tirak::widgets::testing {

class FakePriceSource final : public WidgetPriceSource {
public:
    MarketSnapshot market = MarketSnapshot::empty();
    FiatSnapshot fiat = FiatSnapshot::empty();
    // What a refresh answers with; none leaves it pending until `release()`.
    std::optional<MarketSnapshot> refreshedMarket;
    std::optional<FiatSnapshot> refreshedFiat;
    std::atomic<int> marketReads{0}, marketRefreshes{0}, fiatReads{0}, boardRefreshes{0}, fullRefreshes{0};

    MarketSnapshot cachedMarket() override
    {
        ++marketReads;
        std::lock_guard lock(mutex_);
        return market;
    }
    std::future<MarketSnapshot> refreshMarket() override
    {
        ++marketRefreshes;
        std::promise<MarketSnapshot> promise;
        // Taken before the promise may be moved into the pending list.
        auto future = promise.get_future();
        std::lock_guard lock(mutex_);
        if (refreshedMarket) {
            market = *refreshedMarket;
            promise.set_value(market);
        } else {
            pendingMarket_.push_back(std::move(promise));
        }
        return future;
    }
    FiatSnapshot cachedFiat() override
    {
        ++fiatReads;
        std::lock_guard lock(mutex_);
        return fiat;
    }
    std::future<FiatSnapshot> refreshFiat(bool includesListed) override
    {
        // Each call raises one counter: `refreshFiat(true)` counts as a full refresh,
        // `refreshFiat(false)` as a board refresh.
        ++(includesListed ? fullRefreshes : boardRefreshes);
        std::promise<FiatSnapshot> promise;
        auto future = promise.get_future();
        std::lock_guard lock(mutex_);
        if (refreshedFiat) {
            fiat = *refreshedFiat;
            promise.set_value(fiat);
        } else {
            pendingFiat_.push_back(std::move(promise));
        }
        return future;
    }
    // Answers every pending refresh with the cached values.
    void release()
    {
        std::lock_guard lock(mutex_);
        for (auto& promise : pendingMarket_) promise.set_value(market);
        for (auto& promise : pendingFiat_) promise.set_value(fiat);
        // A promise accepts a value once, so one left in the list would make the next `release()`
        // throw.
        pendingMarket_.clear();
        pendingFiat_.clear();
    }
    // Gives a future still waiting a value instead of a `broken_promise` error.
    ~FakePriceSource() override { release(); }

private:
    std::mutex mutex_;
    std::vector<std::promise<MarketSnapshot>> pendingMarket_;
    std::vector<std::promise<FiatSnapshot>> pendingFiat_;
};

struct TestWorld {
    // Declared first and so destroyed after the other members, because the preferences file lies
    // in this folder.
    tirak::testing::TempDir folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakePriceSource> prices = std::make_shared<FakePriceSource>();
    std::vector<BoardTask> tasks;
    bool tasksFail = false;
    std::vector<SharedEvent> events;
    std::atomic<int> eventReads{0};
    std::mutex mutex;
    QStringList reloads;
    QString systemLanguage = QStringLiteral("en");
    std::shared_ptr<WidgetWorld> world = std::make_shared<WidgetWorld>();

    explicit TestWorld(std::string zone = "Asia/Tehran")
    {
        // Shares ownership of the clock, whereas the callbacks that capture `this` must not run
        // once the `TestWorld` is gone.
        world->now = [clock = clock] { return clock->now(); };
        world->zone = [zone] { return TimeZoneID{zone}; };
        world->defaults = std::make_shared<Preferences>(folder / "shared.json");
        world->tasks = [this] {
            if (tasksFail) throw std::runtime_error("the board cannot be opened");
            return tasks;
        };
        world->advanceTask = [](const Uuid&, TaskColumn) {};
        // Ignores the day asked for, so today's and tomorrow's entries get the same events.
        world->events = [this](const CivilDay&) {
            ++eventReads;
            return events;
        };
        world->prices = prices;
        world->reloadKind = [this](const QString& kind) {
            std::lock_guard lock(mutex);
            reloads << kind;
        };
        world->systemLanguage = [this] { return systemLanguage; };
        // Built from `world->defaults`, which must be set by then.
        world->facePreferences = std::make_shared<FacePreferences>(world->defaults);
    }
    // A copy would share `world`, whose callbacks still point at the first object.
    TestWorld(const TestWorld&) = delete;

    void setNow(Date date) { clock->setNow(date); }
    Preferences& defaults() { return *world->defaults; }
    QStringList takeReloads()
    {
        std::lock_guard lock(mutex);
        // Empties the list, so the next call returns only later reloads.
        return std::exchange(reloads, {});
    }
};

// An instant from ISO text in UTC ("2026-05-12T06:30:00").
inline Date utc(const char* text)
{
    QDateTime parsed = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    // The text names no zone and is parsed as local time; this keeps the clock reading and swaps
    // the zone, so 06:30 means 06:30 UTC on any machine.
    parsed.setTimeZone(QTimeZone::utc());
    return Date(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

} // namespace tirak::widgets::testing
