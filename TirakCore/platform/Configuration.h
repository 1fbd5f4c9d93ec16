#pragma once

// The one configuration both programs read: the information-list keys of the
// shared storage and the base address of every outside service. It is the file
// "tirak.conf" beside the program (or the one TIRAK_CONFIG names), else the copy
// built into the program; environment variables override single entries so tests
// can point a service at a loopback server.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class Configuration {
public:
    // Parses configuration text; a text that is not a JSON object gives an empty configuration.
    static Configuration fromText(std::string_view text);

    // The configuration in the first of `candidates` that exists, else `builtIn`.
    // A file that exists but cannot be used (unreadable, not a regular file,
    // too large, not a JSON object) is reported in one line on `diagnostics`,
    // and `builtIn` is used instead of any later candidate.
    static Configuration load(const std::vector<std::filesystem::path>& candidates, std::string_view builtIn,
                              std::ostream& diagnostics);

    // The configuration of this process, loaded once (thread-safe).
    static const Configuration& current();
    // Replaces the configuration of this process; for tests.
    static void setCurrentForTesting(Configuration configuration);

    // An information-list value, only when present with that type.
    std::optional<std::string> infoString(std::string_view key) const;
    std::optional<bool> infoBool(std::string_view key) const;
    // The strings of an array value; other elements are skipped, a missing or mistyped key gives none.
    std::vector<std::string> infoStringList(std::string_view key) const;

    // Base address of a named service ("nobitex", "nerkhAra" …) without a trailing
    // slash; none when the configuration leaves it empty or lacks it, which callers
    // report as the service being unavailable.
    std::optional<std::string> service(std::string_view name) const;

    // The "User-Agent" text for services that send one; empty when unset.
    std::string userAgent() const;

    // Applies the TIRAK_* environment overrides on top of this configuration.
    void applyEnvironment();

private:
    nlohmann::json root_ = nlohmann::json::object();
};

// Joins a configured base address and a fixed path with exactly one slash.
std::string joinURL(std::string_view base, std::string_view path);

} // namespace tirak
