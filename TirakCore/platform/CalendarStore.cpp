#include "TirakCore/platform/CalendarStore.h"

#include "TirakCore/platform/CalendarStoreCache.h"
#include "TirakCore/platform/CalendarStoreColors.h"
#include "TirakCore/platform/CalendarStoreExpansion.h"
#include "TirakCore/platform/CalendarStoreFiles.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/UserFolders.h"

#include <algorithm>
#include <optional>
#include <set>

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tirak {

namespace fs = std::filesystem;
using namespace calendarfiles;
using calendarexpansion::FileEvents;
using calendarexpansion::ReadLimits;

// --- CalendarStore ------------------------------------------------------------

CalendarStore::Folders CalendarStore::Folders::ofThisProcess()
{
    Folders folders;
    folders.dataHome = tirak::dataHome();
    for (const auto& configured : Configuration::current().infoStringList(foldersConfigurationKey)) {
        const fs::path folder(configured);
        if (folder.is_absolute()) folders.added.push_back(folder.lexically_normal());
    }
    return folders;
}

CalendarStore::CalendarStore(Folders folders, Preferences& preferences, ParseCache* cache)
    : folders_(std::move(folders))
    , preferences_(preferences)
    , cache_(cache ? *cache : ParseCache::ofThisProcess())
{
}

CalendarStore::~CalendarStore()
{
    if (watcher_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool CalendarStore::hasReadAccess() const { return preferences_.boolValue(readAccessKey).value_or(false); }

bool CalendarStore::connect() { return !preferences_.set(readAccessKey, true); }

std::vector<fs::path> CalendarStore::chosenSources() const
{
    std::vector<fs::path> sources;
    for (const auto& text : preferences_.stringList(sourcesKey).value_or(PreferenceValue::StringList{})) {
        const fs::path path(text);
        if (path.is_absolute() && sources.size() < mostSources) sources.push_back(path.lexically_normal());
    }
    return sources;
}

bool CalendarStore::addSources(const std::vector<fs::path>& paths)
{
    std::vector<fs::path> sources = chosenSources();
    for (const auto& path : paths) {
        const fs::path normal = path.lexically_normal();
        if (!normal.is_absolute() || sources.size() >= mostSources) continue;
        if (std::find(sources.begin(), sources.end(), normal) == sources.end()) sources.push_back(normal);
    }
    PreferenceValue::StringList texts;
    for (const auto& source : sources) texts.push_back(source.string());
    if (preferences_.set(sourcesKey, texts)) return false;
    // The watch takes the new places in at once.
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
    return true;
}

std::vector<fs::path> CalendarStore::calendarFiles() const
{
    std::vector<fs::path> files;
    const fs::path evolution = folders_.dataHome / "evolution" / "calendar";
    for (const auto& source : sortedEntries(evolution, false))
        if (isRegularFile(source / "calendar.ics")) files.push_back(source / "calendar.ics");
    for (const auto& file : sortedEntries(folders_.dataHome / "korganizer", false))
        if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    for (const auto& folder : folders_.added)
        for (const auto& file : sortedEntries(folder, true))
            if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    for (const auto& source : chosenSources()) {
        if (isCalendarFileName(source) && isRegularFile(source)) {
            files.push_back(source);
            continue;
        }
        for (const auto& file : sortedEntries(source, true))
            if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    }

    // A file reached through two folders is one calendar, known by its first path.
    std::set<fs::path> seen;
    std::erase_if(files, [&](const fs::path& file) {
        std::error_code error;
        const fs::path canonical = fs::canonical(file, error);
        return !seen.insert(error ? file : canonical).second;
    });
    return files;
}

namespace {

// A calendar is known by its beginning: the lines of a few milliseconds' parse,
// as the list of calendars is asked for where the user waits.
constexpr std::int64_t describedLines = 1024;

// The file's calendar, from what is kept of it or from a parse of its
// beginning; none for no calendar or when a stop ended the parse. A longer
// file is described by the part parsed.
std::optional<CalendarDescription> describedFile(ParseCache& cache, const fs::path& file, const std::stop_token& stop)
{
    const auto stamp = fileStamp(file);
    if (!stamp) return std::nullopt;
    if (auto known = cache.description(file, *stamp)) return *known;
    ReadLimits limits(stop, calendarexpansion::stepsPerRead, describedLines);
    auto parsed = parseFile(file, limits);
    if (limits.stopped()) return std::nullopt;
    if (!parsed) {
        // Under the stamp from before the parse: a file changed meanwhile has another.
        cache.keep(file, *stamp, std::nullopt);
        return std::nullopt;
    }
    std::optional<CalendarDescription> described;
    if (!parsed->calendars.empty()) described = describe(file, parsed->calendars.front());
    cache.keep(file, parsed->stamp, described);
    cache.keep(file, std::make_shared<SharedParse>(std::move(*parsed)));
    return described;
}

// Parses of this many lines freed some megabytes of libical's trees between what the reads keep.
constexpr std::int64_t linesWorthGivingBack = 20'000;
std::atomic<std::int64_t> linesParsedSinceGivenBack{0};

// Kept once its events are filed: the whole tree would push others out.
std::shared_ptr<SharedParse> freshParse(const fs::path& file, ReadLimits& limits)
{
    auto parsed = parseFile(file, limits);
    if (!parsed) return nullptr;
    return std::make_shared<SharedParse>(std::move(*parsed));
}

// The file parsed, as kept or within the read's lines; null for no calendar.
std::shared_ptr<SharedParse> parsedFile(ParseCache& cache, const fs::path& file, ReadLimits& limits)
{
    if (const auto stamp = fileStamp(file))
        if (auto kept = cache.parse(file, *stamp)) return kept;
    return freshParse(file, limits);
}

// A calendar's events filed for the read's zone, and what holds them.
struct LoadedFile {
    std::shared_ptr<SharedParse> parse;
    std::optional<FileEvents> own; // filed by this read and kept by no one else
    const FileEvents* events = nullptr;
};

// The file's events filed for the zone, filed first when the parse holds none yet. Events filed for
// another zone are filed again from a parse of their own. None when the file holds no calendar.
std::optional<LoadedFile> loadFile(ParseCache& cache, const fs::path& file, const std::string& identifier,
                                   const TimeZoneID& zone, ReadLimits& limits, std::set<std::string>& cutShort)
{
    LoadedFile loaded;
    loaded.parse = parsedFile(cache, file, limits);
    if (!loaded.parse) return std::nullopt;
    std::unique_lock walking(loaded.parse->walking);
    if (loaded.parse->events && loaded.parse->events->floatingZone() != zone) {
        walking.unlock();
        loaded.parse = freshParse(file, limits);
        if (!loaded.parse) return std::nullopt;
        walking = std::unique_lock(loaded.parse->walking);
    }
    SharedParse& parse = *loaded.parse;
    if (!parse.parsed.complete) cutShort.insert(identifier);
    if (!parse.events) {
        FileEvents events(parse.parsed.calendars, zone, limits);
        if (!events.complete()) {
            loaded.own = std::move(events);
            loaded.events = &*loaded.own;
            return loaded;
        }
        parse.events = std::move(events);
        // Weighed anew: most of the tree is gone.
        cache.keep(file, loaded.parse);
    }
    loaded.events = &*parse.events;
    return loaded;
}

} // namespace

std::vector<PersonalCalendar> CalendarStore::calendars(std::stop_token stop) const
{
    std::vector<PersonalCalendar> found;
    std::vector<calendarcolors::Listed> listed;
    for (const auto& file : calendarFiles()) {
        if (stop.stop_requested()) break;
        if (auto described = describedFile(cache_, file, stop)) {
            listed.push_back({described->calendar.identifier, described->ownColor});
            found.push_back(std::move(described->calendar));
        }
    }
    const calendarcolors::Given given = calendarcolors::givenFrom(preferences_.value(colorsKey));
    calendarcolors::Assigned assigned = calendarcolors::assign(listed, given);
    // A list a stop cut short would forget the colours of the calendars it did not reach.
    if (assigned.given != given && !stop.stop_requested()) {
        // Given again on what is stored now: the other program may have given colours meanwhile.
        preferences_.transact([&](Preferences::Dictionary& values) {
            const auto stored = values.find(colorsKey);
            assigned = calendarcolors::assign(listed, calendarcolors::givenFrom(stored == values.end()
                                                                                   ? std::nullopt
                                                                                   : std::optional(stored->second)));
            values[colorsKey] = calendarcolors::storedFrom(assigned.given);
        });
    }
    for (std::size_t i = 0; i < found.size(); ++i) found[i].color = calendarcolors::colorOf(assigned.colors[i]);
    return found;
}

CalendarStore::Read CalendarStore::read(Date start, Date end, const std::vector<PersonalCalendar>& calendars,
                                        const TimeZoneID& floatingZone, std::stop_token stop) const
{
    Read found;
    if (end < start) return found;
    cache_.freeLeftOver();
    ReadLimits limits(std::move(stop));
    std::set<std::string> cutShort;
    // Every calendar is filed before any series is walked, so that the walks share what is left fairly.
    std::vector<LoadedFile> loaded;
    std::vector<calendarexpansion::CalendarPart> parts;
    loaded.reserve(calendars.size());
    for (const PersonalCalendar& calendar : calendars) {
        // Once the work is spent the calendars left are not read at all.
        if (limits.spent()) {
            cutShort.insert(calendar.identifier);
            continue;
        }
        const std::int64_t before = limits.left();
        auto file = loadFile(cache_, calendar.file, calendar.identifier, floatingZone, limits, cutShort);
        if (!file) continue;
        LoadedFile& kept = loaded.emplace_back(std::move(*file));
        if (kept.own) kept.events = &*kept.own; // moved with it
        parts.push_back({calendar.identifier, kept.events, &kept.parse->walking, before - limits.left()});
    }
    calendarexpansion::collectShared(parts, start, end, limits, found.events, cutShort);
    for (const auto& calendar : calendars)
        if (cutShort.erase(calendar.identifier)) found.cutShort.push_back(calendar.identifier);
    linesParsedSinceGivenBack += calendarexpansion::linesPerRead - limits.linesLeft();
    if (limits.stopped())
        for (LoadedFile& file : loaded) cache_.leaveOver(std::move(file.parse));
    return found;
}

void CalendarStore::giveBackFreedMemory()
{
    // glibc keeps what a thread's arena freed for that arena's next allocations, and a pool thread may
    // not read again for long: the trees would stay resident.
    std::int64_t parsed = linesParsedSinceGivenBack.load();
    ParseCache::ofThisProcess().freeLeftOver();
    if (parsed < linesWorthGivingBack || !linesParsedSinceGivenBack.compare_exchange_strong(parsed, 0)) return;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::vector<CalendarEvent> CalendarStore::events(Date start, Date end, const std::vector<PersonalCalendar>& calendars,
                                                 const TimeZoneID& floatingZone) const
{
    return read(start, end, calendars, floatingZone).events;
}

CalendarStore::SubscriptionToken CalendarStore::subscribe(ChangeCallback callback)
{
    SubscriptionToken token = 0;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        subscribers_.emplace(token, std::move(callback));
    }
    std::call_once(watchStarted_, [this] { startWatching(); });
    return token;
}

void CalendarStore::unsubscribe(SubscriptionToken token)
{
    std::lock_guard dispatch(dispatchMutex_);
    std::lock_guard lock(mutex_);
    subscribers_.erase(token);
}

void CalendarStore::notifySubscribers()
{
    std::lock_guard dispatch(dispatchMutex_);
    std::vector<SubscriptionToken> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, callback] : subscribers_) tokens.push_back(token);
    }
    for (const SubscriptionToken token : tokens) {
        ChangeCallback callback;
        {
            std::lock_guard lock(mutex_);
            const auto found = subscribers_.find(token);
            if (found == subscribers_.end()) continue; // unsubscribed by an earlier callback
            callback = found->second;
        }
        callback();
    }
}

struct CalendarStore::WatchState {
    int inotify = -1;
    std::map<fs::path, int> watches;
    Fingerprint known;
};

std::vector<fs::path> CalendarStore::watchedFolders() const
{
    std::set<fs::path> wanted;
    const fs::path evolution = folders_.dataHome / "evolution" / "calendar";
    wanted.insert(existingFolderOrAncestor(evolution));
    for (const auto& source : sortedEntries(evolution, false))
        if (isDirectory(source)) wanted.insert(source);
    wanted.insert(existingFolderOrAncestor(folders_.dataHome / "korganizer"));
    std::vector<fs::path> folders = folders_.added;
    for (const auto& source : chosenSources())
        folders.push_back(isCalendarFileName(source) && !isDirectory(source) ? source.parent_path() : source);
    for (const auto& folder : folders) {
        wanted.insert(existingFolderOrAncestor(folder));
        for (const auto& entry : sortedEntries(folder, true))
            if (isDirectory(entry)) wanted.insert(entry);
    }
    return {wanted.begin(), wanted.end()};
}

void CalendarStore::startWatching()
{
    WatchState state;
    state.inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    rewatch(state.inotify, state.watches, watchedFolders());
    state.known = fingerprintOf(calendarFiles());
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    watcher_ = std::thread([this, state = std::move(state)]() mutable { watch(std::move(state)); });
}

void CalendarStore::watch(WatchState state)
{
    while (!stopping_) {
        // Without inotify the files are compared every two seconds.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {state.inotify, POLLIN, 0}};
        const int ready = ::poll(fds, state.inotify >= 0 ? 2 : 1, state.inotify >= 0 ? -1 : 2000);
        if (stopping_) break;
        if (ready < 0) continue;
        const bool woken = fds[0].revents & POLLIN;
        if (woken) {
            // New chosen sources: watch them, then compare.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
            if (state.inotify >= 0) rewatch(state.inotify, state.watches, watchedFolders());
        }
        if (state.inotify >= 0 && !woken) {
            if (!(fds[1].revents & POLLIN)) continue;
            // A save is often several events (temporary file, rename); let them settle into one check.
            drain(state.inotify);
            for (int quiet = 0; quiet < 10 && !stopping_; ++quiet) {
                pollfd more{state.inotify, POLLIN, 0};
                if (::poll(&more, 1, 100) <= 0) break;
                drain(state.inotify);
            }
            rewatch(state.inotify, state.watches, watchedFolders());
        }
        Fingerprint now = fingerprintOf(calendarFiles());
        if (now == state.known) continue;
        state.known = std::move(now);
        notifySubscribers();
    }
    if (state.inotify >= 0) ::close(state.inotify);
}

} // namespace tirak
