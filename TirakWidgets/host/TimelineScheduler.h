#pragma once

// Follows the timeline of every widget instance: shows the last entry whose
// date has passed, switches at the next entry's date, and asks the provider
// for a new timeline when the reload policy says so or when asked to. At most
// one provider call per instance is in flight; requests during a call are
// coalesced into one call after it; calls start no closer together than a
// minimum delay (a longer one for reloads the policy asks for); a call that misses its deadline is abandoned and the old
// timeline stays.
//
// Wall-clock dates (entries, reload policies) are compared with the clock's
// `now()`; delays and deadlines with its monotonic `uptime()`. Everything
// runs on the scheduler's thread; provider answers may come from any thread.

#include "TirakCore/platform/Clock.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/host/WidgetInstanceStore.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tirak::widgets {

struct SchedulerOptions {
    // Between the starts of two calls for one instance.
    std::chrono::milliseconds minimumReloadInterval{2000};
    // Between a call's start and a reload its own policy asks for, so that a
    // timeline whose reload date has already passed cannot ask again and again.
    std::chrono::milliseconds minimumPolicyInterval{60000};
    std::chrono::milliseconds providerDeadline{30000};
    // Re-examined at least this often, in case a clock change went unnoticed.
    std::chrono::milliseconds longestSleep{std::chrono::minutes(5)};
};

class TimelineScheduler : public QObject {
    Q_OBJECT

public:
    using KindLookup = std::function<const WidgetKind*(const QString& kind)>;

    TimelineScheduler(KindLookup kinds, std::shared_ptr<Clock> clock, SchedulerOptions options = {},
                      QObject* parent = nullptr);
    ~TimelineScheduler() override;

    // Adds an instance and asks for its timeline at once; a placeholder shows meanwhile.
    void addInstance(const WidgetInstance& instance);
    // A new family or configuration: the running call is dropped and a new one starts at once.
    void updateInstance(const WidgetInstance& instance);
    void removeInstance(const QString& id);

    // Returns whether any instance has that kind; unknown kinds are ignored.
    bool reloadKind(const QString& kind);
    void reloadAll();

    // Processes everything due at the clock's present: deadlines, delayed
    // reloads, reload dates and entry switches.
    void tick();

    WidgetEntryPtr currentEntry(const QString& id) const;
    std::optional<WidgetTimeline> timeline(const QString& id) const;
    // The same without a copy, valid until the scheduler next runs; null when none.
    const WidgetTimeline* timelineOf(const QString& id) const;
    // When the policy will ask for the next timeline; none for `never` or while a call runs.
    std::optional<WidgetDate> reloadDate(const QString& id) const;
    bool callInFlight(const QString& id) const;
    // How long until something is due, at most `longestSleep`; none without instances.
    std::optional<std::chrono::milliseconds> nextWake() const;

Q_SIGNALS:
    // The entry an instance shows changed (or a new timeline arrived).
    void entryChanged(const QString& id);

private:
    struct State {
        WidgetInstance instance;
        WidgetEntryPtr placeholder;
        std::optional<WidgetTimeline> timeline;
        WidgetEntryPtr shown;
        std::optional<WidgetDate> reloadAt;
        bool inFlight = false;
        bool pending = false;
        std::uint64_t token = 0;
        std::optional<Uptime> lastStart;
        std::optional<Uptime> delayedUntil;
    };
    struct Mailbox;

    enum class Reason { change, request, policy };
    void request(State& state, Reason reason);
    void start(State& state);
    void deliver(const QString& id, std::uint64_t token, WidgetTimeline timeline);
    void finishCall(State& state);
    void refreshShown(State& state, WidgetDate now);
    void rearm();
    TimelineContext contextFor(const WidgetInstance& instance) const;

    KindLookup kinds_;
    std::shared_ptr<Clock> clock_;
    SchedulerOptions options_;
    std::map<QString, State> states_;
    std::shared_ptr<Mailbox> mailbox_;
    QTimer timer_;
};

} // namespace tirak::widgets
