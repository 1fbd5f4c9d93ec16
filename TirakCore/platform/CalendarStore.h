#pragma once

// The user's personal calendars, read from the iCalendar files that desktop
// calendar programs keep. One file is one calendar:
// - $XDG_DATA_HOME/evolution/calendar/*/calendar.ics,
// - $XDG_DATA_HOME/korganizer/*.ics,
// - every ".ics" file at any depth under the folders that the configuration
//   names in "calendarFolders" (an array of absolute paths),
// - the ".ics" files and folders the user chose, kept in the shared
//   preferences under "personalCalendars.sources".
// A file that cannot be parsed is no calendar; a file that disappears between
// two reads is simply absent.
//
// Recurring events are expanded as libical's recurrence iterator gives them
// (RRULE, RDATE, EXDATE, and RECURRENCE-ID overrides): rules of weeks, months
// and years by the iterator itself, rules of days and shorter steps, which it
// may walk for centuries inside one call, by arithmetic on the same steps.
// Cancelled events and occurrences are left out. A TZID is looked up in ICU's zone database (also
// through Windows names, prefixed names and X-LIC-LOCATION); only an unknown
// name falls back to the file's own VTIMEZONE, and one without it is floating.
// Floating times and all-day dates are placed in the zone the caller reads in.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Preferences.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tirak {

namespace calendarfiles {
class ParseCache;
}

// An sRGB colour; the components are nominally 0 ... 1.
struct CalendarColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const CalendarColor&) const = default;
};

struct PersonalCalendar {
    std::string identifier; // derived from the file's path
    std::string title;      // X-WR-CALNAME, else the folder ("calendar.ics") or file name
    CalendarColor color;    // COLOR, X-APPLE-CALENDAR-COLOR, else the palette colour the store gave it
    std::filesystem::path file;

    bool operator==(const PersonalCalendar&) const = default;
};

// One occurrence of an event.
struct CalendarEvent {
    std::string calendarIdentifier;
    std::string eventIdentifier;      // the UID, or "#" and the event's place in its file when it has none
    std::optional<std::string> title; // absent when the event has no or an empty SUMMARY
    Date start;
    Date end;
    bool allDay = false;
    // The zone of a timed event's TZID (or UTC); for all-day events the zone
    // their dates were placed in; absent for floating and VTIMEZONE-only times.
    std::optional<TimeZoneID> timeZone;
    // The start the occurrence has by its rule; a moved occurrence keeps it.
    Date occurrenceDate;

    bool operator==(const CalendarEvent&) const = default;
};

// Thread-safe. The state behind the mutex is the subscribers and the folder
// watch; reads share what the process keeps of the files, one walk of a file
// at a time.
class CalendarStore {
public:
    struct Folders {
        std::filesystem::path dataHome;           // the evolution and korganizer folders lie under it
        std::vector<std::filesystem::path> added; // every .ics file under these

        // $XDG_DATA_HOME (else ~/.local/share) and the configuration's "calendarFolders".
        static Folders ofThisProcess();

        bool operator==(const Folders&) const = default;
    };

    // The configuration entry that adds calendar folders.
    static constexpr const char* foldersConfigurationKey = "calendarFolders";
    // The preference the connect step sets.
    static constexpr const char* readAccessKey = "personalCalendars.readAccess";
    // The files and folders the user chose (absolute paths, in the order chosen).
    static constexpr const char* sourcesKey = "personalCalendars.sources";
    static constexpr std::size_t mostSources = 64;
    // The palette colours given to calendars without their own, by identifier (see CalendarStoreColors.h).
    static constexpr const char* colorsKey = "personalCalendars.colors";

    // `preferences` holds the access flag and must outlive the store. What
    // reads keep of the files goes into `cache`, the process's own when none.
    CalendarStore(Folders folders, Preferences& preferences, calendarfiles::ParseCache* cache = nullptr);
    // Must not run inside one of the store's own change callbacks.
    ~CalendarStore();
    CalendarStore(const CalendarStore&) = delete;
    CalendarStore& operator=(const CalendarStore&) = delete;

    // True once connect() has recorded the user's consent, in any process.
    bool hasReadAccess() const;
    // Records that the user turned personal calendars on; false when the flag could not be written.
    bool connect();
    // The calendar files and folders the user chose.
    std::vector<std::filesystem::path> chosenSources() const;
    // Adds absolute paths of ".ics" files or folders to the chosen ones (a
    // path already chosen, a relative path or one past the limit is skipped);
    // false when the choice could not be saved.
    bool addSources(const std::vector<std::filesystem::path>& paths);

    // The calendar files that parse, in a fixed order: evolution, korganizer,
    // then the added folders in their order, each sorted by path. A file too
    // long to parse quickly is a calendar once it begins as one. Calendars
    // without a colour of their own get palette colours, remembered in the
    // preferences. A stop ends the list early.
    std::vector<PersonalCalendar> calendars(std::stop_token stop = {}) const;

    // What one read found, and which calendars it could not read whole.
    struct Read {
        std::vector<CalendarEvent> events;
        // The identifiers of the calendars some of whose occurrences were left
        // out, in the order asked: the read's work ran out (a stop, a file
        // longer than a read parses, or more series than a read walks), or
        // more than 10,000 occurrences overlap.
        std::vector<std::string> cutShort;
    };

    // The occurrences of the calendars' events that overlap start ... end
    // (both included), calendar by calendar in the given order, each in its
    // file's order and then by time. Floating times and all-day dates are
    // placed in `floatingZone`. At most 10,000 occurrences: when more
    // overlap, they are shared by need, first among the calendars, then
    // within each among its single events (as one) and each of its series,
    // each keeping its earliest up to a level the others raise with what
    // they leave. A cut read keeps each one's earliest, not the window's:
    // 20,000 yearly birthdays over a year keep about half of every month,
    // those first in their file.
    // The whole read does a bounded amount of work, about a second at most:
    // it parses only files changed since this process last read them, and a
    // file longer than its lines is read up to there. It ends early when
    // `stop` is asked for.
    Read read(Date start, Date end, const std::vector<PersonalCalendar>& calendars, const TimeZoneID& floatingZone,
              std::stop_token stop = {}) const;
    // Gives the heap that reads freed back to the system once they parsed many lines since the last
    // time (libical's trees of large files): some tens of milliseconds then, nothing otherwise. For the
    // thread that read, once the read's result is handed over.
    static void giveBackFreedMemory();
    // The occurrences of read().
    std::vector<CalendarEvent> events(Date start, Date end, const std::vector<PersonalCalendar>& calendars,
                                      const TimeZoneID& floatingZone) const;

    // Called on the store's watch thread (no Qt event loop needed), with no
    // lock held, after a calendar file appeared, changed or went away. The
    // first subscription starts the watch (inotify on the calendar folders).
    using ChangeCallback = std::function<void()>;
    using SubscriptionToken = std::uint64_t;
    SubscriptionToken subscribe(ChangeCallback callback);
    // After it returns the callback is not called again and no call is in
    // progress on another thread; a callback may unsubscribe itself.
    void unsubscribe(SubscriptionToken token);

private:
    struct WatchState;

    // The calendar files in the order of calendars(), parsed or not.
    std::vector<std::filesystem::path> calendarFiles() const;
    // Every folder whose change can change the calendars; missing ones through their nearest ancestor.
    std::vector<std::filesystem::path> watchedFolders() const;
    void startWatching();
    void watch(WatchState state);
    void notifySubscribers();

    const Folders folders_;
    Preferences& preferences_;
    calendarfiles::ParseCache& cache_;

    std::mutex mutex_;
    std::map<SubscriptionToken, ChangeCallback> subscribers_;
    SubscriptionToken nextToken_ = 1;
    // The watch is set up on the first subscriber's thread, so no change after subscribe() is missed.
    std::once_flag watchStarted_;
    std::thread watcher_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    // Held while callbacks run, so that unsubscribe can wait for a call in progress.
    std::recursive_mutex dispatchMutex_;
};

} // namespace tirak
