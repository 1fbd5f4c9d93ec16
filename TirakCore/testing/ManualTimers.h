#pragma once

// Timers that fire only when the test moves its clock: each due timer fires in
// order of its due time, with the clock set to that time. Like real timers they
// count on the monotonic clock, so setting the wall clock moves none of them.

#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/platform/Clock.h"

#include <map>
#include <memory>
#include <utility>

namespace tirak::testing {

class ManualTimers final : public MainTimers {
public:
    explicit ManualTimers(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    std::unique_ptr<Handle> after(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        auto entry = std::make_shared<Entry>();
        entry->fire = std::move(fire);
        entry->due = clock_->uptime() + std::max(delay, std::chrono::microseconds::zero());
        pending_.emplace(std::make_pair(entry->due, next_++), entry);
        return std::make_unique<EntryHandle>(entry);
    }

    // Moves the clock by `by`, firing every timer that falls due meanwhile.
    void advance(std::chrono::microseconds by)
    {
        const Uptime end = clock_->uptime() + by;
        for (;;) {
            auto it = pending_.begin();
            while (it != pending_.end() && it->second->cancelled) it = pending_.erase(it);
            if (it == pending_.end() || it->first.first > end) break;
            const auto entry = it->second;
            pending_.erase(it);
            if (entry->due > clock_->uptime())
                clock_->advance(std::chrono::duration_cast<std::chrono::microseconds>(entry->due - clock_->uptime()));
            entry->cancelled = true;
            entry->fire();
        }
        if (end > clock_->uptime())
            clock_->advance(std::chrono::duration_cast<std::chrono::microseconds>(end - clock_->uptime()));
    }

    // The delay until the next live timer, or none.
    std::optional<std::chrono::microseconds> nextDelay()
    {
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second->cancelled) {
                it = pending_.erase(it);
                continue;
            }
            return std::chrono::duration_cast<std::chrono::microseconds>(it->first.first - clock_->uptime());
        }
        return std::nullopt;
    }

    std::size_t pendingCount()
    {
        std::size_t count = 0;
        for (const auto& [key, entry] : pending_) count += entry->cancelled ? 0 : 1;
        return count;
    }

private:
    struct Entry {
        Uptime due{};
        std::function<void()> fire;
        bool cancelled = false;
    };
    struct EntryHandle final : Handle {
        explicit EntryHandle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~EntryHandle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    std::shared_ptr<ManualClock> clock_;
    std::map<std::pair<Uptime, std::uint64_t>, std::shared_ptr<Entry>> pending_;
    std::uint64_t next_ = 0;
};

} // namespace tirak::testing
