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

// A walk's first turn: short, so that the series of a flood find their occurrences side by side and the
// room they share is known before any finds far more than it keeps. Each later turn is four times the last.
constexpr std::int64_t firstTurn = 256;
constexpr int lastGrowth = 11; // past the whole read
// A turn shorter than this is not worth its switch.
constexpr std::int64_t leastShare = 64;
// Walks paused at once, each on a stack of its own (some 16 KB touched): shared among the calendars still
// walking, so that a calendar of many costly series cannot keep another's from starting.
constexpr std::size_t mostWaiting = 1024;
// A calendar's walks in progress that hold nothing yet, still on their way to the window. More would only
// share its work among walks that all end half done, with nothing to show, when the work runs out; a walk
// that holds occurrences keeps its earliest however it ends.
constexpr std::size_t mostOnTheirWay = 64;

// One series of a read, walked on a fiber of its own so that it can wait for more work.
struct SeriesWalk {
    std::size_t part = 0;
    std::size_t series = 0;
    SeriesAllowance allowance;
    ReadLimits::MoreWork moreWork;
    std::vector<PlacedEvent> found;
    FileEvents::Walked walked = FileEvents::Walked::outOfWork;
    std::int64_t credit = 0; // what its last share left, kept for the next
    // How far it has come: its turns so far, and what is left of the one it is in.
    int level = 0;
    std::int64_t turnLeft = firstTurn;
    bool started = false;
    bool ended = false;
    bool refused = false; // it is to end where it stands
    // Last, so that a walk unwound as it goes finds all it holds still there.
    std::unique_ptr<Fiber> fiber;

    bool paused() const { return started && !ended; }
    // Served before another: the least advanced, then the nearest the end of its turn.
    bool before(const SeriesWalk& other) const
    {
        return std::tie(level, turnLeft) < std::tie(other.level, other.turnLeft);
    }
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
    std::vector<std::int64_t> spentOn(parts.size()); // the steps each calendar took
    std::size_t seriesCount = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        const CalendarPart& calendar = parts[part];
        const std::int64_t before = limits.left();
        if (!calendar.events->complete()) cutShort.insert(calendar.identifier);
        if (!calendar.events->filedIn(windowStart, windowEnd, limits, filed[part])) cutShort.insert(calendar.identifier);
        spentOn[part] = calendar.spent + before - limits.left();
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
        // A walk without a fiber of its own (no stack was left for it) runs on the thread's and cannot wait.
        if (!Fiber::inside() || walk.refused) return false;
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
    // Gives a walk about to start a fiber of its own; without a stack left for it, it cannot wait.
    const auto start = [&](SeriesWalk& walk) {
        walk.fiber = std::make_unique<Fiber>(stacks, [&, one = &walk] {
            one->walked = parts[one->part].events->walkSeries(one->series, windowStart, windowEnd, limits,
                                                              one->allowance, one->found);
        });
        if (!walk.fiber->usable()) walk.fiber.reset();
    };
    const auto resume = [&](SeriesWalk& walk) {
        walk.started = true;
        if (walk.fiber) {
            walk.ended = walk.fiber->resume();
        } else {
            // Without a stack of its own the walk ends where its share does.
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
    // need, first among the calendars, then within each, a claimant needing what it holds. One made to give
    // some up holds its share of an earlier moment, which is at least what it may keep now.
    const auto shareRoom = [&] {
        std::vector<std::vector<std::size_t>> needs(parts.size());
        std::vector<std::size_t> calendarNeeds(parts.size(), 0);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            needs[part].push_back(filed[part].size());
            calendarNeeds[part] = filed[part].size();
            for (const SeriesWalk* walk : members[part]) {
                needs[part].push_back(walk->allowance.held);
                calendarNeeds[part] += walk->allowance.held;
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
        const auto shares = shareRoom();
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

    // Rounds: each calendar still walking is owed an equal part of the work left and of what it took so far,
    // and gives it to its walks a turn at a time, the least advanced first (see collectShared).
    struct Progress {
        std::vector<SeriesWalk*> inProgress; // started and paused, in the order they started
        std::size_t next = 0;                // the first of its members not started
    };
    std::vector<Progress> progress(parts.size());
    const auto waiting = [&](std::size_t part) {
        return progress[part].inProgress.size() + (members[part].size() - progress[part].next);
    };
    while (!limits.spent()) {
        std::size_t calendarsWalking = 0;
        for (std::size_t part = 0; part < parts.size(); ++part) calendarsWalking += waiting(part) > 0;
        if (calendarsWalking == 0) break;
        // Each is owed an equal part of what is left and of what they took so far.
        std::int64_t total = limits.left();
        for (std::size_t part = 0; part < parts.size(); ++part) total += waiting(part) > 0 ? spentOn[part] : 0;
        const std::int64_t fair = total / static_cast<std::int64_t>(calendarsWalking);
        const std::size_t mayPause = std::max<std::size_t>(1, mostWaiting / calendarsWalking);
        bool progressed = false;
        // Calendars of fewer series first: they are often done within their turn.
        std::vector<std::size_t> turns(parts.size());
        std::iota(turns.begin(), turns.end(), std::size_t{0});
        std::stable_sort(turns.begin(), turns.end(), [&](std::size_t a, std::size_t b) { return waiting(a) < waiting(b); });
        for (const std::size_t part : turns) {
            Progress& calendar = progress[part];
            if (waiting(part) == 0 || spentOn[part] >= fair) continue;
            // What it is still owed this round, and a turn at least.
            bool served = false;
            while (!limits.spent() && (!served || fair - spentOn[part] >= leastShare)) {
                SeriesWalk* walk = nullptr;
                std::size_t onTheirWay = 0;
                for (SeriesWalk* one : calendar.inProgress) {
                    if (!walk || one->before(*walk)) walk = one;
                    onTheirWay += one->allowance.held == 0;
                }
                // A walk not started is the least advanced of all but those in their first turn.
                if (calendar.next < members[part].size() && calendar.inProgress.size() < mayPause
                    && onTheirWay < mostOnTheirWay && (!walk || walk->level > 0))
                    walk = members[part][calendar.next++];
                if (!walk) break;
                progressed = true;
                if (walk->paused() && walk->allowance.filled && walk->allowance.endable) {
                    // Made to give some up: all it would find is later still.
                    end(*walk);
                    std::erase(calendar.inProgress, walk);
                    continue;
                }
                served = true;
                const bool starting = !walk->started;
                if (starting) {
                    walk->allowance.most = std::min(walk->allowance.most, freshMost(part));
                    start(*walk);
                }
                // A walk that cannot wait takes what is left of the calendar's share.
                const std::int64_t left = std::max(leastShare, fair - spentOn[part]);
                const std::int64_t grant = walk->fiber ? std::min(walk->turnLeft, left) : left;
                const std::int64_t granted = walk->credit + grant;
                std::int64_t used = 0;
                {
                    const ReadLimits::Share turn(limits, granted, &walk->moreWork);
                    resume(*walk);
                    walk->credit = walk->ended ? 0 : turn.left();
                    used = granted - turn.left();
                }
                for (walk->turnLeft -= grant; walk->turnLeft <= 0;)
                    walk->turnLeft += firstTurn << (2 * std::min(++walk->level, lastGrowth));
                spentOn[part] += walk->ended ? std::max<std::int64_t>(1, used) : grant;
                if (walk->ended)
                    std::erase(calendar.inProgress, walk);
                else if (starting)
                    calendar.inProgress.push_back(walk);
            }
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

    const auto shares = shareRoom();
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
