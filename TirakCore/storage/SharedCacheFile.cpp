/*
 * Reads and rewrites one file, and moves it aside when its bytes are not a document of its store.
 * Reads pass through readContents(); write() and setAsideDamaged() both go through underLock(),
 * which checks the file again under its file lock before anything is replaced. The stamps and the
 * copy to tell are guarded by mutex_, which is held only for short comparisons and assignments,
 * not during file access.
 */
#include "TirakCore/storage/SharedCacheFile.h"

#include <iostream>
#include <utility>

namespace tirak {

namespace {

FileError moveFailure(const std::filesystem::path& path, const std::error_code& error)
{
    const bool denied = error == std::errc::permission_denied || error == std::errc::operation_not_permitted
                        || error == std::errc::read_only_file_system;
    return {denied ? FileError::Kind::permissionDenied : FileError::Kind::io,
            "cannot move aside " + path.string() + ": " + error.message()};
}

} // namespace

SharedCacheFile::SharedCacheFile(std::filesystem::path file, FileCheck readable, Options options)
    : file_(std::move(file)), readable_(std::move(readable)), options_(std::move(options))
{
    if (options_.copies != Copies::own) copies_.emplace(file_);
}

FileContents SharedCacheFile::readContents()
{
    FileContents contents = readFileContents(path());
    if (options_.copies != Copies::atReads) return contents;
    {
        // A copy set aside elsewhere leaves the file gone or replaced: only then is the folder looked through.
        std::lock_guard lock(mutex_);
        // looked_ makes the first read look through the folder even when its stamp equals the
        // initial lastRead_.
        if (looked_ && lastRead_ == contents.stamp) return contents;
        looked_ = true;
        lastRead_ = contents.stamp;
    }
    lookForCopies();
    return contents;
}

void SharedCacheFile::readWhole(const std::optional<FileStamp>& stamp)
{
    std::lock_guard lock(mutex_);
    // While the file keeps this stamp, write() replaces it without reading it first, so the stamp
    // must belong to content already found readable.
    known_ = stamp;
}

void SharedCacheFile::lookForCopies()
{
    if (!copies_) return;
    const auto untold = copies_->untold();
    if (untold.empty()) return;
    std::lock_guard lock(mutex_);
    // One this holder set aside keeps its reason.
    if (!toTell_ || toTell_->keptAs != untold.back().keptAs) toTell_ = untold.back();
}

void SharedCacheFile::keep(SetAsideFile copy)
{
    SetAsideFiles::report(copy);
    std::lock_guard lock(mutex_);
    toTell_ = std::move(copy);
}

std::optional<SetAsideFile> SharedCacheFile::copyToTell() const
{
    std::lock_guard lock(mutex_);
    return toTell_;
}

void SharedCacheFile::setAsideDamaged()
{
    const auto stamp = fileStamp(path());
    if (!stamp) return;
    {
        std::lock_guard lock(mutex_);
        if (stamp == unmovable_) return;
    }
    // The decision writes nothing, so this only checks and moves. Passing false forces a fresh
    // read under the lock: a file replaced by a readable one in the meantime stays in place.
    const auto failure = underLock(readable_, false, [](bool) { return std::optional<std::string>(); });
    if (!failure) return;
    // A file that could not be moved (a read-only folder) is not tried again
    // while it stays as it is, so that later reads do not each take the lock.
    std::cerr << "tirak: " << path().string() << " could not be read nor set aside: " << failure->message << '\n';
    std::lock_guard lock(mutex_);
    // The stamp was taken before the attempt, so a file changed since then no longer matches and
    // is tried again.
    unmovable_ = stamp;
}

std::optional<FileError> SharedCacheFile::write(const std::function<std::optional<std::string>()>& bytes)
{
    return underLock(readable_, true, [&](bool) { return bytes(); });
}

std::optional<FileError> SharedCacheFile::underLock(const FileCheck& readable, bool unlessKnown, const Decision& decide)
{
    const FileLock lock(path());
    if (!lock) return lock.error();
    // Stays false for a missing or damaged file and for one skipped as known; write() and
    // setAsideDamaged() ignore it.
    bool documentOnFile = false;
    const auto stamp = fileStamp(path());
    bool known = false;
    if (unlessKnown && stamp) {
        std::lock_guard guard(mutex_);
        known = stamp == known_;
    }
    if (!known) {
        FileContents current = readFileContents(path());
        if (current.bytes) {
            documentOnFile = readable(*current.bytes);
            if (!documentOnFile)
                current.error = FileError{FileError::Kind::damaged, "not a document of its store: " + path().string()};
        }
        if (current.error) {
            // A failed read does not prove the content bad, so the file stays and nothing is
            // written, unless the options count read errors as damage. Other kinds, such as
            // damaged, go on to the move.
            if (current.error->kind == FileError::Kind::io && !options_.readErrorIsDamage) return current.error;
            const Date now = (options_.clock ? options_.clock : Clock::system())->now();
            std::error_code error;
            const auto keptAs = SetAsideFiles::moveAside(path(), now, error);
            // Returning before decide() keeps a damaged file that could not be moved from being
            // overwritten.
            if (!keptAs) return moveFailure(path(), error);
            keep({path(), *keptAs, current.error->message});
        }
    }
    const std::optional<std::string> next = decide(documentOnFile);
    if (!next) return std::nullopt;
    if (auto failure = atomicWrite(path(), *next)) return failure;
    // Taken while the file lock is still held, so the stamp belongs to the bytes just written.
    readWhole(fileStamp(path()));
    return std::nullopt;
}

} // namespace tirak
