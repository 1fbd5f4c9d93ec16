#pragma once

// A store's file that both programs read and write: the price caches, the
// portfolio history, and the user's own holdings. A read decodes it, and a
// file met damaged is set aside beside it under the file's lock, never
// written over. The holder keeps the newest copy it has to tell: one it set aside itself, and
// for the window's holders (Copies::atReads, Copies::whenAsked) also every
// copy that the other program or an earlier start set aside and that no
// notice has told yet (SetAsideCopies). The widget host's holders
// (Copies::own) keep only their own, which stay untold for the window.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tirak {

// Whether the bytes of a file read whole are a document of its store. Bytes
// it refuses are damage (FileError::Kind::damaged), set aside like a file
// that cannot be read.
using FileCheck = std::function<bool(const std::string& bytes)>;

class SharedDataFile {
public:
    enum class Copies {
        own,       // only what this holder sets aside itself
        atReads,   // also the untold copies, looked for at the first read and whenever the file changed since
        whenAsked, // also the untold copies, looked for only by lookForCopies() (reads on the GUI thread)
    };

    struct Options {
        Copies copies = Copies::own;
        std::shared_ptr<Clock> clock; // dates the copies' names; none: the system clock
        // Whether a file the system fails to read (an I/O error) is damage. When
        // not, it stays in place and the error is handed back, since it may pass.
        bool readErrorIsDamage = true;
    };

    // `readable`: whether the bytes are a document of the store.
    SharedDataFile(std::filesystem::path file, FileCheck readable, Options options);
    SharedDataFile(const SharedDataFile&) = delete;
    SharedDataFile& operator=(const SharedDataFile&) = delete;

    const std::filesystem::path& path() const { return file_; }

    // The decoded document; none when the file is missing, or when it cannot be
    // read or decoded (it is then set aside). `decode` gives an optional.
    template <class Decode>
    auto read(const Decode& decode) -> decltype(decode(std::string()))
    {
        const FileContents contents = readContents();
        if (!contents.bytes && !contents.error) return std::nullopt; // none yet
        if (contents.bytes)
            if (auto document = decode(*contents.bytes)) {
                readWhole(contents.stamp);
                return document;
            }
        setAsideDamaged();
        // The other program may have replaced it meanwhile: that version stands.
        const FileContents again = readFileContents(path());
        if (again.bytes)
            if (auto document = decode(*again.bytes)) {
                readWhole(again.stamp);
                return document;
            }
        return std::nullopt;
    }

    // Re-reads the file under its lock and writes what `decide` makes of its
    // document (none when missing; a damaged file is first set aside);
    // `decide` returning nothing leaves the file as it is.
    template <class Decode, class Decide>
    std::optional<FileError> update(const Decode& decode, const Decide& decide)
    {
        decltype(decode(std::string())) onFile;
        const FileCheck decodes = [&](const std::string& bytes) {
            onFile = decode(bytes);
            return onFile.has_value();
        };
        return lockedUpdate(decodes, false, [&](bool documentOnFile) {
            if (!documentOnFile) onFile.reset();
            return decide(std::move(onFile));
        });
    }

    // Writes what `bytes` gives (nothing leaves the file) under the file's
    // lock, for a holder whose memory is the newest. The file is read only
    // when it changed since this holder last read or wrote it, and then set
    // aside when damaged, never written over.
    std::optional<FileError> write(const std::function<std::optional<std::string>()>& bytes);

    // The file as it is now; with Copies::atReads also looks for copies when it changed.
    FileContents readContents();
    // A file this holder found damaged outside the lock: set aside, when it still is.
    void setAsideDamaged();
    // Looks through the folder for copies no notice told: not for the GUI thread.
    void lookForCopies();
    // The newest copy this holder has to tell, kept for the rest of the run;
    // none while there is none.
    std::optional<SetAsideFile> copyToTell() const;

private:
    using Decision = std::function<std::optional<std::string>(bool documentOnFile)>;

    // Under the file's lock (coordinatedUpdate): reads it (unless
    // `unlessKnown` and it is the version this holder last read or wrote),
    // sets it aside when damaged, then writes what `decide` gives.
    std::optional<FileError> lockedUpdate(const FileCheck& readable, bool unlessKnown, const Decision& decide);
    void readWhole(const std::optional<FileStamp>& stamp);
    void keep(SetAsideFile copy);

    const std::filesystem::path file_;
    const FileCheck readable_;
    const Options options_;
    std::optional<SetAsideCopies> copies_; // the window's holders

    mutable std::mutex mutex_;
    bool looked_ = false;                   // the copies were looked for once
    std::optional<FileStamp> lastRead_;     // of the last read, none while missing
    std::optional<FileStamp> known_;        // of the version last read whole or written here
    std::optional<FileStamp> unmovable_;    // a damaged version that could not be moved
    std::optional<SetAsideFile> toTell_;
};

} // namespace tirak
