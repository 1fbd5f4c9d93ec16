#pragma once

// A cache file that both programs read and write (the price caches, the
// portfolio history): a read decodes it, and a file met damaged is set aside
// beside it, never written over. What was set aside is told: with
// `tellsCopies` (the window's holders) also every copy that the other program
// or an earlier start set aside and the window never told (SetAsideCopies),
// looked for at the first read and whenever the file changed since the last
// one; without it (the widget host) only what this holder set aside itself,
// which then stays untold for the window.

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tirak {

class SharedCacheFile {
public:
    // `readable`: whether the bytes are a document of the cache.
    SharedCacheFile(std::filesystem::path file, FileCheck readable, bool tellsCopies);
    SharedCacheFile(const SharedCacheFile&) = delete;
    SharedCacheFile& operator=(const SharedCacheFile&) = delete;

    const std::filesystem::path& path() const { return damage_.file(); }

    // The decoded document; none when the file is missing, or when it cannot be
    // read or decoded (it is then set aside). `decode` gives an optional.
    template <class Decode>
    auto read(const Decode& decode) -> decltype(decode(std::string()))
    {
        const FileContents contents = readContents();
        if (!contents.bytes && !contents.error) return std::nullopt; // none yet
        if (contents.bytes)
            if (auto document = decode(*contents.bytes)) return document;
        setAsideDamaged();
        return std::nullopt;
    }

    // Re-reads the file under its lock and writes what `decide` makes of its
    // document (none when missing; a damaged file is first set aside and
    // told); `decide` returning nothing leaves the file as it is.
    template <class Decode, class Decide>
    std::optional<FileError> update(const Decode& decode, const Decide& decide)
    {
        decltype(decode(std::string())) onFile;
        const auto decodes = [&](const std::string& bytes) {
            onFile = decode(bytes);
            return onFile.has_value();
        };
        return coordinatedUpdate(path(), [&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
            if (!bytes) onFile.reset();
            return decide(std::move(onFile));
        }, defaultFileReadCap, UnreadableFile::setAside, Durability::durable, keeper(), decodes);
    }

    // The file as it is now, and the copies not yet told when it changed.
    FileContents readContents();
    // A file this holder found damaged outside the lock: set aside, when it still is, and told.
    void setAsideDamaged();
    // The last copy told; none while none was.
    std::optional<SetAsideFile> told() const;

private:
    // Tells the copy an update set aside.
    UnreadableKept keeper();
    void tell(SetAsideFile file, bool fromThisHolder);

    DamagedFileKeeper damage_;
    std::optional<SetAsideCopies> copies_; // with `tellsCopies`

    mutable std::mutex mutex_;
    bool looked_ = false;                  // the copies were looked for once
    std::optional<FileStamp> lastStamp_;   // of the last read, none while missing
    std::optional<SetAsideFile> told_;
};

} // namespace tirak
