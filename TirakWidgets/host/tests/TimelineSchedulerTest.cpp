/*
 * Runs a TimelineScheduler on a hand-moved clock and on widget kinds that are answered by hand, so
 * that a test decides both when time passes and when a timeline arrives. Adding an instance or
 * asking for a reload leaves a call waiting in the kind; answering takes the oldest one and hands
 * its timeline to the scheduler. Tests then move the clock and look at the shown entry, the next
 * wake or the calls still waiting. Moving the clock alone starts nothing: a tick, a request or an
 * answer has to follow.
 */
#include "TirakWidgets/host/SystemEvents.h"
#include "TirakWidgets/host/TimelineScheduler.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>


namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;
using testing::ManualKind;
using testing::PlainEntry;
using testing::timelineOf;

// Gives -100 for no entry, which differs from the placeholder's -1 and from real entries, counted
// from 0. The cast is unchecked, so the entry must be a PlainEntry.
int indexOf(const WidgetEntryPtr& entry)
{
    return entry ? static_cast<const PlainEntry&>(*entry).index : -100;
}

class Scheduler : public ::testing::Test {
protected:
    Scheduler()
    {
        testing::application();
        // The three limits differ so that a test can tell which one held a call back: 10 s between
        // starts for requests, 40 s for reloads by policy, 30 s until an unanswered call is given
        // up.
        options.minimumReloadInterval = 10s;
        options.minimumPolicyInterval = 40s;
        options.providerDeadline = 30s;
    }

    // Replaces the fixture's scheduler, so a reference from an earlier call is dead afterwards.
    // The lookup hands out pointers to the fixture's own kinds, and null for any other name.
    TimelineScheduler& make()
    {
        scheduler = std::make_unique<TimelineScheduler>(
            [this](const QString& name) -> const WidgetKind* {
                if (name == kind.description().kind) return &kind;
                if (name == other.description().kind) return &other;
                return nullptr;
            },
            clock, options);
        return *scheduler;
    }

    WidgetInstance instance(QString id, const QString& kindName = QStringLiteral("test.manual"))
    {
        return {std::move(id), kindName, WidgetFamily::systemSmall, {}, {}};
    }

    // Drains the events after answering, so that the scheduler has dealt with the timeline before
    // the test looks at it.
    void answer(const ManualKind& which, WidgetTimeline timeline)
    {
        which.answer(std::move(timeline));
        testing::drainEvents();
    }

    // Ticks once after the whole step, however long it is. Tests that want time to pass unnoticed
    // move the clock directly instead.
    void advance(std::chrono::seconds by)
    {
        clock->advance(by);
        scheduler->tick();
    }

    Date start = testing::at(1'800'000'000);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    ManualKind kind;
    ManualKind other{QStringLiteral("test.other")};
    SchedulerOptions options;
    // Declared last and so destroyed first, while the kinds and the clock it uses still exist.
    std::unique_ptr<TimelineScheduler> scheduler;
};

TEST_F(Scheduler, ShowsThePlaceholderThenTheLastPassedEntryAndSwitchesAtTheNext)
{
    auto& s = make();
    int changes = 0;
    QObject::connect(&s, &TimelineScheduler::entryChanged, [&] { ++changes; });
    s.addInstance(instance(QStringLiteral("a")));
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), -1);
    ASSERT_EQ(kind.calls.size(), 1u);

    // Entries at -30 s, +60 s and +120 s: the first has passed.
    answer(kind, timelineOf(start, {-30, 60, 120}, ReloadPolicy::never()));
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 0);
    EXPECT_EQ(s.nextWake(), std::chrono::milliseconds(60s));

    // Only the difference from here on is checked, so the test does not depend on how many changes
    // the placeholder and the first answer caused.
    const int before = changes;
    advance(59s);
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 0);
    EXPECT_EQ(changes, before);
    advance(1s);
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 1);
    EXPECT_EQ(changes, before + 1);
    advance(3600s);
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 2);
}

TEST_F(Scheduler, ShowsTheFirstEntryWhileNoneHasPassed)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    // Both entries lie ahead, yet the first one replaces the placeholder.
    answer(kind, timelineOf(start, {30, 60}, ReloadPolicy::never()));
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 0);
}

TEST_F(Scheduler, ReloadPolicies)
{
    struct Case {
        const char* name;
        ReloadPolicy policy;
        std::optional<std::chrono::seconds> reloadAfter; // from start; none: never
    };
    // The entries are at 0, 60 and 120 s, so "at end" means 120 s, while a given date counts even
    // if it comes before the last entry, as 90 s does. All dates lie beyond the 40 s policy
    // minimum, which would otherwise move them.
    const Case cases[] = {
        {"at end", ReloadPolicy::atEnd(), 120s},
        {"after a date", ReloadPolicy::after(start + 300s), 300s},
        {"after a date before the end", ReloadPolicy::after(start + 90s), 90s},
        {"never", ReloadPolicy::never(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has moved the clock and may have left an unanswered call. Without this
        // reset, the next answer would go to that old call.
        clock->setNow(start);
        kind.calls.clear();
        auto& s = make();
        s.addInstance(instance(QStringLiteral("a")));
        answer(kind, timelineOf(start, {0, 60, 120}, c.policy));
        if (c.reloadAfter) {
            EXPECT_EQ(s.reloadDate(QStringLiteral("a")), start + *c.reloadAfter);
            advance(*c.reloadAfter - 1s);
            EXPECT_TRUE(kind.calls.empty());
            advance(1s);
            EXPECT_EQ(kind.calls.size(), 1u);
            EXPECT_TRUE(s.callInFlight(QStringLiteral("a")));
        } else {
            EXPECT_EQ(s.reloadDate(QStringLiteral("a")), std::nullopt);
            advance(86400s * 30);
            EXPECT_TRUE(kind.calls.empty());
        }
    }
}

TEST_F(Scheduler, ReloadByKindTouchesOnlyThatKindAndIgnoresUnknownOnes)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    s.addInstance(instance(QStringLiteral("b"), QStringLiteral("test.other")));
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
    answer(other, timelineOf(start, {0}, ReloadPolicy::never()));
    // Goes past the 10 s minimum, so that a reload starts its call at once and the counts below
    // show it without a tick.
    clock->advance(60s);

    EXPECT_FALSE(s.reloadKind(QStringLiteral("app.tirak.widget.nothing")));
    EXPECT_TRUE(kind.calls.empty());
    EXPECT_TRUE(other.calls.empty());
    EXPECT_TRUE(s.reloadKind(QStringLiteral("test.other")));
    EXPECT_TRUE(kind.calls.empty());
    EXPECT_EQ(other.calls.size(), 1u);
}

TEST_F(Scheduler, RequestsDuringACallAreCoalescedIntoOneCallAfterIt)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    ASSERT_EQ(kind.calls.size(), 1u);
    for (int i = 0; i < 5; ++i) s.reloadKind(QStringLiteral("test.manual"));
    s.reloadAll();
    EXPECT_EQ(kind.calls.size(), 1u); // one call in flight at most

    // The delay counts from the start of the first call, so after 20 s the follow-up may start as
    // soon as the answer is in. The step stays below the 30 s deadline, which would give up the
    // call.
    clock->advance(20s); // past the minimum delay
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
    EXPECT_EQ(kind.calls.size(), 1u); // exactly one follow-up
    answer(kind, timelineOf(start + 20s, {0}, ReloadPolicy::never()));
    EXPECT_TRUE(kind.calls.empty());
}

TEST_F(Scheduler, CallsStartNoCloserThanTheMinimumDelay)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));

    clock->advance(3s);
    s.reloadKind(QStringLiteral("test.manual"));
    EXPECT_TRUE(kind.calls.empty());
    // The last call started 3 s ago, and 10 - 3 leaves 7 s.
    EXPECT_EQ(s.nextWake(), std::chrono::milliseconds(7s));
    s.reloadKind(QStringLiteral("test.manual")); // still one delayed request
    advance(6s);
    EXPECT_TRUE(kind.calls.empty());
    advance(1s);
    EXPECT_EQ(kind.calls.size(), 1u);

    // A reload the policy asks for waits for the longer policy delay, so a
    // timeline that ends at once cannot ask again and again.
    answer(kind, timelineOf(clock->now(), {0, 2}, ReloadPolicy::atEnd()));
    advance(2s);
    EXPECT_TRUE(kind.calls.empty());
    // The last call started at +10 s, so the policy may start the next at +50 s. The clock is at
    // +12 s, which leaves 38 s, although the timeline has just ended.
    EXPECT_EQ(s.nextWake(), std::chrono::milliseconds(38s));
    advance(37s);
    EXPECT_TRUE(kind.calls.empty());
    s.reloadAll(); // a request keeps its shorter delay
    EXPECT_EQ(kind.calls.size(), 1u);
    answer(kind, timelineOf(clock->now(), {-1}, ReloadPolicy::atEnd()));
    int started = 0;
    // Each answer is a timeline that has already ended, so a new reload is due at once, and only
    // the policy delay spaces the calls. The third would come 120 s after the last start, beyond
    // these 100 steps.
    for (int i = 0; i < 100; ++i) {
        advance(1s);
        while (!kind.calls.empty()) {
            ++started;
            answer(kind, timelineOf(clock->now(), {-1}, ReloadPolicy::atEnd()));
        }
    }
    EXPECT_EQ(started, 2); // 40 s and 80 s after the last start, not every second
}

TEST_F(Scheduler, AChangedConfigurationReloadsAtOnceAndDropsTheOldAnswer)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
    // This request falls within the minimum delay and waits; the tick 10 s later starts its call,
    // which is then in flight when the configuration changes.
    s.reloadAll();
    clock->advance(10s);
    s.tick();
    ASSERT_EQ(kind.calls.size(), 1u);

    auto changed = instance(QStringLiteral("a"));
    changed.configuration.insert(QStringLiteral("price"), QStringLiteral("BTC"));
    // The clock has not moved since the last start, so neither the minimum delay nor the call in
    // flight may hold this one back.
    s.updateInstance(changed);
    ASSERT_EQ(kind.calls.size(), 2u);
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never())); // the superseded call
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 0);
    // The old timeline and the superseded answer would both show index 0. That the newer call is
    // still awaited tells them apart.
    EXPECT_TRUE(s.callInFlight(QStringLiteral("a")));
    answer(kind, timelineOf(start, {-10, 0}, ReloadPolicy::never()));
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 1);
}

TEST_F(Scheduler, PastTheDeadlineTheOldTimelineStaysAndALateAnswerIsDropped)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    answer(kind, timelineOf(start, {0, 600}, ReloadPolicy::after(start + 3600s)));
    clock->advance(60s);
    s.reloadKind(QStringLiteral("test.manual"));
    ASSERT_EQ(kind.calls.size(), 1u);

    // The call started at +60 s, so its 30 s run out at +90 s: it is still in flight at +89 s and
    // given up one second later.
    advance(29s);
    EXPECT_TRUE(s.callInFlight(QStringLiteral("a")));
    advance(1s);
    EXPECT_FALSE(s.callInFlight(QStringLiteral("a")));
    EXPECT_EQ(s.reloadDate(QStringLiteral("a")), start + 3600s);
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 0);

    answer(kind, timelineOf(clock->now(), {-5}, ReloadPolicy::never())); // too late
    // The late timeline has one entry and the old one two, so the count shows which was kept.
    EXPECT_EQ(s.timeline(QStringLiteral("a"))->entries.size(), 2u);
    advance(600s);
    EXPECT_EQ(indexOf(s.currentEntry(QStringLiteral("a"))), 1);

    // A request made during the abandoned call is not lost.
    s.reloadAll();
    ASSERT_EQ(kind.calls.size(), 1u);
    s.reloadAll();
    advance(30s);
    // Two calls wait in the kind: the abandoned one, which was never answered, and the follow-up
    // for the request made meanwhile.
    EXPECT_EQ(kind.calls.size(), 2u);
}

TEST_F(Scheduler, EveryTimelineIsReloadedAfterAWake)
{
    auto& s = make();
    SystemEvents events;
    QObject::connect(&events, &SystemEvents::woke, &s, &TimelineScheduler::reloadAll);
    s.addInstance(instance(QStringLiteral("a")));
    s.addInstance(instance(QStringLiteral("b"), QStringLiteral("test.other")));
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
    answer(other, timelineOf(start, {0}, ReloadPolicy::after(start + 86400s)));
    // Neither policy is due after an hour, so any call below comes from the wake.
    clock->advance(3600s);

    events.prepareForSleep(true); // going to sleep changes nothing
    EXPECT_TRUE(kind.calls.empty());
    events.prepareForSleep(false);
    EXPECT_EQ(kind.calls.size(), 1u);
    EXPECT_EQ(other.calls.size(), 1u);
}

TEST_F(Scheduler, AnAnswerAfterRemovalOrDestructionIsHarmless)
{
    {
        auto& s = make();
        s.addInstance(instance(QStringLiteral("a")));
        s.removeInstance(QStringLiteral("a"));
        answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
        EXPECT_EQ(s.currentEntry(QStringLiteral("a")), nullptr);
        s.addInstance(instance(QStringLiteral("b")));
        // The call for "b" is still open here, so the answer below arrives when its scheduler is
        // gone.
        scheduler.reset();
    }
    answer(kind, timelineOf(start, {0}, ReloadPolicy::never()));
}

TEST_F(Scheduler, AnswersFromAnotherThreadArrive)
{
    auto& s = make();
    s.addInstance(instance(QStringLiteral("a")));
    // Joining first keeps the two threads from using the kind at the same time; the wait then lets
    // the answer reach the scheduler on the test's thread.
    std::thread([&] { kind.answer(timelineOf(start, {0}, ReloadPolicy::never())); }).join();
    EXPECT_TRUE(testing::waitUntil([&] { return indexOf(s.currentEntry(QStringLiteral("a"))) == 0; }));
}

} // namespace
} // namespace tirak::widgets
