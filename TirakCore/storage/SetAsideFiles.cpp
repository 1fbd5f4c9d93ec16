#include "TirakCore/storage/SetAsideFiles.h"

#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <mutex>
#include <set>
#include <tuple>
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

constexpr const char* toldRecordName = "set-aside-told.json";
// A few names; anything larger is no record of ours.
constexpr std::size_t toldRecordCap = 256 * 1024;

// A name that stays inside the folder.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::set<std::string> toldNames(const std::optional<std::string>& bytes)
{
    std::set<std::string> names;
    if (!bytes) return names;
    const auto json = parseJson(*bytes);
    if (!json || !json->is_array()) return names;
    for (const Json& item : *json)
        if (auto name = stringValue(item); name && plainName(*name)) names.insert(std::move(*name));
    return names;
}

// Copies are named "<name>.unreadable-<UTC time>", then "-2", "-3" … within one
// second: by the time, then by that number ("-10" after "-9").
std::tuple<std::string, long, std::string> copyOrder(const std::string& suffix)
{
    constexpr std::size_t stampLength = 16; // 20261214T090000Z
    long number = 1;
    if (suffix.size() > stampLength + 1 && suffix[stampLength] == '-') {
        const char* first = suffix.data() + stampLength + 1;
        const char* last = suffix.data() + suffix.size();
        long parsed = 0;
        if (const auto [end, error] = std::from_chars(first, last, parsed); error == std::errc() && end == last)
            number = parsed;
    }
    return {suffix.substr(0, stampLength), number, suffix};
}

// The names of the copies of `file` beside it, oldest first.
std::vector<std::string> copyNames(const fs::path& file)
{
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::vector<std::pair<std::tuple<std::string, long, std::string>, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name.starts_with(prefix)) found.emplace_back(copyOrder(name.substr(prefix.size())), std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [order, name] : found) names.push_back(std::move(name));
    return names;
}

// Adds names to the record under its lock; `added` gets those not there before.
// Names of copies since removed are dropped, so the record stays as small as the
// folder's copies. False when the record could not be read or locked.
bool addTold(const fs::path& record, const std::vector<std::string>& names, std::vector<std::string>& added)
{
    bool decided = false;
    // A record that cannot be read is replaced: at worst a copy is told again.
    const auto failure = coordinatedUpdate(record, [&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
        decided = true;
        std::set<std::string> told = toldNames(bytes);
        for (const std::string& name : names)
            if (told.insert(name).second) added.push_back(name);
        if (added.empty()) return std::nullopt;
        Json list = Json::array();
        for (const std::string& name : told) {
            std::error_code ignored;
            if (fs::symlink_status(record.parent_path() / name, ignored).type() != fs::file_type::not_found)
                list.push_back(name);
        }
        // Not synced: a record lost in a crash only has a copy told once more.
        return dumpJson(list);
    }, toldRecordCap, UnreadableFile::replace, Durability::transient);
    if (failure) std::cerr << "tirak: the record of copies told was not updated: " << failure->message << '\n';
    return decided;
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

SetAsideCopies::SetAsideCopies(fs::path file) : file_(std::move(file)) {}

fs::path SetAsideCopies::recordFor(const fs::path& file) { return file.parent_path() / toldRecordName; }

std::vector<SetAsideFile> SetAsideCopies::takeUntold()
{
    const std::vector<std::string> names = copyNames(file_);
    if (names.empty()) return {};
    const fs::path record = recordFor(file_);
    // Most looks find every copy told: those take no lock and write nothing.
    const std::set<std::string> told = toldNames(readFile(record, toldRecordCap));
    std::vector<std::string> untold;
    for (const std::string& name : names)
        if (!told.contains(name)) untold.push_back(name);
    if (untold.empty()) return {};
    std::vector<std::string> added;
    // Under the record's lock another window may have told some meanwhile;
    // without the record they are told all the same, rather than never.
    if (!addTold(record, untold, added)) added = untold;
    std::vector<SetAsideFile> copies;
    for (const std::string& name : names)
        if (std::find(added.begin(), added.end(), name) != added.end())
            copies.push_back({file_, file_.parent_path() / name, "set aside before this program read it"});
    return copies;
}

void SetAsideCopies::told(const fs::path& keptAs)
{
    std::vector<std::string> added;
    addTold(recordFor(file_), {keptAs.filename().string()}, added);
}

} // namespace tirak
