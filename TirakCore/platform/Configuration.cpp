/*
 * Finds, parses and answers questions about one JSON object of settings. The first call of
 * current() builds the process's copy: candidate paths are tried in order, the built-in text is
 * the fallback, and the environment overrides go on last, so they win over both. The getters check
 * the JSON type when they read and hand back nothing, or an empty value, on a mismatch, so a
 * mistyped entry acts like a missing one.
 */
#include "TirakCore/platform/Configuration.h"

#include "BuildInfo.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <unistd.h>
#include <climits>

extern char** environ;

namespace tirak {

namespace {

std::string executableFolder()
{
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the path is built from the returned length. On
    // failure the folder is empty and loadCurrent() leaves out the two paths that depend on it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

constexpr std::size_t configurationReadCap = 1024 * 1024;

Configuration loadCurrent()
{
    std::vector<std::filesystem::path> candidates;
    // An empty TIRAK_CONFIG counts as unset. A named file that does not exist is passed over, and
    // the places beside the program are still tried.
    if (const char* path = std::getenv("TIRAK_CONFIG"); path && *path) candidates.emplace_back(path);
    if (const auto folder = executableFolder(); !folder.empty()) {
        candidates.emplace_back(folder + "/tirak.conf");
        candidates.emplace_back(folder + "/../share/tirak/tirak.conf");
    }
    auto configuration = Configuration::load(candidates, build::defaultConfiguration, std::cerr);
    configuration.applyEnvironment();
    return configuration;
}

std::mutex& currentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Configuration>& currentSlot()
{
    static std::unique_ptr<Configuration> slot;
    return slot;
}

// Matching is exact and case-sensitive: "True" or "on" gives no value, and applyEnvironment() then
// keeps the configured flag.
std::optional<bool> parseBool(std::string_view text)
{
    if (text == "1" || text == "true" || text == "yes") return true;
    if (text == "0" || text == "false" || text == "no") return false;
    return std::nullopt;
}

} // namespace

Configuration Configuration::fromText(std::string_view text)
{
    Configuration configuration;
    if (!jsonNestingWithin(text)) return configuration;
    // With exceptions turned off, a syntax error yields a discarded value that is not an object,
    // so bad text and a non-object take the same path.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_object()) configuration.root_ = std::move(parsed);
    return configuration;
}

Configuration Configuration::load(const std::vector<std::filesystem::path>& candidates, std::string_view builtIn,
                                  std::ostream& diagnostics)
{
    for (const auto& path : candidates) {
        const FileContents contents = readFileContents(path, configurationReadCap);
        if (!contents.bytes && !contents.error) continue; // not there: the next place
        std::string problem;
        if (contents.error) {
            problem = contents.error->message;
        } else {
            auto parsed = nlohmann::json::parse(*contents.bytes, nullptr, false);
            if (parsed.is_object()) {
                Configuration configuration;
                configuration.root_ = std::move(parsed);
                return configuration;
            }
            problem = "not a JSON object";
        }
        diagnostics << "tirak: the configuration file " << path.string() << " cannot be used (" << problem
                    << "); using the built-in configuration" << std::endl;
        break;
    }
    return fromText(builtIn);
}

const Configuration& Configuration::current()
{
    // Held through the first load, so callers racing here wait for one result instead of each
    // reading the files. The reference is used after the lock is gone, so the object in the slot
    // must never be freed on replacement.
    std::lock_guard lock(currentMutex());
    auto& slot = currentSlot();
    if (!slot) slot = std::make_unique<Configuration>(loadCurrent());
    return *slot;
}

void Configuration::setCurrentForTesting(Configuration configuration)
{
    std::lock_guard lock(currentMutex());
    // The old object is kept alive: callers may still hold references to it.
    static std::vector<std::unique_ptr<Configuration>> retired;
    if (currentSlot()) retired.push_back(std::move(currentSlot()));
    currentSlot() = std::make_unique<Configuration>(std::move(configuration));
}

std::optional<std::string> Configuration::infoString(std::string_view key) const
{
    const auto it = root_.find(key);
    if (it == root_.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> Configuration::infoBool(std::string_view key) const
{
    const auto it = root_.find(key);
    if (it == root_.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::vector<std::string> Configuration::infoStringList(std::string_view key) const
{
    std::vector<std::string> strings;
    const auto it = root_.find(key);
    if (it == root_.end() || !it->is_array()) return strings;
    for (const auto& element : *it)
        if (element.is_string()) strings.push_back(element.get<std::string>());
    return strings;
}

std::optional<std::string> Configuration::service(std::string_view name) const
{
    const auto services = root_.find("services");
    if (services == root_.end() || !services->is_object()) return std::nullopt;
    const auto it = services->find(name);
    if (it == services->end() || !it->is_string()) return std::nullopt;
    std::string base = it->get<std::string>();
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Tested after the slashes are stripped, so a value of "/" counts as unset too.
    if (base.empty()) return std::nullopt;
    return base;
}

std::string Configuration::userAgent() const
{
    return infoString("userAgent").value_or(std::string());
}

void Configuration::applyEnvironment()
{
    // A variable set to empty text still counts as set: it replaces a string entry with an empty
    // string.
    const auto env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    if (auto group = env("TIRAK_APP_GROUP")) root_["TIRAKAppGroup"] = *group;
    if (auto flag = env("TIRAK_LOCAL_BUILD"); flag && parseBool(*flag)) root_["TIRAKLocalBuild"] = *parseBool(*flag);
    if (auto flag = env("TIRAK_DIRECT_DISTRIBUTION"); flag && parseBool(*flag))
        root_["TIRAKDirectDistribution"] = *parseBool(*flag);
    if (auto agent = env("TIRAK_USER_AGENT")) root_["userAgent"] = *agent;

    // TIRAK_SERVICE_<NAME> matches a service name case-insensitively.
    if (!root_.contains("services") || !root_["services"].is_object()) root_["services"] = nlohmann::json::object();
    auto& services = root_["services"];
    constexpr std::string_view prefix = "TIRAK_SERVICE_";
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (entry.substr(0, prefix.size()) != prefix) continue;
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        // TIRAK_SERVICE_NERKHARA gives "nerkhara", which matches an existing key "nerkhAra" and
        // overwrites that entry. A name without a match is added in lower case.
        std::string wanted(entry.substr(prefix.size(), equals - prefix.size()));
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string name = wanted;
        for (const auto& [key, value] : services.items()) {
            std::string lower = key;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == wanted) name = key;
        }
        // Written after the loop, since inserting a key while walking the object would disturb the
        // walk. An empty value is stored as it is, and service() then reports none, so a variable
        // can switch a configured service off.
        services[name] = std::string(entry.substr(equals + 1));
    }
}

// Strips both sides before adding the slash: "a/" and "//b" give "a/b". An empty path leaves the
// result ending in a slash.
std::string joinURL(std::string_view base, std::string_view path)
{
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    url += '/';
    url += path;
    return url;
}

} // namespace tirak
