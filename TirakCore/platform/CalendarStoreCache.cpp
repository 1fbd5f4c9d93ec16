/*
 * Keeps a map of entries by path beside a list of paths in order of use, each entry holding its
 * own place in that list, so that a hit moves to the front without a search. A lookup answers only
 * when the stamp equals the one stored; a keep makes or renews the entry through entryFor, then
 * trims both bounds. One mutex guards the map, the list, the line total and the parses left over.
 * Parses pushed out are gathered in a local vector, which frees them after the lock is released.
 */
#include "TirakCore/platform/CalendarStoreCache.h"

namespace tirak::calendarfiles {

namespace fs = std::filesystem;

ParseCache& ParseCache::ofThisProcess()
{
    static ParseCache cache;
    return cache;
}

ParseCache::ParseCache(std::int64_t lines, std::size_t files, std::chrono::nanoseconds settle)
    : mostLines_(lines)
    , mostFiles_(files)
    , settle_(settle)
{
}

bool ParseCache::settled(const FileStamp& stamp) const
{
    // The inode's change time, since a program may set the modification time back.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // With a settle time of 2 s, a file changed at 10 s is kept from 12 s on.
    return stamp.changedNanoseconds <= (now - settle_).count();
}

std::shared_ptr<SharedParse> ParseCache::parse(const fs::path& file, const FileStamp& stamp)
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(file);
    if (found == entries_.end() || found->second.stamp != stamp || !found->second.parse) return nullptr;
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.parse;
}

std::optional<std::optional<CalendarDescription>> ParseCache::description(const fs::path& file, const FileStamp& stamp)
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(file);
    // An entry made for a parse alone has no description yet, so it too reads as not kept.
    if (found == entries_.end() || found->second.stamp != stamp) return std::nullopt;
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.description;
}

ParseCache::Entry& ParseCache::entryFor(const fs::path& file, const FileStamp& stamp,
                                        std::vector<std::shared_ptr<SharedParse>>& dropped)
{
    auto found = entries_.find(file);
    if (found == entries_.end()) {
        uses_.push_front(file);
        found = entries_.emplace(file, Entry{stamp, std::nullopt, nullptr, uses_.begin()}).first;
    } else {
        uses_.splice(uses_.begin(), uses_, found->second.use);
    }
    Entry& entry = found->second;
    if (entry.stamp != stamp) {
        // The total must lose the weight before the entry is overwritten, which sets it to zero.
        if (entry.parse) lines_ -= entry.weight;
        dropped.push_back(std::move(entry.parse));
        entry = Entry{stamp, std::nullopt, nullptr, entry.use};
    }
    return entry;
}

void ParseCache::keep(const fs::path& file, std::shared_ptr<SharedParse> parse)
{
    if (!parse) return;
    const std::int64_t weight = parse->weight();
    if (!parse->parsed.complete || weight > mostLines_ || !settled(parse->parsed.stamp)) return;
    std::vector<std::shared_ptr<SharedParse>> dropped;
    {
        std::lock_guard lock(mutex_);
        Entry& entry = entryFor(file, parse->parsed.stamp, dropped);
        // Takes off the weight recorded at the last keep, as the same parse may weigh more by now:
        // 1000 kept again as 1400 adds 400.
        if (entry.parse) lines_ -= entry.weight;
        lines_ += weight;
        entry.weight = weight;
        dropped.push_back(std::exchange(entry.parse, std::move(parse)));
        trim(dropped);
    }
    // A large tree takes a while to free: not while others wait for the lock.
}

void ParseCache::keep(const fs::path& file, const FileStamp& stamp, std::optional<CalendarDescription> description)
{
    if (!settled(stamp)) return;
    std::vector<std::shared_ptr<SharedParse>> dropped;
    // Locked after `dropped` is declared, so the lock is released first and the trees are freed
    // outside it.
    std::lock_guard lock(mutex_);
    entryFor(file, stamp, dropped).description = std::move(description);
    trim(dropped);
}

void ParseCache::leaveOver(std::shared_ptr<SharedParse> parse)
{
    if (!parse) return;
    std::lock_guard lock(mutex_);
    leftOver_.push_back(std::move(parse));
}

void ParseCache::freeLeftOver()
{
    std::vector<std::shared_ptr<SharedParse>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(leftOver_);
    }
}

// Expects a non-empty list, which entryFor ensures. With a bound of 100 and weights 40, 50 and 30
// from oldest to newest, dropping the 40 is enough.
void ParseCache::trim(std::vector<std::shared_ptr<SharedParse>>& dropped)
{
    // Parses go before descriptions, which are small; the newest entry stays.
    for (auto use = std::prev(uses_.end()); lines_ > mostLines_ && use != uses_.begin(); --use) {
        Entry& entry = entries_.at(*use);
        if (!entry.parse) continue;
        lines_ -= entry.weight;
        dropped.push_back(std::move(entry.parse));
    }
    while (entries_.size() > mostFiles_) {
        Entry& entry = entries_.at(uses_.back());
        if (entry.parse) {
            lines_ -= entry.weight;
            dropped.push_back(std::move(entry.parse));
        }
        // Erased before the pop, since the key is read from the list's last node.
        entries_.erase(uses_.back());
        uses_.pop_back();
    }
}

} // namespace tirak::calendarfiles
