#pragma once

// The preferences store both programs share: typed values kept as one JSON
// file per suite, written atomically under the file's lock, and re-read when
// the other program has changed the file.

#include "TirakCore/platform/SharedFile.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace tirak {

// One stored value. Types are kept exactly: an integer never comes back as a
// double, nor a double 1.0 as an integer.
struct PreferenceValue {
    using StringList = std::vector<std::string>;
    using Bytes = std::vector<std::uint8_t>;
    using Dictionary = std::map<std::string, PreferenceValue>;

    std::variant<bool, std::int64_t, double, std::string, StringList, Bytes, Dictionary> data;

    PreferenceValue() = default; // false
    PreferenceValue(bool value) : data(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PreferenceValue(T value) : data(static_cast<std::int64_t>(value))
    {
    }
    template <std::floating_point T>
    PreferenceValue(T value) : data(static_cast<double>(value))
    {
    }
    PreferenceValue(const char* value) : data(std::string(value)) {}
    PreferenceValue(std::string_view value) : data(std::string(value)) {}
    PreferenceValue(std::string value) : data(std::move(value)) {}
    PreferenceValue(StringList value) : data(std::move(value)) {}
    PreferenceValue(Bytes value) : data(std::move(value)) {}
    PreferenceValue(Dictionary value) : data(std::move(value)) {}

    bool operator==(const PreferenceValue&) const = default;
};

// One suite. The file holds a JSON object from key to a one-member object
// naming the type: {"bool": true}, {"integer": 3}, {"double": 1.0},
// {"string": "fa"}, {"strings": [...]}, {"bytes": "<base64>"},
// {"dictionary": {...}}. A file that is not such an object reads as empty
// (entries that cannot be read are skipped). The next write moves it aside as
// "<name>.unreadable-<time>" and starts a new file, as it does with a file
// too large, not a regular file or not readable, and with a symbolic link
// (whose target it leaves alone, writing on what the link let it read).
//
// Every read first compares the file's stamp with the version in memory and
// reloads when the file has changed, so a value written by the other program
// is seen at the next read. Every write takes the file's exclusive lock,
// re-reads the file and changes only its own key on top of it, so keys the
// other program wrote meanwhile are kept.
//
// Thread-safe. Change callbacks run with no lock held:
// - for a change made here, on the thread that called set/remove;
// - for a change by another process or instance, on whichever thread first
//   notices it: the suite's watch thread (inotify on the folder, started by
//   the first subscription), a thread calling a getter, or the caller of
//   checkForExternalChanges().
class Preferences {
public:
    using Dictionary = PreferenceValue::Dictionary;
    using ChangeCallback = std::function<void(const std::vector<std::string>& changedKeys)>;
    using SubscriptionToken = std::uint64_t;

    // The program whose standard store standard() opens, "lomarin" unless set.
    static void setProgramName(std::string name);
    static std::string programName();

    // $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
    static std::filesystem::path configHome();

    // The suites below are one instance per file in the process, alive for
    // the whole run.
    // $XDG_CONFIG_HOME/<program>/preferences.json
    static std::shared_ptr<Preferences> standard();
    // A suite named by a group id: $XDG_CONFIG_HOME/<name>/preferences.json.
    // Null when the name cannot name a folder (empty, ".", "..", contains '/').
    static std::shared_ptr<Preferences> suite(std::string_view name);
    // A suite named by an absolute path: the file "<path>.json". Null for a
    // relative path or one without a file name.
    static std::shared_ptr<Preferences> atPath(const std::filesystem::path& path);

    // A private instance on `file`; it coordinates with every other instance
    // and process through the file. Prefer the shared suites above.
    explicit Preferences(std::filesystem::path file);
    // Must not run inside one of this suite's own callbacks.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<PreferenceValue> value(const std::string& key) const;
    // Each typed getter is absent when the key is missing or holds another
    // type; doubleValue also reads an integer.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<PreferenceValue::StringList> stringList(const std::string& key) const;
    std::optional<PreferenceValue::Bytes> bytes(const std::string& key) const;
    std::optional<Dictionary> dictionary(const std::string& key) const;

    // The persistent domain of this suite: every key it holds, sorted.
    std::vector<std::string> keys() const;
    Dictionary allValues() const;

    // Writes through to the file, creating its folder when missing. A refused
    // write (the error returned) changes neither the file nor what any read
    // returns. Strings are UTF-8; invalid sequences are stored as U+FFFD.
    std::optional<FileError> set(const std::string& key, const PreferenceValue& value);
    std::optional<FileError> remove(const std::string& key);
    // Reads, changes and writes back the whole suite under one hold of the
    // file's lock, for a change that depends on what is stored (a one-time
    // migration). `change` runs once, with no other lock held; only the keys
    // it changes are written.
    std::optional<FileError> transact(const std::function<void(Dictionary& values)>& change);

    // `callback` gets the keys whose value changed (added, changed or removed).
    SubscriptionToken subscribe(ChangeCallback callback);
    // After it returns the callback is not called again and no call is in
    // progress on another thread (a call may unsubscribe itself). A callback
    // therefore must not wait for the thread that unsubscribes it.
    void unsubscribe(SubscriptionToken token);

    // Reloads when the file changed and reports the changed keys to subscribers.
    void checkForExternalChanges();

private:
    struct Subscription;

    std::vector<std::string> refresh() const;
    // The changed keys. With `onlyAfter`, nothing (and nothing installed) when
    // another install happened since installs_ was that count, unless it
    // installed these very bytes.
    std::optional<std::vector<std::string>> install(std::string raw, std::optional<FileStamp> stamp,
                                                    std::optional<std::uint64_t> onlyAfter = std::nullopt) const;
    void notify(const std::vector<std::string>& keys) const;
    std::optional<FileError> update(const std::string& key, const std::optional<PreferenceValue>& value);
    void watch();

    const std::filesystem::path file_;

    mutable std::mutex mutex_;
    mutable Dictionary values_;
    mutable std::string raw_;               // the file's bytes behind values_
    mutable std::optional<FileStamp> stamp_;
    mutable bool loaded_ = false;
    mutable bool recheck_ = false;          // stamp too recent to rule out a same-tick rewrite
    mutable std::uint64_t installs_ = 0;
    std::map<SubscriptionToken, std::shared_ptr<Subscription>> subscriptions_;
    SubscriptionToken nextToken_ = 1;

    std::thread watcher_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace tirak
