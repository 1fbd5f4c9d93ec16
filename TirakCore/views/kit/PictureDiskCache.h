#pragma once

// Pictures already decoded, scaled and processed, kept as raw pixels in a
// folder of the user's cache so a later start draws them without decoding the
// artwork again. An entry is named by its key and stamped with its source
// file's size and modification time; one that is damaged, cut short, made
// from another version of its source or under another key reads as absent,
// and the caller's fresh picture replaces it. Entries are written whole under
// a temporary name and renamed, so processes sharing the folder never read
// half a file; past the byte budget the oldest entries are removed.

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tirak {

class PictureDiskCache {
public:
    static constexpr std::uintmax_t defaultBudget = 64ull * 1024 * 1024;

    explicit PictureDiskCache(std::filesystem::path folder, std::uintmax_t budgetBytes = defaultBudget);

    // "pictures" in the user's cache folder ($XDG_CACHE_HOME/lomarin).
    static PictureDiskCache& shared();

    const std::filesystem::path& folder() const { return folder_; }

    // The picture stored under `key` from this version of `source`.
    std::optional<QImage> load(const std::string& key, const std::filesystem::path& source) const;
    // Stores it; a failure to write only leaves the entry absent.
    void store(const std::string& key, const std::filesystem::path& source, const QImage& image);

    // The file an entry lives in (for tests).
    std::filesystem::path entryFile(const std::string& key) const;

private:
    void prune();

    std::filesystem::path folder_;
    std::uintmax_t budget_;
    std::mutex writing_;
};

} // namespace tirak
