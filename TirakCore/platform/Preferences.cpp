#include "TirakCore/platform/Preferences.h"

#include "TirakCore/platform/UserFolders.h"

#include <QByteArray>

#include "TirakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <iostream>
#include <sys/stat.h>
#include <variant>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tirak {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Preferences are small; anything larger is not ours and reads as empty.
constexpr std::size_t preferencesReadCap = 8 * 1024 * 1024;
constexpr int maxDictionaryDepth = 32;

// File systems stamp times from a coarse clock (a few milliseconds). A file
// stamped this recently may be rewritten within the same tick with the same
// size, so its contents are compared too until it has aged.
constexpr std::int64_t recentNanoseconds = 2'000'000'000;

bool isRecent(const std::optional<FileStamp>& stamp)
{
    if (!stamp) return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return nowNanoseconds - stamp->modifiedNanoseconds < recentNanoseconds;
}

json encode(const PreferenceValue& value)
{
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return {{"bool", v}};
            else if constexpr (std::is_same_v<T, std::int64_t>) return {{"integer", v}};
            else if constexpr (std::is_same_v<T, double>) {
                // JSON has no infinities or NaN.
                if (std::isnan(v)) return {{"double", "nan"}};
                if (std::isinf(v)) return {{"double", v > 0 ? "inf" : "-inf"}};
                return {{"double", v}};
            } else if constexpr (std::is_same_v<T, std::string>) return {{"string", v}};
            else if constexpr (std::is_same_v<T, PreferenceValue::StringList>) return {{"strings", v}};
            else if constexpr (std::is_same_v<T, PreferenceValue::Bytes>) {
                const QByteArray raw(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
                return {{"bytes", raw.toBase64().toStdString()}};
            } else {
                json members = json::object();
                for (const auto& [key, member] : v) members[key] = encode(member);
                return {{"dictionary", std::move(members)}};
            }
        },
        value.data);
}

std::optional<PreferenceValue> decode(const json& entry, int depth)
{
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    const auto member = entry.begin();
    const std::string& tag = member.key();
    const json& payload = member.value();
    if (tag == "bool" && payload.is_boolean()) return PreferenceValue(payload.get<bool>());
    if (tag == "integer" && payload.is_number_integer()) {
        if (payload.is_number_unsigned()
            && payload.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return PreferenceValue(payload.get<std::int64_t>());
    }
    if (tag == "double") {
        if (payload.is_number()) return PreferenceValue(payload.get<double>());
        if (payload == "nan") return PreferenceValue(std::numeric_limits<double>::quiet_NaN());
        if (payload == "inf") return PreferenceValue(std::numeric_limits<double>::infinity());
        if (payload == "-inf") return PreferenceValue(-std::numeric_limits<double>::infinity());
        return std::nullopt;
    }
    if (tag == "string" && payload.is_string()) return PreferenceValue(payload.get<std::string>());
    if (tag == "strings" && payload.is_array()) {
        PreferenceValue::StringList list;
        for (const auto& item : payload) {
            if (!item.is_string()) return std::nullopt;
            list.push_back(item.get<std::string>());
        }
        return PreferenceValue(std::move(list));
    }
    if (tag == "bytes" && payload.is_string()) {
        const auto text = payload.get<std::string>();
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return PreferenceValue(PreferenceValue::Bytes(decoded.decoded.begin(), decoded.decoded.end()));
    }
    if (tag == "dictionary" && payload.is_object() && depth < maxDictionaryDepth) {
        PreferenceValue::Dictionary members;
        for (const auto& [key, member] : payload.items()) {
            auto value = decode(member, depth + 1);
            if (!value) return std::nullopt;
            members.emplace(key, std::move(*value));
        }
        return PreferenceValue(std::move(members));
    }
    return std::nullopt;
}

// The JSON object of a file, or an empty one when the bytes are not one.
json parseDocument(const std::optional<std::string>& raw)
{
    // A document nested deeper than any we write is not ours, and copying or comparing it would
    // recurse once per level.
    if (!raw || !jsonNestingWithin(*raw)) return json::object();
    json document = json::parse(*raw, nullptr, false);
    if (!document.is_object()) return json::object();
    return document;
}

// Blank bytes hold no preferences: nothing of them needs keeping.
bool isBlank(const std::string& bytes)
{
    return bytes.find_first_not_of(" \t\r\n") == std::string::npos;
}

// What a write starts from, read under the file's exclusive lock.
struct WriteBase {
    json document = json::object();
    std::optional<std::string> bytes; // the file's bytes, while it stays where it is
    std::optional<FileStamp> stamp;
    std::optional<fs::path> keptAs; // where the file was moved aside

    // Puts a file moved aside back after a failed write, which then changes nothing.
    void restore(const fs::path& file) const
    {
        if (keptAs) ::rename(keptAs->c_str(), file.c_str());
    }
};

// A file that is no preferences file this build can read is moved aside as
// "<name>.unreadable-<time>" before the write replaces it, so that no write
// drops it: one too large, not a regular file, not readable by us, or holding
// something else than a preferences document. A symbolic link is moved aside
// itself, its target left as it is; what could be read through it is written on.
std::variant<WriteBase, FileError> writeBase(const fs::path& file)
{
    FileContents current = readFileContents(file, preferencesReadCap);
    WriteBase base;
    std::string reason;
    if (current.error) {
        // A failure that may pass (out of descriptors, an I/O error) leaves the file for a later write.
        const auto kind = current.error->kind;
        if (kind == FileError::Kind::io || kind == FileError::Kind::notFound) return *current.error;
        reason = current.error->message;
    } else if (current.bytes) {
        const bool document = jsonNestingWithin(*current.bytes)
            && json::parse(*current.bytes, nullptr, false).is_object();
        if (document) base.document = parseDocument(current.bytes);
        else if (!isBlank(*current.bytes)) reason = "not a preferences document";
    }
    struct stat info {};
    if (reason.empty() && ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) reason = "a symbolic link";
    if (reason.empty()) {
        base.bytes = std::move(current.bytes);
        base.stamp = current.stamp;
        return base;
    }
    std::error_code error;
    const auto kept = moveAsideUnreadable(
        file, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()), error);
    if (!kept)
        return FileError{FileError::Kind::io, "cannot move aside " + file.string() + ": " + error.message()};
    std::cerr << "tirak: " << file.string() << " could not be read (" << reason << "); kept as " << kept->string()
              << '\n';
    base.keptAs = kept;
    return base;
}

// What is on disk once an edited document is written: the new bytes, or the
// file's own when the edit changed nothing (a file moved aside is always written).
struct Written {
    std::string raw;
    std::optional<FileStamp> stamp;
};

std::variant<Written, FileError> writeEdited(const fs::path& file, const WriteBase& current, bool unchanged)
{
    if (unchanged && !current.keptAs) return Written{current.bytes.value_or(std::string()), current.stamp};
    std::string raw = current.document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (auto error = atomicWrite(file, raw)) {
        current.restore(file);
        return *error;
    }
    return Written{std::move(raw), fileStamp(file)};
}

std::optional<FileError> createFolderOf(const fs::path& file)
{
    std::error_code failure;
    fs::create_directories(file.parent_path(), failure);
    if (failure)
        return FileError{FileError::Kind::io, "cannot create " + file.parent_path().string() + ": " + failure.message()};
    return std::nullopt;
}

PreferenceValue::Dictionary decodeDocument(const json& document)
{
    PreferenceValue::Dictionary values;
    for (const auto& [key, entry] : document.items())
        if (auto value = decode(entry, 0)) values.emplace(key, std::move(*value));
    return values;
}

std::vector<std::string> changedKeys(const PreferenceValue::Dictionary& before, const PreferenceValue::Dictionary& after)
{
    std::vector<std::string> keys;
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        if (a == after.end() || (b != before.end() && b->first < a->first)) {
            keys.push_back((b++)->first);
        } else if (b == before.end() || a->first < b->first) {
            keys.push_back((a++)->first);
        } else {
            if (!(b->second == a->second)) keys.push_back(a->first);
            ++a;
            ++b;
        }
    }
    return keys;
}

bool isFolderName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

struct Registry {
    std::mutex mutex;
    std::string programName = "lomarin";
    std::map<fs::path, std::shared_ptr<Preferences>> suites;
};

// Never destroyed: suites and their watch threads live until the process ends.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

std::shared_ptr<Preferences> sharedSuite(const fs::path& file)
{
    const fs::path key = file.lexically_normal();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.suites[key];
    if (!slot) slot = std::make_shared<Preferences>(key);
    return slot;
}

} // namespace

struct Preferences::Subscription {
    ChangeCallback callback;
    // Held while the callback runs; recursive so that a callback may unsubscribe itself.
    std::recursive_mutex calling;
    bool active = true;
};

void Preferences::setProgramName(std::string name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.programName = std::move(name);
}

std::string Preferences::programName()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.programName;
}

fs::path Preferences::configHome() { return tirak::configHome(); }

std::shared_ptr<Preferences> Preferences::standard()
{
    return sharedSuite(configHome() / programName() / "preferences.json");
}

std::shared_ptr<Preferences> Preferences::suite(std::string_view name)
{
    if (!isFolderName(name)) return nullptr;
    return sharedSuite(configHome() / std::string(name) / "preferences.json");
}

std::shared_ptr<Preferences> Preferences::atPath(const fs::path& path)
{
    if (!path.is_absolute() || !path.has_filename()) return nullptr;
    fs::path file = path;
    file += ".json";
    return sharedSuite(file);
}

Preferences::Preferences(fs::path file) : file_(std::move(file)) {}

Preferences::~Preferences()
{
    if (watcher_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::vector<std::string> Preferences::refresh() const
{
    for (;;) {
        const auto current = fileStamp(file_);
        std::uint64_t installs = 0;
        {
            std::lock_guard lock(mutex_);
            if (loaded_ && current == stamp_ && !recheck_) return {};
            installs = installs_;
        }
        // Writers hold the exclusive lock from their write to their install, so
        // under the shared lock no older version can be installed over a newer one.
        // A reader never makes the lock file: the watch noticing that the folder
        // is being removed would put a file back into it. Without the lock (no
        // lock file, no folder) what was read may be older than what a writer
        // installed meanwhile, so it is installed only if nothing else was; when
        // something was, the file is compared with that again.
        const FileLock lock(file_, FileLock::Mode::shared, FileLock::Missing::fail);
        FileContents contents = readFileContents(file_, preferencesReadCap);
        if (auto keys = install(contents.bytes.value_or(std::string()), contents.stamp, installs)) return *keys;
    }
}

std::optional<std::vector<std::string>> Preferences::install(std::string raw, std::optional<FileStamp> stamp,
                                                             std::optional<std::uint64_t> onlyAfter) const
{
    std::lock_guard lock(mutex_);
    if (onlyAfter && *onlyAfter != installs_) {
        if (loaded_ && stamp == stamp_ && raw == raw_) return std::vector<std::string>();
        return std::nullopt;
    }
    ++installs_;
    const bool firstLoad = !loaded_;
    loaded_ = true;
    stamp_ = stamp;
    recheck_ = isRecent(stamp);
    if (!firstLoad && raw == raw_) return std::vector<std::string>();
    auto fresh = decodeDocument(parseDocument(raw));
    // The first load sets the baseline; nobody has seen anything to change from.
    auto keys = firstLoad ? std::vector<std::string>() : changedKeys(values_, fresh);
    values_ = std::move(fresh);
    raw_ = std::move(raw);
    return keys;
}

void Preferences::notify(const std::vector<std::string>& keys) const
{
    if (keys.empty()) return;
    std::vector<std::shared_ptr<Subscription>> subscriptions;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, subscription] : subscriptions_) subscriptions.push_back(subscription);
    }
    for (const auto& subscription : subscriptions) {
        std::lock_guard calling(subscription->calling);
        if (subscription->active) subscription->callback(keys);
    }
}

std::optional<PreferenceValue> Preferences::value(const std::string& key) const
{
    notify(refresh());
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

namespace {

template <class T>
std::optional<T> typed(const std::optional<PreferenceValue>& value)
{
    if (!value) return std::nullopt;
    if (const T* held = std::get_if<T>(&value->data)) return *held;
    return std::nullopt;
}

} // namespace

std::optional<bool> Preferences::boolValue(const std::string& key) const { return typed<bool>(value(key)); }

std::optional<std::int64_t> Preferences::integer(const std::string& key) const
{
    return typed<std::int64_t>(value(key));
}

std::optional<double> Preferences::doubleValue(const std::string& key) const
{
    const auto stored = value(key);
    if (const auto whole = typed<std::int64_t>(stored)) return static_cast<double>(*whole);
    return typed<double>(stored);
}

std::optional<std::string> Preferences::string(const std::string& key) const
{
    return typed<std::string>(value(key));
}

std::optional<PreferenceValue::StringList> Preferences::stringList(const std::string& key) const
{
    return typed<PreferenceValue::StringList>(value(key));
}

std::optional<PreferenceValue::Bytes> Preferences::bytes(const std::string& key) const
{
    return typed<PreferenceValue::Bytes>(value(key));
}

std::optional<Preferences::Dictionary> Preferences::dictionary(const std::string& key) const
{
    return typed<Dictionary>(value(key));
}

std::vector<std::string> Preferences::keys() const
{
    notify(refresh());
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

Preferences::Dictionary Preferences::allValues() const
{
    notify(refresh());
    std::lock_guard lock(mutex_);
    return values_;
}

std::optional<FileError> Preferences::set(const std::string& key, const PreferenceValue& value)
{
    return update(key, value);
}

std::optional<FileError> Preferences::remove(const std::string& key) { return update(key, std::nullopt); }

std::optional<FileError> Preferences::update(const std::string& key, const std::optional<PreferenceValue>& value)
{
    if (auto error = createFolderOf(file_)) return error;

    std::vector<std::string> changed;
    {
        const FileLock lock(file_, FileLock::Mode::exclusive);
        if (!lock) return lock.error();
        auto base = writeBase(file_);
        if (const auto* error = std::get_if<FileError>(&base)) return *error;
        WriteBase& current = std::get<WriteBase>(base);
        json& document = current.document;
        const bool unchanged =
            value ? document.contains(key) && document[key] == encode(*value) : !document.contains(key);
        if (!unchanged) {
            if (value) document[key] = encode(*value);
            else document.erase(key);
        }
        auto written = writeEdited(file_, current, unchanged);
        if (auto* error = std::get_if<FileError>(&written)) return *error;
        // Installed while the lock is held so no reader can install an older version after it.
        changed = *install(std::move(std::get<Written>(written).raw), std::get<Written>(written).stamp);
    }
    notify(changed);
    return std::nullopt;
}

std::optional<FileError> Preferences::transact(const std::function<void(Dictionary& values)>& change)
{
    if (auto error = createFolderOf(file_)) return error;

    std::vector<std::string> changed;
    {
        const FileLock lock(file_, FileLock::Mode::exclusive);
        if (!lock) return lock.error();
        auto base = writeBase(file_);
        if (const auto* error = std::get_if<FileError>(&base)) return *error;
        WriteBase& current = std::get<WriteBase>(base);
        json& document = current.document;
        const Dictionary before = decodeDocument(document);
        Dictionary after = before;
        change(after);
        // Only the keys the change touched are rewritten; entries this build
        // cannot read stay in the file as they were.
        bool unchanged = true;
        for (const auto& key : changedKeys(before, after)) {
            const auto it = after.find(key);
            if (it != after.end()) {
                const json encoded = encode(it->second);
                if (document.contains(key) && document[key] == encoded) continue;
                document[key] = encoded;
            } else {
                if (!document.contains(key)) continue;
                document.erase(key);
            }
            unchanged = false;
        }
        auto written = writeEdited(file_, current, unchanged);
        if (auto* error = std::get_if<FileError>(&written)) return *error;
        // Installed while the lock is held so no reader can install an older version after it.
        changed = *install(std::move(std::get<Written>(written).raw), std::get<Written>(written).stamp);
    }
    notify(changed);
    return std::nullopt;
}

Preferences::SubscriptionToken Preferences::subscribe(ChangeCallback callback)
{
    // Load the baseline first, so the first change seen is a change from it.
    notify(refresh());
    std::lock_guard lock(mutex_);
    const SubscriptionToken token = nextToken_++;
    auto subscription = std::make_shared<Subscription>();
    subscription->callback = std::move(callback);
    subscriptions_.emplace(token, std::move(subscription));
    if (!watcher_.joinable()) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
        watcher_ = std::thread([this] { watch(); });
    }
    return token;
}

void Preferences::unsubscribe(SubscriptionToken token)
{
    std::shared_ptr<Subscription> subscription;
    {
        std::lock_guard lock(mutex_);
        const auto it = subscriptions_.find(token);
        if (it == subscriptions_.end()) return;
        subscription = std::move(it->second);
        subscriptions_.erase(it);
    }
    // Waits for a call in progress on another thread.
    std::lock_guard calling(subscription->calling);
    subscription->active = false;
}

void Preferences::checkForExternalChanges() { notify(refresh()); }

void Preferences::watch()
{
    // The file is replaced by rename, so the folder is watched, not the file.
    // While the folder is missing, its nearest existing ancestor is watched
    // for the folder's creation, so an idle program never wakes to poll. Only
    // without inotify is the file checked every second instead.
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const fs::path folderPath = file_.parent_path();
    const std::string name = file_.filename().string();
    constexpr std::uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF
        | IN_MOVE_SELF | IN_ONLYDIR;
    constexpr std::uint32_t ancestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    int watch = -1;
    int ancestor = -1;
    alignas(inotify_event) char buffer[16 * 1024];

    // A watch added while its folder is removed can land on the removed
    // folder, which reports nothing more, not even its removal: the path must
    // still name the folder it named before.
    const auto addWatch = [&](const fs::path& path, std::uint32_t mask) {
        struct stat before {};
        struct stat after {};
        if (::stat(path.c_str(), &before) != 0) return -1;
        const int added = ::inotify_add_watch(inotify, path.c_str(), mask);
        if (added < 0) return -1;
        if (::stat(path.c_str(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
            ::inotify_rm_watch(inotify, added);
            return -1;
        }
        return added;
    };
    const auto dropAncestor = [&] {
        if (ancestor >= 0) ::inotify_rm_watch(inotify, ancestor);
        ancestor = -1;
    };
    while (!stopping_) {
        bool check = false;
        if (inotify >= 0 && watch < 0) {
            watch = addWatch(folderPath, events);
            // A few rounds, for folders made while the ancestor is looked for.
            for (int round = 0; watch < 0 && ancestor < 0 && round < 8; ++round) {
                fs::path child = folderPath;
                for (fs::path at = folderPath.parent_path(); !at.empty(); child = at, at = at.parent_path()) {
                    ancestor = addWatch(at, ancestorEvents);
                    if (ancestor >= 0 || at == at.root_path()) break;
                }
                std::error_code ignored;
                if (ancestor >= 0 && fs::exists(child, ignored)) {
                    // The next folder down appeared meanwhile: its own events would be missed.
                    dropAncestor();
                    watch = addWatch(folderPath, events);
                }
            }
            if (watch >= 0) {
                dropAncestor();
                // Whatever happened while nothing watched.
                check = true;
            }
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotify, POLLIN, 0}};
        // A check already due must not wait for the next event.
        const int timeout = check ? 0 : (watch >= 0 || ancestor >= 0 ? -1 : 1000);
        const int ready = ::poll(fds, inotify >= 0 ? 2 : 1, timeout);
        if (stopping_) break;
        if (ready == 0) check = true;
        if (inotify >= 0 && (fds[1].revents & POLLIN)) {
            ssize_t length;
            while ((length = ::read(inotify, buffer, sizeof buffer)) > 0) {
                for (char* at = buffer; at < buffer + length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    at += sizeof(inotify_event) + event->len;
                    if (event->mask & IN_Q_OVERFLOW) {
                        // Events were dropped: any of them may have been ours, a
                        // folder made or removed too, so the watches start over.
                        dropAncestor();
                        if (watch >= 0) ::inotify_rm_watch(inotify, watch);
                        watch = -1;
                        check = true;
                        continue;
                    }
                    if (ancestor >= 0 && event->wd == ancestor) {
                        // Something appeared on the way to the folder (or the
                        // ancestor went): look for the folder again.
                        dropAncestor();
                        continue;
                    }
                    if (event->wd != watch) continue;
                    if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                        // The folder went away or moved: watch its path again once it exists.
                        ::inotify_rm_watch(inotify, watch);
                        watch = -1;
                        check = true;
                    } else if (event->len > 0 && name == event->name) {
                        check = true;
                    }
                }
            }
        }
        if (check) checkForExternalChanges();
    }
    if (inotify >= 0) ::close(inotify);
}

} // namespace tirak
