// A read of several calendars: its work shared among their series in rounds, each series walking on a
// fiber of its own, and its room for occurrences shared by need.

#include "TirakCore/platform/CalendarStoreExpansion.h"

#include "TirakCore/platform/Fiber.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>

namespace tirak::calendarexpansion {

namespace {

// A claimant still walking, whose need is not known yet.
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// Shares `total` among claimants as fairly as their needs allow: each gets what it needs up to a level
// that those below it raise with what they leave; the odd ones over go to the first in the read's order.
std::vector<std::size_t> fairShares(std::size_t total, const std::vector<std::size_t>& needs)
{
    std::vector<std::size_t> shares(needs.size(), 0);
    std::vector<std::size_t> order(needs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return needs[a] < needs[b]; });
    std::size_t left = total;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t claimants = order.size() - at;
        const std::size_t level = left / claimants;
        if (needs[order[at]] <= level) {
            shares[order[at]] = needs[order[at]];
            left -= needs[order[at]];
            continue;
        }
        std::vector<std::size_t> rest(order.begin() + static_cast<std::ptrdiff_t>(at), order.end());
        std::sort(rest.begin(), rest.end());
        std::size_t odd = left % claimants;
        for (const std::size_t index : rest) {
            shares[index] = level + (odd > 0 ? 1 : 0);
            if (odd > 0) --odd;
        }
        break;
    }
    return shares;
}

// Keeps the `limit` earliest (the first placed among equal starts); false when some were dropped.
bool keepEarliest(std::vector<PlacedEvent>& events, std::size_t limit)
{
    if (events.size() <= limit) return true;
    std::stable_sort(events.begin(), events.end(),
                     [](const PlacedEvent& a, const PlacedEvent& b) { return a.event.start < b.event.start; });
    events.resize(limit);
    std::stable_sort(events.begin(), events.end(),
                     [](const PlacedEvent& a, const PlacedEvent& b) { return a.order < b.order; });
    return false;
}

// A walk shorter than this is not worth the turn it takes.
constexpr std::int64_t leastShare = 64;
// Walks paused at once, each on a stack of its own (some 16 KB touched): shared among the calendars still
// walking, so that a calendar of many costly series cannot keep another's from starting.
constexpr std::size_t mostWaiting = 1024;

// One series of a read, walked on a fiber of its own so that it can wait for more work.
struct SeriesWalk {
    std::size_t part = 0;
    std::size_t series = 0;
    SeriesAllowance allowance;
    ReadLimits::MoreWork moreWork;
    std::vector<PlacedEvent> found;
    FileEvents::Walked walked = FileEvents::Walked::outOfWork;
    std::int64_t credit = 0; // what its last share left, kept for the next
    int turns = 0;
    bool started = false;
    bool ended = false;
    bool mayWait = true;  // false once no stack is left for it to wait on
    bool refused = false; // it is to end where it stands
    // Last, so that a walk unwound as it goes finds all it holds still there.
    std::unique_ptr<Fiber> fiber;

    bool paused() const { return started && !ended; }
};

// Runs `end` however the scope is left.
class AtExit {
public:
    explicit AtExit(std::function<void()> end)
        : end_(std::move(end))
    {
    }
    ~AtExit() { end_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> end_;
};

} // namespace

void collectShared(const std::vector<CalendarPart>& parts, Date windowStart, Date windowEnd, ReadLimits& limits,
                   std::vector<CalendarEvent>& out, std::set<std::string>& cutShort)
{
    // The walks take turns on this thread, so every file's walk lock is held for the whole read; taken in
    // one order by every read, so that two reads never wait on each other.
    std::vector<std::mutex*> locks;
    for (const CalendarPart& part : parts)
        if (part.walking) locks.push_back(part.walking);
    std::sort(locks.begin(), locks.end(), std::less<>());
    locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
    std::vector<std::unique_lock<std::mutex>> walkLocks;
    walkLocks.reserve(locks.size());
    for (std::mutex* lock : locks) walkLocks.emplace_back(*lock);

    OccurrenceRoom room;
    std::vector<std::vector<PlacedEvent>> filed(parts.size());
    std::size_t seriesCount = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        const CalendarPart& calendar = parts[part];
        if (!calendar.events->complete()) cutShort.insert(calendar.identifier);
        if (!calendar.events->filedIn(windowStart, windowEnd, limits, filed[part])) cutShort.insert(calendar.identifier);
        room.held += filed[part].size();
        seriesCount += calendar.events->seriesCount();
    }

    // Kept by the thread from read to read: most reads need a stack or two, and a new one costs faults.
    thread_local FiberStacks stacks(mostWaiting + 1);
    struct KeepFew {
        ~KeepFew() { stacks.keep(8); }
    } keepFew; // once the fibers below handed their stacks back
    std::vector<SeriesWalk> walks(seriesCount);
    std::vector<std::vector<SeriesWalk*>> members(parts.size()); // by calendar, in the file's order
    const auto wait = [&](SeriesWalk& walk) {
        if (!Fiber::inside() || walk.refused || !walk.mayWait) return false;
        Fiber::pause();
        return !walk.refused;
    };
    {
        std::size_t at = 0;
        for (std::size_t part = 0; part < parts.size(); ++part) {
            for (std::size_t series = 0; series < parts[part].events->seriesCount(); ++series) {
                SeriesWalk& walk = walks[at++];
                walk.part = part;
                walk.series = series;
                walk.moreWork = [&wait, &walk] { return wait(walk); };
                walk.allowance.room = &room;
                members[part].push_back(&walk);
            }
        }
    }
    const auto resume = [&](SeriesWalk& walk) {
        walk.started = true;
        if (!walk.fiber && walk.mayWait) {
            walk.fiber = std::make_unique<Fiber>(stacks, [&, one = &walk] {
                one->walked = parts[one->part].events->walkSeries(one->series, windowStart, windowEnd, limits,
                                                                  one->allowance, one->found);
            });
        }
        if (walk.fiber && walk.fiber->usable()) {
            walk.ended = walk.fiber->resume();
        } else {
            // Without a stack of its own the walk cannot wait: it ends where its share does.
            walk.mayWait = false;
            walk.walked = parts[walk.part].events->walkSeries(walk.series, windowStart, windowEnd, limits,
                                                              walk.allowance, walk.found);
            walk.ended = true;
        }
        if (walk.ended) walk.fiber.reset();
    };
    // Ends a paused walk where it stands, with what it found.
    const auto end = [&](SeriesWalk& walk) {
        walk.refused = true;
        if (walk.fiber) {
            const ReadLimits::Share none(limits, 0, &walk.moreWork);
            resume(walk);
        }
        walk.ended = true;
    };
    // However the read ends, no walk is left paused: each unwinds and hands its stack back.
    const AtExit endAll([&] {
        for (SeriesWalk& walk : walks) {
            if (!walk.paused()) continue;
            try {
                end(walk);
            } catch (...) {
                walk.ended = true; // an exception of its own on the way out; the read's is on its way
            }
        }
    });

    // The occurrences each claimant may keep: a calendar's filed ones, then each of its series. Shared by
    // need, first among the calendars, then within each; a walk still going, or one made to give some up,
    // needs at least what it holds, and, at the read's end, one made to give some up needs more.
    const auto shareRoom = [&](bool final) {
        std::vector<std::vector<std::size_t>> needs(parts.size());
        std::vector<std::size_t> calendarNeeds(parts.size(), 0);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            needs[part].push_back(filed[part].size());
            calendarNeeds[part] = filed[part].size();
            for (const SeriesWalk* walk : members[part]) {
                const std::size_t need = final && walk->allowance.filled ? unbounded : walk->allowance.held;
                needs[part].push_back(need);
                std::size_t& calendar = calendarNeeds[part];
                calendar = need == unbounded || calendar == unbounded ? unbounded : calendar + need;
            }
        }
        const std::vector<std::size_t> calendarShares = fairShares(maxOccurrencesPerRead, calendarNeeds);
        std::vector<std::vector<std::size_t>> shares(parts.size());
        for (std::size_t part = 0; part < parts.size(); ++part) shares[part] = fairShares(calendarShares[part], needs[part]);
        return shares;
    };
    // When the walks hold twice the room, each claimant keeps its share of what all hold now: as walks
    // find more, no share can grow past it, so nothing given up could have been kept.
    room.crowded = [&] {
        const auto shares = shareRoom(false);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            // Where a claimant gives some up, the calendar gets no more of the room than now, and none of its
            // claimants more than the most any is given now, however much the others turn out to need: a
            // series of it not yet walked needs no more either.
            bool giving = filed[part].size() > shares[part][0];
            for (std::size_t at = 0; at < members[part].size() && !giving; ++at)
                giving = members[part][at]->allowance.held > shares[part][1 + at];
            if (giving) {
                const std::size_t most = *std::max_element(shares[part].begin(), shares[part].end());
                for (SeriesWalk* walk : members[part]) walk->allowance.most = std::min(walk->allowance.most, most);
            }
            if (const std::size_t before = filed[part].size(); !keepEarliest(filed[part], shares[part][0])) {
                cutShort.insert(parts[part].identifier);
                room.held -= before - filed[part].size();
            }
            for (std::size_t at = 0; at < members[part].size(); ++at) {
                SeriesWalk& walk = *members[part][at];
                const std::size_t share = shares[part][1 + at];
                if (walk.allowance.held <= share) continue;
                walk.allowance.most = share;
                walk.allowance.filled = true;
                if (walk.allowance.holding) {
                    walk.allowance.holding->keepEarliest(share);
                } else {
                    const std::size_t before = walk.found.size();
                    keepEarliest(walk.found, share);
                    walk.allowance.change(-static_cast<std::ptrdiff_t>(before - walk.found.size()));
                }
            }
        }
    };

    // The most a series not yet walked could keep: its share were it to need all the room, beside what the
    // others hold. As they find more it can only shrink, so a walk started under it never needs more; a
    // flood's later series stop at what is left for them rather than walking their share of the work.
    // Worth working out only once the read holds half its room (no share is below the half left), and again
    // once the walks found more since.
    struct Fresh {
        std::size_t most = maxOccurrencesPerRead;
        std::size_t foundThen = 0;
    };
    std::vector<Fresh> fresh(parts.size());
    const auto freshMost = [&](std::size_t part) {
        Fresh& known = fresh[part];
        if (room.held <= maxOccurrencesPerRead / 2 || room.found - known.foundThen < maxOccurrencesPerRead / 16)
            return known.most;
        std::vector<std::size_t> calendarNeeds(parts.size(), 0);
        for (std::size_t other = 0; other < parts.size(); ++other) {
            calendarNeeds[other] = filed[other].size();
            for (const SeriesWalk* walk : members[other]) calendarNeeds[other] += walk->allowance.held;
        }
        calendarNeeds[part] = unbounded;
        std::vector<std::size_t> needs{filed[part].size()};
        for (const SeriesWalk* walk : members[part]) needs.push_back(walk->allowance.held);
        needs.push_back(unbounded);
        // One more for the odd one over, which may fall to it.
        known.most = fairShares(fairShares(maxOccurrencesPerRead, calendarNeeds)[part], needs).back() + 1;
        known.foundThen = room.found;
        return known.most;
    };

    // Rounds: each calendar still walking gets an equal share of the work left, and each of its series
    // an equal share of that; a series that waits goes on where it stood at its next turn.
    std::vector<std::vector<SeriesWalk*>> walking = members; // by calendar, in the order of their next turn
    while (!limits.spent()) {
        // A walk made to give some up ends: all it would find is later still.
        for (SeriesWalk& walk : walks)
            if (walk.allowance.filled && walk.paused()) end(walk);
        std::size_t calendarsWalking = 0;
        for (auto& list : walking) {
            std::erase_if(list, [](const SeriesWalk* walk) { return walk->ended; });
            calendarsWalking += !list.empty();
        }
        if (calendarsWalking == 0) break;
        const std::int64_t calendarShare = limits.left() / static_cast<std::int64_t>(calendarsWalking);
        // Each calendar's walks may wait on as many stacks as its share of them; the others start as
        // those end. Past a thousand calendars, their walks cannot wait and take a calendar's turn whole.
        const std::size_t slots = mostWaiting / calendarsWalking;
        bool progressed = false;
        // Calendars of fewer series first: they are often done within their turn.
        std::vector<std::size_t> turns(parts.size());
        std::iota(turns.begin(), turns.end(), std::size_t{0});
        std::stable_sort(turns.begin(), turns.end(),
                         [&](std::size_t a, std::size_t b) { return walking[a].size() < walking[b].size(); });
        for (const std::size_t part : turns) {
            auto& list = walking[part];
            if (list.empty()) continue;
            std::size_t paused = static_cast<std::size_t>(
                std::count_if(list.begin(), list.end(), [](const SeriesWalk* walk) { return walk->paused(); }));
            // The walks that take a turn this round each get an equal share; when such shares are too
            // small to be worth a turn, as many get a whole one as the calendar's share allows.
            const std::size_t takingTurns = std::clamp<std::size_t>(slots, 1, list.size());
            const std::int64_t share =
                std::max(leastShare, calendarShare / static_cast<std::int64_t>(takingTurns));
            std::vector<SeriesWalk*> served, later;
            std::int64_t given = 0;
            for (SeriesWalk* walk : list) {
                // A walk's first turns are short and grow fourfold: the series of a flood then find their
                // occurrences side by side, and the room they share is known before any finds far more
                // than it keeps.
                const std::int64_t own = std::min(share, leastShare << (2 * std::min(walk->turns + 1, 12)));
                if (limits.spent() || (given > 0 && given + own > calendarShare)
                    || (!walk->started && slots > 0 && paused >= slots)) {
                    later.push_back(walk); // first at the next round
                    continue;
                }
                if (!walk->started) {
                    walk->mayWait = slots > 0;
                    walk->allowance.most = std::min(walk->allowance.most, freshMost(part));
                }
                const bool wasPaused = walk->paused();
                ++walk->turns;
                const std::int64_t granted = walk->credit + (walk->mayWait ? own : std::max(share, calendarShare - given));
                {
                    const ReadLimits::Share turn(limits, granted, &walk->moreWork);
                    resume(*walk);
                    walk->credit = walk->ended ? 0 : turn.left();
                    given += std::max<std::int64_t>(1, granted - turn.left());
                }
                paused += walk->paused() && !wasPaused;
                paused -= wasPaused && !walk->paused();
                progressed = true;
                served.push_back(walk);
            }
            later.insert(later.end(), served.begin(), served.end());
            list = std::move(later);
        }
        if (!progressed) break;
    }

    // What still walks ends where it stands, with what it found.
    for (SeriesWalk& walk : walks) {
        if (walk.paused()) end(walk);
        walk.ended = true;
    }
    for (const SeriesWalk& walk : walks)
        if (walk.walked != FileEvents::Walked::whole) cutShort.insert(parts[walk.part].identifier);
    // A read stopped is not shown.
    if (limits.stopped()) return;

    const auto shares = shareRoom(true);
    struct Held {
        std::size_t part;
        PlacedEvent one;
    };
    std::vector<Held> held;
    const auto keep = [&](std::size_t part, std::vector<PlacedEvent>& events, std::size_t share) {
        if (!keepEarliest(events, share)) cutShort.insert(parts[part].identifier);
        for (PlacedEvent& one : events) held.push_back({part, std::move(one)});
    };
    for (std::size_t part = 0; part < parts.size(); ++part) {
        keep(part, filed[part], shares[part][0]);
        for (std::size_t at = 0; at < members[part].size(); ++at) {
            SeriesWalk& walk = *members[part][at];
            keep(part, walk.found, shares[part][1 + at]);
            if (walk.allowance.filled) cutShort.insert(parts[part].identifier);
        }
    }
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
        return std::tie(a.part, a.one.order) < std::tie(b.part, b.one.order);
    });
    out.reserve(out.size() + held.size());
    for (Held& one : held) {
        one.one.event.calendarIdentifier = parts[one.part].identifier;
        out.push_back(std::move(one.one.event));
    }
}

} // namespace tirak::calendarexpansion
