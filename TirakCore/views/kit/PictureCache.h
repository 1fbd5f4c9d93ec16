#pragma once

// The one cache of kept pictures: a memory layer limited in bytes (or in
// entries, for handles such as badges and icons) that any thread may use, over
// an optional disk layer shared by processes and later starts. Each cache
// chooses its own limits:
// - how many sizes of one family memory keeps (a resized window leaves every
//   size it passed behind; the rest stay on disk only);
// - whether a family is written to disk at most once a moment (a window being
//   resized would otherwise write a picture per frame; the last size kept back
//   is written when next used).

#include "TirakCore/views/kit/PictureDiskCache.h"
#include "TirakCore/views/kit/PictureKey.h"

#include <QCache>
#include <QIcon>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>

namespace tirak {

inline qsizetype pictureBytes(const QImage& image) { return image.sizeInBytes(); }

inline bool isPicture(const QImage& image) { return !image.isNull(); }
inline bool isPicture(const QIcon& icon) { return !icon.isNull(); }
template <typename T>
bool isPicture(const std::shared_ptr<T>& handle) { return bool(handle); }

struct PictureCachePolicy {
    // In what the cache's cost counts: bytes for pictures, entries for handles.
    qsizetype memoryLimit = 0;
    // Sizes of one family kept in memory, the last used; 0 keeps any number.
    std::size_t sizesPerFamily = 0;
    // A family is written to disk at most once in this time; zero writes each.
    std::chrono::milliseconds familyWriteInterval{0};
};

template <typename T>
class PictureCache {
public:
    using Cost = qsizetype (*)(const T&);

    explicit PictureCache(PictureCachePolicy policy, PictureDiskCache* disk = nullptr, Cost cost = defaultCost())
        : policy_(policy), disk_(disk), cost_(cost)
    {
        memory_.setMaxCost(policy.memoryLimit);
    }

    PictureDiskCache* disk() const { return disk_; }

    // The picture kept in memory under `key`.
    std::optional<T> find(const PictureKey& key)
    {
        std::lock_guard lock(mutex_);
        const QString name = key.memoryName();
        if (const T* hit = object(name)) {
            keepInFamily(key.family(), name);
            return *hit;
        }
        return std::nullopt;
    }

    // From memory, else `make`, kept. None when `make` gives none.
    std::optional<T> obtain(const PictureKey& key, const std::function<T()>& make)
    {
        if (auto hit = find(key))
            return hit;
        T made = make();
        if (!isPicture(made))
            return std::nullopt;
        keep(key, made);
        return made;
    }

    // From memory, else from disk (made from this version of `source`), else
    // `make`, kept in memory and stored on disk. None when `make` gives none.
    std::optional<T> obtain(const PictureKey& key, const std::filesystem::path& source, const std::function<T()>& make)
        requires std::is_same_v<T, QImage>
    {
        if (!disk_)
            return obtain(key, make);
        const auto now = std::chrono::steady_clock::now();
        const QString name = key.memoryName();
        std::optional<QImage> image;
        bool write = false;
        {
            std::lock_guard lock(mutex_);
            if (const QImage* hit = object(name)) {
                image = *hit;
                keepInFamily(key.family(), name);
                // Kept back while its family was written a moment ago; written now.
                if (unwritten_.count(name) && takeWriteTurn(key.family(), now)) {
                    unwritten_.erase(name);
                    write = true;
                }
            }
        }
        if (image) {
            if (write)
                disk_->store(key, source, *image);
            return image;
        }
        image = disk_->load(key, source);
        const bool fromDisk = image.has_value();
        if (!image) {
            QImage fresh = make();
            if (fresh.isNull())
                return std::nullopt;
            image = std::move(fresh);
        }
        {
            std::lock_guard lock(mutex_);
            insert(key, name, *image);
            if (!fromDisk) {
                write = takeWriteTurn(key.family(), now);
                if (!write) {
                    if (unwritten_.size() >= unwrittenLimit)
                        unwritten_.clear();
                    unwritten_.insert(name);
                }
            }
        }
        if (write)
            disk_->store(key, source, *image);
        return image;
    }

    // Kept in memory unless it alone costs more than the whole limit.
    void keep(const PictureKey& key, const T& value)
    {
        std::lock_guard lock(mutex_);
        insert(key, key.memoryName(), value);
    }

    bool holds(const PictureKey& key) const
    {
        std::lock_guard lock(mutex_);
        return memory_.contains(key.memoryName());
    }

    // Lets go of what memory keeps under the keys `which` picks (the disk copies stay).
    void forget(const std::function<bool(const PictureKey&)>& which)
    {
        std::lock_guard lock(mutex_);
        for (const QString& name : memory_.keys()) {
            if (const Entry* entry = memory_.object(name); entry && which(entry->key))
                drop(name);
        }
    }

private:
    struct Entry {
        PictureKey key;
        T value;
    };

    static constexpr std::size_t unwrittenLimit = 256;

    static Cost defaultCost()
    {
        if constexpr (std::is_same_v<T, QImage>)
            return &pictureBytes;
        else
            return [](const T&) -> qsizetype { return 1; };
    }

    // Under the lock.
    const T* object(const QString& name) const
    {
        const Entry* entry = memory_.object(name);
        return entry ? &entry->value : nullptr;
    }

    void insert(const PictureKey& key, const QString& name, const T& value)
    {
        const qsizetype cost = cost_(value);
        if (cost > memory_.maxCost())
            return; // handed out, not kept
        memory_.insert(name, new Entry{key, value}, cost);
        keepInFamily(key.family(), name);
    }

    void drop(const QString& name)
    {
        memory_.remove(name);
        unwritten_.erase(name);
    }

    // `name` is its family's last used size; the oldest beyond the limit leave memory.
    void keepInFamily(const std::string& family, const QString& name)
    {
        if (policy_.sizesPerFamily == 0)
            return;
        auto& names = familyNames_[family];
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        names.push_front(name);
        while (names.size() > policy_.sizesPerFamily) {
            drop(names.back());
            names.pop_back();
        }
    }

    // Whether `family` may be written at `now`; if so, it counts as written then.
    bool takeWriteTurn(const std::string& family, std::chrono::steady_clock::time_point now)
    {
        if (policy_.familyWriteInterval.count() <= 0)
            return true;
        const auto last = familyWritten_.find(family);
        if (last != familyWritten_.end() && now - last->second < policy_.familyWriteInterval)
            return false;
        familyWritten_[family] = now;
        return true;
    }

    const PictureCachePolicy policy_;
    PictureDiskCache* const disk_;
    const Cost cost_;
    mutable std::mutex mutex_;
    QCache<QString, Entry> memory_;
    // The names of each family, the last used first.
    std::map<std::string, std::deque<QString>> familyNames_;
    // Pictures kept in memory but not yet on disk, and when each family was last written.
    std::set<QString> unwritten_;
    std::map<std::string, std::chrono::steady_clock::time_point> familyWritten_;
};

} // namespace tirak
