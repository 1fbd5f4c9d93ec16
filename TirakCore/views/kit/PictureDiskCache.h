#pragma once

// Pictures already decoded, scaled and processed, kept as raw pixels in a
// folder of the user's cache so a later start draws them without decoding the
// artwork again. An entry is named by its key and stamped with its source
// file's size and modification time; one that is damaged, cut short, made
// from another version of its source or under another key reads as absent,
// and the caller's fresh picture replaces it. Entries are written whole under
// a temporary name and renamed, so processes sharing the folder never read
// half a file; past the byte budget the oldest entries are removed. Writing
// and pruning run on Qt's global pool, never on the caller's thread while the
// application lives; until an entry is written, this process reads it from
// what waits to be written.

#include "TirakCore/views/kit/PictureKey.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tirak {

class PictureDiskCache {
public:
    static constexpr std::uintmax_t defaultBudget = 64ull * 1024 * 1024;

    explicit PictureDiskCache(std::filesystem::path folder, std::uintmax_t budgetBytes = defaultBudget);
    // Waits for what is still being written.
    ~PictureDiskCache();
    PictureDiskCache(const PictureDiskCache&) = delete;
    PictureDiskCache& operator=(const PictureDiskCache&) = delete;

    // "pictures" in the user's cache folder ($XDG_CACHE_HOME/lomarin).
    static PictureDiskCache& shared();

    const std::filesystem::path& folder() const { return folder_; }

    // The picture stored under `key` (its build included) from this version of `source`.
    std::optional<QImage> load(const PictureKey& key, const std::filesystem::path& source) const;
    // Stores it in the background; a failure to write only leaves the entry absent.
    void store(const PictureKey& key, const std::filesystem::path& source, const QImage& image);
    // Returns once everything stored so far is written and the folder pruned.
    void settle();

    // The file an entry lives in (for tests).
    std::filesystem::path entryFile(const PictureKey& key) const;

private:
    struct Waiting {
        std::string key;
        std::uint64_t sourceSize = 0;
        std::int64_t sourceModified = 0;
        QImage image;
        std::uint64_t order = 0;
    };

    void writeWaiting();
    void write(const std::filesystem::path& file, const Waiting& entry);
    void prune();

    std::filesystem::path folder_;
    std::uintmax_t budget_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    // By entry file: what waits to be written.
    std::map<std::filesystem::path, Waiting> waiting_;
    std::uint64_t stored_ = 0;
    bool writing_ = false;
};

} // namespace tirak
