#pragma once

// Where the two programs keep what they share: the shared folder and the shared
// preferences, settled once per process from the same rules in both programs.
//
// Three arrangements, chosen by the information-list keys of the configuration:
// - direct distribution: the folder ~/.local/share/Lomarin of the real home, and
//   a preferences suite kept in it (older private storage is imported once);
// - application group: the folder $XDG_DATA_HOME/<group>, and the group's suite;
// - local build: the private folder, and the group's suite.
// A folder that cannot be written falls back to "TIRAK" in the private folder
// $XDG_DATA_HOME/<program>.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/platform/Preferences.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tirak {

// The outcome of the storage resolution.
struct MacStorage {
    std::filesystem::path directory;
    bool usesGroup = false;

    bool operator==(const MacStorage&) const = default;
};

class SharedSpace {
public:
    SharedSpace() = delete;

    // The application-group identifier: "TIRAKAppGroup", else "group.app.tirak.shared".
    static const std::string& group();
    // The shared data folder; the first use settles the storage (and, in the
    // application of a direct distribution, runs the import of older storage).
    static const std::filesystem::path& directory();
    // The shared preferences store; never null.
    static Preferences& defaults();

    static std::filesystem::path fiatURL();   // directory / "fiat-rates.json"
    static std::filesystem::path marketURL(); // directory / "markets.json"

    // "language" is exactly "fa".
    static bool isPersian();
    // "selectedCalendars" as a set; none (all calendars) when missing or not a string list.
    static std::optional<std::set<std::string>> selectedCalendarIDs();

    // The widgets' personal events of a day in the current zone, sorted; empty
    // without read access or with an empty selection.
    static std::vector<SharedEvent> events(const CivilDay& day);

    // The rule behind events(), over its three steps: the access test, the
    // selection (none: all calendars), and the read of a selection. The
    // selection is read again after the read, so a change made meanwhile by
    // the application is honoured.
    using CalendarSelection = std::optional<std::set<std::string>>;
    static std::vector<SharedEvent> widgetEvents(
        const std::function<bool()>& authorized, const std::function<CalendarSelection()>& selection,
        const std::function<std::vector<SharedEvent>(const CalendarSelection&)>& read);

    // The first of the direct and the group folder that can be created and
    // written (a probe file is written without overwriting and removed), else
    // "TIRAK" in the support folder. Touches nothing but the file system.
    static MacStorage resolveMacStorage(const std::optional<std::filesystem::path>& groupDirectory,
                                        const std::filesystem::path& supportDirectory,
                                        const std::optional<std::filesystem::path>& directDirectory);

    // Everything the one-time settlement reads from the process, so that the
    // settlement can be run over other folders and keys.
    struct Environment {
        std::string group;
        bool localBuild = false;
        bool directDistribution = false;
        std::optional<std::filesystem::path> directDirectory; // only in a direct distribution
        std::filesystem::path supportDirectory;               // the program's private folder
        std::optional<std::filesystem::path> groupDirectory;  // absent in local and direct builds
        bool isApplication = false;                           // the desktop application, not the widget host
        std::string bundleIdentifier;                         // the program's name
        std::shared_ptr<Preferences> standardDefaults;        // the program's own store

        static Environment ofThisProcess();
    };

    // The storage resolution with its one-time import.
    static MacStorage settleStorage(const Environment& environment);
    // The choice of the shared preferences store, with the one-time copy of the
    // host preferences; `storage` is asked only when the choice depends on it.
    static std::shared_ptr<Preferences> chooseDefaults(const Environment& environment,
                                                       const std::function<MacStorage()>& storage);

    // The key the host-preference copy sets once it is done.
    static constexpr const char* migratedHostPreferencesKey = "lomarin.migratedHostPreferences";
};

} // namespace tirak
