#include "TirakCore/storage/SharedCacheFile.h"

#include <utility>

namespace tirak {

SharedCacheFile::SharedCacheFile(std::filesystem::path file, FileCheck readable, bool tellsCopies)
    : damage_(file, std::move(readable))
{
    if (tellsCopies) copies_.emplace(std::move(file));
}

FileContents SharedCacheFile::readContents()
{
    FileContents contents = readFileContents(path());
    if (!copies_) return contents;
    {
        // A copy set aside elsewhere leaves the file gone or replaced: only then is the folder looked through.
        std::lock_guard lock(mutex_);
        if (looked_ && lastStamp_ == contents.stamp) return contents;
        looked_ = true;
        lastStamp_ = contents.stamp;
    }
    for (SetAsideFile& copy : copies_->takeUntold()) tell(std::move(copy), false);
    return contents;
}

void SharedCacheFile::setAsideDamaged()
{
    if (auto kept = damage_.setAside()) tell(std::move(*kept), true);
}

UnreadableKept SharedCacheFile::keeper()
{
    return [this](const std::filesystem::path& keptAs, const FileError& reason) {
        SetAsideFile file{path(), keptAs, reason.message};
        SetAsideFiles::report(file);
        tell(std::move(file), true);
    };
}

void SharedCacheFile::tell(SetAsideFile file, bool fromThisHolder)
{
    if (copies_) {
        if (fromThisHolder) copies_->told(file.keptAs);
        else SetAsideFiles::report(file);
    }
    std::lock_guard lock(mutex_);
    told_ = std::move(file);
}

std::optional<SetAsideFile> SharedCacheFile::told() const
{
    std::lock_guard lock(mutex_);
    return told_;
}

} // namespace tirak
