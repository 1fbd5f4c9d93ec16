/*
 * Settles once per process which folder and which preferences store are shared, then answers small
 * lookups from them. The process's configuration is gathered into an Environment, the folder is
 * chosen from it by trying to write, and the preferences are chosen from both. Each result sits in
 * a function-local static, so the first caller pays for the disk work and a possible import, and
 * later callers get the same answer. The calendar part reads its selection from those preferences
 * on each call.
 */
#include "TirakCore/storage/SharedSpace.h"

#include "TirakCore/platform/UserFolders.h"

#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/MacStorageMigration.h"
#include "TirakCore/storage/Uuid.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

namespace {

constexpr const char* defaultGroup = "group.app.tirak.shared";

// A group id names one folder; anything that would leave the data folder is no group.
bool namesOneFolder(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The answer comes from doing the work, since permission bits alone would not show a full or
// read-only disk. A folder created here stays even when a later step fails.
bool probe(const fs::path& candidate)
{
    std::error_code error;
    // The return value is false for a folder that already exists, so only the error code tells
    // failure.
    fs::create_directories(candidate, error);
    if (error) return false;
    // An empty file made and removed: nothing of it needs to reach the disk,
    // and syncing it held up every start.
    const fs::path file = candidate / (".lomarin-access-" + Uuid::random().toString());
    // O_EXCL makes the open fail on a name already taken, so no existing file is ever truncated or
    // removed by the probe.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    // remove() gives false without an error when the file is already gone, so both must hold for
    // the folder to count as usable.
    return fs::remove(file, error) && !error;
}

// Copies the program's own preferences into the shared suite once: keys the
// suite already holds keep their values.
void copyHostPreferences(const SharedSpace::Environment& environment, Preferences& suite)
{
    // These returns leave the mark unset, so a start that meets the conditions later can still do
    // the copy.
    if (environment.bundleIdentifier.empty() || !environment.isApplication || !environment.standardDefaults ||
        !fileStamp(environment.standardDefaults->file()))
        return;
    // A snapshot taken before the loop. After a run that stopped halfway, the keys it did copy are
    // in here and are skipped the next time.
    const auto held = suite.allValues();
    for (const auto& [key, value] : environment.standardDefaults->allValues()) {
        if (held.contains(key)) continue;
        if (suite.set(key, value)) return; // not marked done, so the next start tries again
    }
    // Set last, once every key is held. If this write fails, the next start goes through the keys
    // again and finds them held.
    suite.set(SharedSpace::migratedHostPreferencesKey, true);
}

const SharedSpace::Environment& processEnvironment()
{
    static const SharedSpace::Environment environment = SharedSpace::Environment::ofThisProcess();
    return environment;
}

const MacStorage& processStorage()
{
    // The initialiser runs once even when several threads arrive together; the others wait for it,
    // including for an import.
    static const MacStorage storage = SharedSpace::settleStorage(processEnvironment());
    return storage;
}

} // namespace

SharedSpace::Environment SharedSpace::Environment::ofThisProcess()
{
    const auto& configuration = Configuration::current();
    Environment environment;
    environment.group = configuration.infoString("TIRAKAppGroup").value_or(defaultGroup);
    environment.localBuild = configuration.infoBool("TIRAKLocalBuild").value_or(false);
    environment.directDistribution = configuration.infoBool("TIRAKDirectDistribution").value_or(false);
    // Under the data folder this session names, like every other folder of the
    // program, so a start with another home keeps to its own data.
    if (environment.directDistribution) environment.directDirectory = dataHome() / "Lomarin";
    environment.bundleIdentifier = Preferences::programName();
    // Needs bundleIdentifier, set just above.
    environment.supportDirectory = dataHome() / environment.bundleIdentifier;
    // With a group name that is no single folder, groupDirectory stays none and the resolution
    // goes on to the private folder.
    if (!environment.localBuild && !environment.directDistribution && namesOneFolder(environment.group))
        environment.groupDirectory = dataHome() / environment.group;
    environment.isApplication = processRole() == ProcessRole::application;
    environment.standardDefaults = Preferences::standard();
    return environment;
}

MacStorage SharedSpace::resolveMacStorage(const std::optional<fs::path>& groupDirectory,
                                          const fs::path& supportDirectory,
                                          const std::optional<fs::path>& directDirectory)
{
    // The order is the preference: direct before group. A folder that fails the probe is passed
    // over, and usesGroup is true only when the one taken equals the group folder.
    for (const auto& candidate : {directDirectory, groupDirectory})
        if (candidate && probe(*candidate)) return {*candidate, candidate == groupDirectory};
    MacStorage fallback{supportDirectory / "TIRAK", false};
    std::error_code ignored;
    // The fallback is returned even when it cannot be created, so callers get a path but no
    // promise that the folder exists.
    fs::create_directories(fallback.directory, ignored);
    return fallback;
}

MacStorage SharedSpace::settleStorage(const Environment& environment)
{
    auto storage =
        resolveMacStorage(environment.groupDirectory, environment.supportDirectory, environment.directDirectory);
    // False when there is no direct folder, and also when its probe failed: the storage is then
    // the private folder itself, which would be the source of the import.
    if (storage.directory == environment.directDirectory && environment.isApplication) {
        try {
            MacStorageMigration::migrate(environment.supportDirectory / "TIRAK", storage.directory);
        } catch (...) {
            // No marker was written, so the next start tries again.
        }
    }
    return storage;
}

// Tries the suite inside the direct folder, then the group's suite, then the program's own store.
// For example, a direct distribution whose folder failed the probe gets usesGroup false and, not
// being a local build, ends with its own store, so the preferences stay private along with the
// data.
std::shared_ptr<Preferences> SharedSpace::chooseDefaults(const Environment& environment,
                                                         const std::function<MacStorage()>& storage)
{
    if (environment.directDirectory) {
        const auto settled = storage();
        if (!settled.usesGroup && settled.directory == *environment.directDirectory) {
            if (auto suite = Preferences::atPath(*environment.directDirectory / "preferences")) {
                if (!suite->boolValue(migratedHostPreferencesKey).value_or(false))
                    copyHostPreferences(environment, *suite);
                return suite;
            }
        }
    }
    // The test of localBuild comes first so that a local build without a direct folder reaches the
    // group's suite without settling the storage.
    if (!environment.localBuild && !storage().usesGroup) return environment.standardDefaults;
    if (auto suite = Preferences::suite(environment.group)) return suite;
    return environment.standardDefaults;
}

const std::string& SharedSpace::group() { return processEnvironment().group; }

const fs::path& SharedSpace::directory() { return processStorage().directory; }

Preferences& SharedSpace::defaults()
{
    static const std::shared_ptr<Preferences> store =
        chooseDefaults(processEnvironment(), [] { return processStorage(); });
    return *store;
}

fs::path SharedSpace::fiatURL() { return directory() / "fiat-rates.json"; }

fs::path SharedSpace::marketURL() { return directory() / "markets.json"; }

bool SharedSpace::isPersian() { return defaults().string("language") == "fa"; }

std::optional<std::set<std::string>> SharedSpace::selectedCalendarIDs()
{
    const auto list = defaults().stringList("selectedCalendars");
    // None and an empty set must stay apart: widgetEvents() takes none as all calendars and an
    // empty set as no events.
    if (!list) return std::nullopt;
    return std::set<std::string>(list->begin(), list->end());
}

std::vector<SharedEvent> SharedSpace::events(const CivilDay& day)
{
    const TimeZoneID zone = TimeZoneID::current();
    return widgetEvents([] { return PersonalAgenda::hasReadAccess(); }, [] { return selectedCalendarIDs(); },
                        [&](const CalendarSelection& selection) {
                            return PersonalAgenda::read(day, day, selection, zone);
                        });
}

std::vector<SharedEvent> SharedSpace::widgetEvents(
    const std::function<bool()>& authorized, const std::function<CalendarSelection()>& selection,
    const std::function<std::vector<SharedEvent>(const CalendarSelection&)>& read)
{
    if (!authorized()) return {};
    const auto chosen = selection();
    if (chosen && chosen->empty()) return {};
    auto events = read(chosen);
    // Access may have been withdrawn during the read, and what was read before that must not be
    // shown.
    if (!authorized()) return {};
    // The second selection can only narrow the result. If {A, B} was read and the selection is now
    // {B, C}, the events of A are dropped, while those of C, never read, wait for the next call.
    // Events without a calendar are dropped whenever a selection is set.
    const auto current = selection();
    if (!current) return events;
    std::erase_if(events, [&](const SharedEvent& event) {
        return !event.calendarID || !current->contains(*event.calendarID);
    });
    return events;
}

} // namespace tirak
