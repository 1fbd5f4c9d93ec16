/*
 * Keeps one State per widget instance and drives them all from a single-shot timer. A reload
 * enters through request(), which defers it or passes it to start(); the provider's answer returns
 * through the mailbox and the event loop to deliver(), which stores the timeline and its next
 * reload date. tick() handles what has come due, and rearm() sets the timer from nextWake(), so a
 * change to a state's dates must be followed by rearm(). Provider threads touch only the mailbox,
 * not the states.
 */
#include "TirakWidgets/host/TimelineScheduler.h"

#include <QDebug>

#include <algorithm>
#include <mutex>

namespace tirak::widgets {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Provider answers arrive on any thread; they reach the scheduler through this
// box, which the scheduler empties when it goes away.
struct TimelineScheduler::Mailbox {
    // Held both while an answer is posted to `target` and while `target` is cleared.
    std::mutex mutex;
    TimelineScheduler* target = nullptr;
};

TimelineScheduler::TimelineScheduler(KindLookup kinds, std::shared_ptr<Clock> clock, SchedulerOptions options,
                                     QObject* parent)
    : QObject(parent), kinds_(std::move(kinds)), clock_(std::move(clock)), options_(options),
      mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->target = this;
    timer_.setSingleShot(true);
    // Qt's coarse timers may be off by 5%, which on a wait of 100 seconds would show an entry five
    // seconds early or late.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TimelineScheduler::tick);
}

TimelineScheduler::~TimelineScheduler()
{
    // Waits for a provider thread that is just posting an answer; later callbacks find a null
    // target. Answers already queued are discarded by Qt together with their receiver.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->target = nullptr;
}

TimelineContext TimelineScheduler::contextFor(const WidgetInstance& instance) const
{
    return {instance.family, false, familySize(instance.family)};
}

void TimelineScheduler::addInstance(const WidgetInstance& instance)
{
    if (states_.contains(instance.id)) {
        updateInstance(instance);
        return;
    }
    State& state = states_[instance.id];
    state.instance = instance;
    // For an unknown kind the placeholder stays null, and so does currentEntry().
    if (const WidgetKind* kind = kinds_(instance.kind)) state.placeholder = kind->placeholder(contextFor(instance));
    state.shown = state.placeholder;
    request(state, Reason::change);
    Q_EMIT entryChanged(instance.id);
}

void TimelineScheduler::updateInstance(const WidgetInstance& instance)
{
    const auto it = states_.find(instance.id);
    if (it == states_.end()) {
        addInstance(instance);
        return;
    }
    State& state = it->second;
    // When only the configuration changed, the old timeline stays visible until the new answer
    // comes.
    const bool familyChanged = state.instance.family != instance.family;
    state.instance = instance;
    if (familyChanged) {
        // The old entries were made for another size; show the placeholder until the new ones come.
        if (const WidgetKind* kind = kinds_(instance.kind)) state.placeholder = kind->placeholder(contextFor(instance));
        state.timeline.reset();
        state.shown = state.placeholder;
        Q_EMIT entryChanged(instance.id);
    }
    // The answer to the old configuration no longer matters.
    state.inFlight = false;
    state.pending = false;
    // The running call's answer now fails the token check in deliver(). With inFlight cleared
    // above, request() starts a call instead of marking one as pending.
    ++state.token;
    request(state, Reason::change);
}

void TimelineScheduler::removeInstance(const QString& id)
{
    states_.erase(id);
    // The timer may have been set for this instance; when it was the last one, the timer stops.
    rearm();
}

bool TimelineScheduler::reloadKind(const QString& kind)
{
    bool any = false;
    for (auto& [id, state] : states_) {
        if (state.instance.kind != kind) continue;
        any = true;
        request(state, Reason::request);
    }
    // True also when the reload was only delayed or coalesced.
    return any;
}

void TimelineScheduler::reloadAll()
{
    for (auto& [id, state] : states_) request(state, Reason::request);
}

void TimelineScheduler::request(State& state, Reason reason)
{
    if (state.inFlight) {
        state.pending = true; // one more call once this one is answered
        return;
    }
    const Uptime up = clock_->uptime();
    // A change skips the spacing, since the user should not wait for a new size or configuration.
    if (reason != Reason::change && state.lastStart) {
        // With the defaults, after a call started at uptime 100 s, a policy reload waits until 160
        // s but an explicit request only until 102 s. If both come, the minimum keeps 102 s.
        const auto gap = reason == Reason::policy ? std::max(options_.minimumReloadInterval, options_.minimumPolicyInterval)
                                                  : options_.minimumReloadInterval;
        const Uptime earliest = *state.lastStart + gap;
        if (up < earliest) {
            // An earlier delayed request keeps its time.
            state.delayedUntil = state.delayedUntil ? std::min(*state.delayedUntil, earliest) : earliest;
            rearm();
            return;
        }
    }
    start(state);
}

void TimelineScheduler::start(State& state)
{
    const WidgetKind* kind = kinds_(state.instance.kind);
    // This call serves both the delayed request and the scheduled reload; deliver() sets the next
    // date.
    state.delayedUntil.reset();
    state.reloadAt.reset();
    if (!kind) {
        rearm();
        return; // a kind the plug-in no longer offers: the placeholder (if any) stays
    }
    state.inFlight = true;
    state.pending = false;
    const std::uint64_t token = ++state.token;
    state.lastStart = clock_->uptime();
    const QString id = state.instance.id;
    std::weak_ptr<Mailbox> weakBox = mailbox_;
    // Copies of the callback share this flag, so a provider that answers twice is heard once.
    auto answered = std::make_shared<std::once_flag>();
    kind->timeline(contextFor(state.instance), state.instance.configuration,
                   [weakBox, id, token, answered](WidgetTimeline timeline) {
                       std::call_once(*answered, [&] {
                           const auto box = weakBox.lock();
                           if (!box) return;
                           std::lock_guard lock(box->mutex);
                           if (!box->target) return;
                           // Queued even when the provider answers inside timeline() itself, so
                           // deliver() cannot run while tick() or reloadAll() is still walking the
                           // states.
                           QMetaObject::invokeMethod(
                               box->target,
                               [target = box->target, id, token, timeline = std::move(timeline)]() mutable {
                                   target->deliver(id, token, std::move(timeline));
                               },
                               Qt::QueuedConnection);
                       });
                   });
    rearm();
}

void TimelineScheduler::deliver(const QString& id, std::uint64_t token, WidgetTimeline timeline)
{
    const auto it = states_.find(id);
    if (it == states_.end()) return;
    State& state = it->second;
    if (!state.inFlight || token != state.token) return; // abandoned or superseded

    // Nulls go first because the sort and all later code dereference the entries. The sort keeps
    // the given order for equal dates, so the last of them is shown.
    std::erase(timeline.entries, nullptr);
    std::stable_sort(timeline.entries.begin(), timeline.entries.end(),
                     [](const WidgetEntryPtr& a, const WidgetEntryPtr& b) { return a->date() < b->date(); });
    const WidgetDate now = clock_->now();
    switch (timeline.policy.kind) {
    case ReloadPolicy::Kind::atEnd:
        // An empty timeline is due again at once, but the policy spacing in request() holds the
        // next call back.
        state.reloadAt = timeline.entries.empty() ? now : timeline.entries.back()->date();
        break;
    case ReloadPolicy::Kind::after: state.reloadAt = timeline.policy.date; break;
    case ReloadPolicy::Kind::never: state.reloadAt.reset(); break;
    }
    // An empty timeline keeps what is shown; its policy still counts.
    if (!timeline.entries.empty()) state.timeline = std::move(timeline);
    state.inFlight = false;
    refreshShown(state, now);
    Q_EMIT entryChanged(id);
    // Must follow the clearing of inFlight, or request() would only mark the call as pending
    // again.
    finishCall(state);
    rearm();
}

void TimelineScheduler::finishCall(State& state)
{
    if (state.pending) {
        state.pending = false;
        // The spacing counts from the last start: after a call that took 5 s the 2 s minimum has
        // passed and this starts at once.
        request(state, Reason::request);
    }
}

void TimelineScheduler::refreshShown(State& state, WidgetDate now)
{
    if (!state.timeline || state.timeline->entries.empty()) return;
    const auto& entries = state.timeline->entries;
    // The last entry whose date has passed; the first when none has yet.
    auto it = std::upper_bound(entries.begin(), entries.end(), now,
                               [](WidgetDate date, const WidgetEntryPtr& entry) { return date < entry->date(); });
    // For entries at 9:00, 10:00 and 11:00, a `now` of 10:00 finds 11:00 and steps back to 10:00;
    // at 8:30 the search ends at the first entry, which is shown early.
    state.shown = it == entries.begin() ? entries.front() : *std::prev(it);
}

void TimelineScheduler::tick()
{
    const WidgetDate now = clock_->now();
    const Uptime up = clock_->uptime();
    std::vector<QString> changed;
    for (auto& [id, state] : states_) {
        // Measured in uptime, so setting the wall clock neither expires nor prolongs a call.
        if (state.inFlight && state.lastStart && up >= *state.lastStart + options_.providerDeadline) {
            qWarning().noquote() << "tirak-widget-host: the provider of" << state.instance.kind
                                 << "did not answer in time; the old timeline stays";
            state.inFlight = false;
            ++state.token; // a late answer is dropped
            if (state.timeline) {
                // Try again at the old policy's date, or after the minimum delay when it has passed.
                switch (state.timeline->policy.kind) {
                // back() is valid because deliver() stores only timelines that have entries.
                case ReloadPolicy::Kind::atEnd: state.reloadAt = state.timeline->entries.back()->date(); break;
                case ReloadPolicy::Kind::after: state.reloadAt = state.timeline->policy.date; break;
                case ReloadPolicy::Kind::never: state.reloadAt.reset(); break;
                }
            } else {
                // Due now, but still spaced as a policy reload: a call started at 0 s and
                // abandoned at 30 s is repeated at 60 s by default.
                state.reloadAt = now;
            }
            if (state.pending) {
                state.pending = false;
                request(state, Reason::request);
            }
        }
        // Checked anew because the pending request above may have just started a call. A delayed
        // start goes before the reload date, as start() clears both.
        if (!state.inFlight) {
            if (state.delayedUntil) {
                if (up >= *state.delayedUntil) start(state);
            } else if (state.reloadAt && now >= *state.reloadAt) {
                request(state, Reason::policy);
            }
        }
        const WidgetEntryPtr before = state.shown;
        refreshShown(state, now);
        if (state.shown != before) changed.push_back(id);
    }
    // Emitted after the loop, so a listener that adds or removes instances cannot disturb the
    // iteration.
    for (const auto& id : changed) Q_EMIT entryChanged(id);
    rearm();
}

std::optional<milliseconds> TimelineScheduler::nextWake() const
{
    if (states_.empty()) return std::nullopt;
    const WidgetDate now = clock_->now();
    const Uptime up = clock_->uptime();
    milliseconds soonest = options_.longestSleep;
    const auto consider = [&](auto span) {
        // Something overdue counts as zero, which lets the timer fire on the next pass of the
        // event loop.
        soonest = std::min(soonest, std::max(milliseconds(0), duration_cast<milliseconds>(span)));
    };
    for (const auto& [id, state] : states_) {
        if (state.inFlight && state.lastStart) consider(*state.lastStart + options_.providerDeadline - up);
        if (!state.inFlight) {
            if (state.delayedUntil)
                consider(*state.delayedUntil - up);
            else if (state.reloadAt)
                consider(*state.reloadAt - now);
        }
        if (state.timeline) {
            for (const auto& entry : state.timeline->entries) {
                if (entry->date() > now) {
                    // Round up so the switch is never seen a moment early.
                    consider(std::chrono::ceil<milliseconds>(entry->date() - now));
                    // Entries are sorted, so the first future one is the nearest.
                    break;
                }
            }
        }
    }
    return soonest;
}

void TimelineScheduler::rearm()
{
    const auto wait = nextWake();
    if (!wait) {
        timer_.stop();
        return;
    }
    // The cast to int fits because nextWake() is capped at longestSleep, 300000 ms by default.
    timer_.start(static_cast<int>(wait->count()));
}

const WidgetTimeline* TimelineScheduler::timelineOf(const QString& id) const
{
    const auto it = states_.find(id);
    return it == states_.end() || !it->second.timeline ? nullptr : &*it->second.timeline;
}

WidgetEntryPtr TimelineScheduler::currentEntry(const QString& id) const
{
    const auto it = states_.find(id);
    return it == states_.end() ? nullptr : it->second.shown;
}

std::optional<WidgetTimeline> TimelineScheduler::timeline(const QString& id) const
{
    const auto it = states_.find(id);
    if (it == states_.end()) return std::nullopt;
    return it->second.timeline;
}

std::optional<WidgetDate> TimelineScheduler::reloadDate(const QString& id) const
{
    const auto it = states_.find(id);
    // An unknown id, a running call and a `never` policy all give the same empty result.
    if (it == states_.end() || it->second.inFlight) return std::nullopt;
    return it->second.reloadAt;
}

bool TimelineScheduler::callInFlight(const QString& id) const
{
    const auto it = states_.find(id);
    return it != states_.end() && it->second.inFlight;
}

} // namespace tirak::widgets
