/*
 * Keeps one store's file readable: reads report its content and look for copies set aside, while
 * updates check what is on disk before replacing it. A reader that cannot use the content calls
 * setAsideDamaged(), which shares lockedUpdate() with write(). There coordinatedUpdate() runs the
 * check, the move and the decision in one callback. The remembered stamps and the copy to tell are
 * shared between calls under mutex_.
 */
#include "TirakCore/storage/SharedDataFile.h"

#include <iostream>
#include <utility>

namespace tirak {

SharedDataFile::SharedDataFile(std::filesystem::path file, FileCheck readable, Options options)
    : file_(std::move(file)), readable_(std::move(readable)), options_(std::move(options))
{
    if (options_.copies != Copies::own) copies_.emplace(file_);
}

FileContents SharedDataFile::readContents()
{
    FileContents contents = readFileContents(path());
    if (options_.copies != Copies::atReads) return contents;
    {
        // A copy set aside elsewhere leaves the file gone or replaced: only then is the folder looked through.
        std::lock_guard lock(mutex_);
        if (looked_ && lastRead_ == contents.stamp) return contents;
        looked_ = true;
        lastRead_ = contents.stamp;
    }
    // lookForCopies() locks mutex_ itself, so the block above must have released it.
    lookForCopies();
    return contents;
}

void SharedDataFile::readWhole(const std::optional<FileStamp>& stamp)
{
    std::lock_guard lock(mutex_);
    known_ = stamp;
}

void SharedDataFile::lookForCopies()
{
    if (!copies_) return;
    // Lists the folder before taking mutex_, so that copyToTell() does not wait for the disk. The
    // list is oldest first: with two untold copies, back() is the later one.
    const auto untold = copies_->untold();
    if (untold.empty()) return;
    std::lock_guard lock(mutex_);
    // One this holder set aside keeps its reason.
    if (!toTell_ || toTell_->keptAs != untold.back().keptAs) toTell_ = untold.back();
}

void SharedDataFile::keep(SetAsideFile copy)
{
    SetAsideFiles::report(copy);
    std::lock_guard lock(mutex_);
    toTell_ = std::move(copy);
}

std::optional<SetAsideFile> SharedDataFile::copyToTell() const
{
    std::lock_guard lock(mutex_);
    return toTell_;
}

void SharedDataFile::setAsideDamaged()
{
    const auto stamp = fileStamp(path());
    // With no file there is nothing to move, and no lock is taken.
    if (!stamp) return;
    {
        std::lock_guard lock(mutex_);
        if (stamp == unmovable_) return;
    }
    const auto failure = lockedUpdate(readable_, false, [](bool) { return std::optional<std::string>(); });
    if (!failure) return;
    // A file that could not be moved (a read-only folder) is not tried again
    // while it stays as it is, so that later reads do not each take the lock.
    std::cerr << "tirak: " << path().string() << " could not be read nor set aside: " << failure->message << '\n';
    std::lock_guard lock(mutex_);
    unmovable_ = stamp;
}

std::optional<FileError> SharedDataFile::write(const std::function<std::optional<std::string>()>& bytes)
{
    // bytes() runs only inside the update, after any damaged file was moved aside; when it returns
    // nothing, no new content is written.
    return lockedUpdate(readable_, true, [&](bool) { return bytes(); });
}

std::optional<FileError> SharedDataFile::lockedUpdate(const FileCheck& readable, bool unlessKnown,
                                                      const Decision& decide)
{
    UpdateOptions options{.unreadable = UnreadableFile::replace};
    if (unlessKnown) {
        std::lock_guard guard(mutex_);
        // Copied in a scope of its own, because keep() and readWhole() lock mutex_ again during
        // the update.
        options.known = known_;
    }
    options.written = [this](const std::optional<FileStamp>& stamp) { readWhole(stamp); };
    // The callback can return only new bytes or nothing, so its reason for refusing leaves through
    // this variable.
    std::optional<FileError> stays; // why a damaged file stays where it is
    const auto failure = coordinatedUpdate(path(), [&](const FileContents& current) -> std::optional<std::string> {
        const bool documentOnFile = current.bytes && readable(*current.bytes);
        std::optional<FileError> damage = current.error;
        if (current.bytes && !documentOnFile)
            damage = FileError{FileError::Kind::damaged, "not a document of its store: " + path().string()};
        if (damage) {
            // An io error may pass, so by default the file is left alone and the error returned;
            // damaged content is moved whatever this option says.
            if (damage->kind == FileError::Kind::io && !options_.readErrorIsDamage) {
                stays = damage;
                return std::nullopt;
            }
            const Date now = (options_.clock ? options_.clock : Clock::system())->now();
            std::error_code error;
            const auto keptAs = SetAsideFiles::moveAside(path(), now, error);
            if (!keptAs) {
                stays = errorFromErrno(error.value(), "cannot move aside", path());
                // Returning nothing here skips decide(), so the damaged file is not replaced while
                // no copy of it was kept.
                return std::nullopt;
            }
            keep({path(), *keptAs, damage->message});
        }
        return decide(documentOnFile);
    }, options);
    // An error of the update itself comes first, then the callback's refusal. Both are empty on
    // success, also when decide() chose to write nothing.
    return failure ? failure : stays;
}

} // namespace tirak
