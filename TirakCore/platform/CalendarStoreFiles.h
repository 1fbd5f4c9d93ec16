#pragma once

// The calendar files on disk: finding them, parsing them with libical, their
// titles and colours, and what the store's watch compares and listens to.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreLimits.h"
#include "TirakCore/platform/SharedFile.h"

#include <libical/ical.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirak::calendarfiles {

struct IcalDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponent = std::unique_ptr<icalcomponent, IcalDeleter>;

struct ParsedFile {
    IcalComponent root;
    std::vector<icalcomponent*> calendars; // the VCALENDARs, owned by root
    // False when the parse stopped before the end of the file: the components
    // read whole before that point are there, the one it was in is not.
    bool complete = true;
    std::int64_t lines = 0; // parsed, a measure of the memory the tree holds
    FileStamp stamp;        // of the file as it was read
};

bool isCalendarFileName(const std::filesystem::path& file);
bool isRegularFile(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
std::vector<std::filesystem::path> sortedEntries(const std::filesystem::path& folder, bool recursive);

// The file parsed line by line within the lines `limits` grants. None for a
// file that is missing, too large or, parsed whole, no calendar; a parse cut
// short may hold no calendar yet.
std::optional<ParsedFile> parseFile(const std::filesystem::path& file, calendarexpansion::ReadLimits& limits);

// A calendar as its file describes it; the store gives its colour.
struct CalendarDescription {
    PersonalCalendar calendar;
    std::optional<std::uint32_t> ownColor; // 0xRRGGBB, when the file names one

    bool operator==(const CalendarDescription&) const = default;
};

// The calendar a file's first VCALENDAR describes.
CalendarDescription describe(const std::filesystem::path& file, icalcomponent* calendar);

// What identifies the state of every calendar file; a change of it is a change of the calendars.
using Fingerprint = std::vector<std::pair<std::string, FileStamp>>;
Fingerprint fingerprintOf(const std::vector<std::filesystem::path>& files);

// The folder itself when it exists, else its nearest existing ancestor, so
// that its creation is noticed.
std::filesystem::path existingFolderOrAncestor(std::filesystem::path folder);
// Makes the inotify watches those of `wanted`.
void rewatch(int inotify, std::map<std::filesystem::path, int>& watches, const std::vector<std::filesystem::path>& wanted);
// Reads every pending inotify event; true when there was any.
bool drain(int inotify);

} // namespace tirak::calendarfiles
