#include "TirakCore/storage/SetAsideFiles.h"

#include "TirakCore/platform/SharedFile.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace tirak {

namespace fs = std::filesystem;

namespace {

std::mutex& recordsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<SetAsideFile>& records()
{
    static std::vector<SetAsideFile> files;
    return files;
}

} // namespace

std::string SetAsideFile::message(bool persian) const
{
    const std::string name = original.filename().string();
    const std::string kept = keptAs.filename().string();
    if (persian)
        return "\u0641\u0627\u06cc\u0644 \u00ab" + name
               + "\u00bb \u062e\u0648\u0627\u0646\u062f\u0647 \u0646\u0634\u062f\u061b \u0628\u0627 \u0646\u0627\u0645 \u00ab"
               + kept
               + "\u00bb \u06a9\u0646\u0627\u0631 \u06af\u0630\u0627\u0634\u062a\u0647 \u0634\u062f \u0648 "
                 "\u0627\u0632 \u0646\u0648 \u0634\u0631\u0648\u0639 \u0634\u062f.";
    return "The file \"" + name + "\" could not be read; it was kept as \"" + kept + "\" and a new one was started.";
}

std::optional<fs::path> SetAsideFiles::moveAside(const fs::path& path, Date now, std::error_code& error)
{
    return moveAsideUnreadable(path, now, error);
}

void SetAsideFiles::report(SetAsideFile file)
{
    std::cerr << "tirak: " << file.original.string() << " could not be read (" << file.reason << "); kept as "
              << file.keptAs.string() << '\n';
    std::lock_guard lock(recordsMutex());
    records().push_back(std::move(file));
}

std::vector<SetAsideFile> SetAsideFiles::take()
{
    std::lock_guard lock(recordsMutex());
    return std::exchange(records(), {});
}

std::vector<SetAsideFile> SetAsideFiles::take(const fs::path& original)
{
    std::lock_guard lock(recordsMutex());
    std::vector<SetAsideFile> taken;
    std::vector<SetAsideFile> kept;
    for (auto& file : records()) (file.original == original ? taken : kept).push_back(std::move(file));
    records() = std::move(kept);
    return taken;
}

DamagedFileKeeper::DamagedFileKeeper(fs::path file, FileCheck readable)
    : file_(std::move(file)), readable_(std::move(readable))
{
}

std::optional<SetAsideFile> DamagedFileKeeper::setAside()
{
    const auto stamp = fileStamp(file_);
    if (!stamp) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (stamp == unmovable_) return std::nullopt;
    }
    std::optional<SetAsideFile> kept;
    const auto failure = setAsideIfDamaged(file_, readable_, [&](const fs::path& keptAs, const FileError& reason) {
        kept = SetAsideFile{file_, keptAs, reason.message};
        SetAsideFiles::report(*kept);
    });
    if (failure) {
        std::cerr << "tirak: " << file_.string() << " could not be read nor set aside: " << failure->message << '\n';
        std::lock_guard lock(mutex_);
        unmovable_ = stamp;
    }
    return kept;
}

} // namespace tirak
