#pragma once

// What this process keeps of the calendar files between reads, known by each
// file's stamp so that only a changed file is parsed again: every file's
// description (or that it is no calendar), and the parsed form of files read
// whole, up to a bound on the lines they hold (a parsed line takes some
// hundreds of bytes, and so does an event filed by its start; a rule kept some
// thousands). A file changed too recently for its stamp to show a next
// change is not kept.

#include "TirakCore/platform/CalendarStoreExpansion.h"
#include "TirakCore/platform/CalendarStoreFiles.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tirak::calendarfiles {

// A parsed file that reads share. libical keeps its iterators inside the tree,
// so a walk holds `walking`. The first read files the events for its zone and
// leaves in the tree only the series.
struct SharedParse {
    explicit SharedParse(ParsedFile file)
        : parsed(std::move(file))
    {
    }

    // About the memory held, in parsed lines.
    std::int64_t weight() const { return parsed.lines + (events ? events->lineChange() : 0); }

    ParsedFile parsed;
    std::mutex walking;
    // Under `walking`; set once, when all events were read.
    std::optional<calendarexpansion::FileEvents> events;
};

class ParseCache {
public:
    // As many as one read parses: any file read whole is kept once its events are filed, unless the
    // series it keeps hold more than that (a rule weighs some ten lines), and what is kept stays within
    // what a read parsing that much holds anyway (some 300 bytes a line: 90 MB).
    static constexpr std::int64_t mostLines = calendarexpansion::linesPerRead;
    static constexpr std::size_t mostFiles = 1024;
    // File times tick coarsely: a write within the tick of the last one may leave the stamp as it was.
    static constexpr std::chrono::seconds settling{2};

    // The one every store of this process uses.
    static ParseCache& ofThisProcess();

    explicit ParseCache(std::int64_t lines = mostLines, std::size_t files = mostFiles,
                        std::chrono::nanoseconds settle = settling);
    ParseCache(const ParseCache&) = delete;
    ParseCache& operator=(const ParseCache&) = delete;

    // The kept parse of the file in this state, or null.
    std::shared_ptr<SharedParse> parse(const std::filesystem::path& file, const FileStamp& stamp);
    // The kept description of the file in this state: none when not kept, an
    // empty one when the file is no calendar.
    std::optional<std::optional<CalendarDescription>> description(const std::filesystem::path& file,
                                                                const FileStamp& stamp);

    // A complete parse, kept when it fits; the least recently used go first.
    // A parse kept again after its events were filed is weighed anew.
    void keep(const std::filesystem::path& file, std::shared_ptr<SharedParse> parse);
    void keep(const std::filesystem::path& file, const FileStamp& stamp, std::optional<CalendarDescription> description);

    // Holds a parse that a stopped read leaves, for freeLeftOver: a large tree takes tens of milliseconds
    // to free, which a read asked to stop should not spend before it returns.
    void leaveOver(std::shared_ptr<SharedParse> parse);
    // Frees what stopped reads left.
    void freeLeftOver();

private:
    struct Entry {
        FileStamp stamp;
        std::optional<std::optional<CalendarDescription>> description;
        std::shared_ptr<SharedParse> parse;
        std::list<std::filesystem::path>::iterator use;
        std::int64_t weight = 0; // of the parse when kept
    };

    bool settled(const FileStamp& stamp) const;
    // The entry for the file in this state, made or renewed, as the most recently used.
    Entry& entryFor(const std::filesystem::path& file, const FileStamp& stamp,
                    std::vector<std::shared_ptr<SharedParse>>& dropped);
    // Drops the least recently used until the bounds hold; the parses dropped go into `dropped`.
    void trim(std::vector<std::shared_ptr<SharedParse>>& dropped);

    const std::int64_t mostLines_;
    const std::size_t mostFiles_;
    const std::chrono::nanoseconds settle_;

    std::mutex mutex_;
    std::map<std::filesystem::path, Entry> entries_;
    std::list<std::filesystem::path> uses_; // most recent first
    std::int64_t lines_ = 0;
    std::vector<std::shared_ptr<SharedParse>> leftOver_;
};

} // namespace tirak::calendarfiles
