#include "TirakCore/storage/SetAsideFiles.h"

#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>

namespace tirak {

namespace fs = std::filesystem;

namespace {

constexpr const char* toldRecordName = "set-aside-told.json";
// The names of the copies in one folder; anything larger is no record of ours.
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

bool stillThere(const fs::path& folder, const std::string& name)
{
    std::error_code ignored;
    return fs::symlink_status(folder / name, ignored).type() != fs::file_type::not_found;
}

} // namespace

std::optional<fs::path> SetAsideFiles::moveAside(const fs::path& path, Date now, std::error_code& error)
{
    return moveAsideUnreadable(path, now, error);
}

void SetAsideFiles::report(const SetAsideFile& file)
{
    std::cerr << "tirak: " << file.original.string() << " could not be read (" << file.reason << "); kept as "
              << file.keptAs.string() << '\n';
}

SetAsideCopies::SetAsideCopies(fs::path file) : file_(std::move(file)) {}

fs::path SetAsideCopies::recordFor(const fs::path& file) { return file.parent_path() / toldRecordName; }

std::vector<SetAsideFile> SetAsideCopies::untold() const
{
    const std::vector<std::string> names = copyNames(file_);
    if (names.empty()) return {};
    const std::set<std::string> told = toldNames(readFile(recordFor(file_), toldRecordCap));
    std::vector<SetAsideFile> copies;
    for (const std::string& name : names)
        if (!told.contains(name))
            copies.push_back({file_, file_.parent_path() / name, "set aside before this program read it"});
    return copies;
}

void SetAsideCopies::markTold(const fs::path& keptAs) const
{
    const std::vector<std::string> names = copyNames(file_);
    const auto shown = std::find(names.begin(), names.end(), keptAs.filename().string());
    if (shown == names.end()) return; // gone: nothing left to tell of
    const std::vector<std::string> covered(names.begin(), std::next(shown));
    const fs::path record = recordFor(file_);
    // Most notices are told already: those take no lock and write nothing.
    {
        const std::set<std::string> told = toldNames(readFile(record, toldRecordCap));
        if (std::all_of(covered.begin(), covered.end(), [&](const std::string& name) { return told.contains(name); }))
            return;
    }
    // A record that cannot be read (damaged, past its cap) is replaced: at
    // worst a copy is said at one more start.
    const auto failure = coordinatedUpdate(record, [&](const FileContents& current) -> std::optional<std::string> {
        const std::set<std::string> before = toldNames(current.bytes);
        std::set<std::string> told;
        for (const std::string& name : before)
            if (stillThere(record.parent_path(), name)) told.insert(name);
        told.insert(covered.begin(), covered.end());
        if (told == before && current.bytes) return std::nullopt;
        Json list = Json::array();
        for (const std::string& name : told) list.push_back(name);
        // Not synced: a record lost in a crash only has a copy said once more.
        return dumpJson(list);
    }, {.maxBytes = toldRecordCap, .unreadable = UnreadableFile::replace, .durability = Durability::transient});
    if (failure) std::cerr << "tirak: the record of copies told was not updated: " << failure->message << '\n';
}

} // namespace tirak
