#pragma once

// A cost-limited QCache behind one lock, for what any thread may keep and
// read again: values are handed out as copies.

#include <QCache>

#include <mutex>
#include <optional>

namespace tirak {

template <typename Key, typename T>
class LockedCache {
public:
    explicit LockedCache(qsizetype maxCost) { cache_.setMaxCost(maxCost); }

    std::optional<T> find(const Key& key) const
    {
        std::lock_guard lock(mutex_);
        if (const T* hit = cache_.object(key))
            return *hit;
        return std::nullopt;
    }

    // Kept unless it alone costs more than the whole cache.
    void insert(const Key& key, const T& value, qsizetype cost)
    {
        std::lock_guard lock(mutex_);
        if (cost <= cache_.maxCost())
            cache_.insert(key, new T(value), cost);
    }

    bool contains(const Key& key) const
    {
        std::lock_guard lock(mutex_);
        return cache_.contains(key);
    }

private:
    mutable std::mutex mutex_;
    QCache<Key, T> cache_;
};

} // namespace tirak
