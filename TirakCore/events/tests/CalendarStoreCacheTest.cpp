// What the process keeps of the calendar files between reads.

#include "TirakCore/platform/CalendarStoreCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tirak {
namespace {

using namespace calendarfiles;
using namespace std::chrono_literals;

// A stamp long settled.
FileStamp stamp(std::int64_t size = 100)
{
    // Equal sizes give equal stamps, so a test can rebuild the stamp it kept a file under instead
    // of holding on to it.
    return {1, 2, size, 1'700'000'000'000'000'000, 1'700'000'000'000'000'000};
}

// Sets only what the cache tests depend on: the stamp, the line count, and whether the file was
// read to its end.
std::shared_ptr<SharedParse> parseOf(const FileStamp& of, std::int64_t lines, bool complete = true)
{
    ParsedFile parsed;
    parsed.stamp = of;
    parsed.lines = lines;
    parsed.complete = complete;
    return std::make_shared<SharedParse>(std::move(parsed));
}

TEST(CalendarParseCache, AKeptParseIsFoundOnlyWhileTheFileKeepsItsStamp)
{
    // The arguments are the bound on lines, the bound on files, and how long a file must have been
    // unchanged; zero switches that wait off.
    ParseCache cache(1000, 10, 0s);
    const auto parse = parseOf(stamp(), 10);
    cache.keep("/c.ics", parse);
    // Compares pointers: the cache hands back the very object it was given, not a copy.
    EXPECT_EQ(cache.parse("/c.ics", stamp()), parse);
    EXPECT_EQ(cache.parse("/other.ics", stamp()), nullptr);

    // Each copy differs from the kept stamp in one field, so a miss for each shows that every
    // field takes part in the match.
    FileStamp moved = stamp(), resized = stamp(), modified = stamp(), changed = stamp(), otherDevice = stamp();
    moved.inode = 3;
    resized.size = 101;
    modified.modifiedNanoseconds += 1;
    changed.changedNanoseconds += 1; // rewritten with the old modification time put back
    otherDevice.device = 9;
    for (const FileStamp& other : {moved, resized, modified, changed, otherDevice})
        EXPECT_EQ(cache.parse("/c.ics", other), nullptr);

    // The file's new state replaces the old one.
    cache.keep("/c.ics", changed, std::nullopt);
    EXPECT_EQ(cache.parse("/c.ics", stamp()), nullptr);
    const auto noCalendar = cache.description("/c.ics", changed);
    // The optional is nested: the outer level says whether anything is kept for this stamp, the
    // inner one is empty when the file is known to hold no calendar.
    ASSERT_TRUE(noCalendar.has_value());
    EXPECT_EQ(*noCalendar, std::nullopt);
}

TEST(CalendarParseCache, KeepsOnlyWholeSettledParsesWithinItsBoundOfLines)
{
    ParseCache cache(100, 10, 0s);
    cache.keep("/cut.ics", parseOf(stamp(), 10, false));
    // One line over the bound of 100, so it is refused even though the cache is empty.
    cache.keep("/long.ics", parseOf(stamp(), 101));
    EXPECT_EQ(cache.parse("/cut.ics", stamp()), nullptr);
    EXPECT_EQ(cache.parse("/long.ics", stamp()), nullptr);

    // A file changed within the last two seconds may change again without a new stamp.
    ParseCache settling(100, 10);
    FileStamp fresh = stamp();
    fresh.changedNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    settling.keep("/fresh.ics", parseOf(fresh, 10));
    settling.keep("/fresh.ics", fresh, CalendarDescription{{"id", "Fresh", {}, "/fresh.ics"}, std::nullopt});
    EXPECT_EQ(settling.parse("/fresh.ics", fresh), nullptr);
    EXPECT_EQ(settling.description("/fresh.ics", fresh), std::nullopt);

    // The least recently used parses go first; their descriptions stay.
    const CalendarDescription a{{"a", "A", {}, "/a.ics"}, 0x1A2B3C};
    cache.keep("/a.ics", stamp(), a);
    cache.keep("/a.ics", parseOf(stamp(), 40));
    cache.keep("/b.ics", parseOf(stamp(), 40));
    // This lookup is also a use: it makes /a.ics more recent than /b.ics, which decides what goes
    // next.
    ASSERT_NE(cache.parse("/a.ics", stamp()), nullptr);
    // Three parses of 40 lines make 120, over the bound of 100; dropping /b.ics brings the total
    // to 80.
    cache.keep("/c.ics", parseOf(stamp(), 40));
    EXPECT_NE(cache.parse("/a.ics", stamp()), nullptr);
    EXPECT_EQ(cache.parse("/b.ics", stamp()), nullptr);
    EXPECT_NE(cache.parse("/c.ics", stamp()), nullptr);
    EXPECT_EQ(cache.description("/a.ics", stamp()), std::optional<std::optional<CalendarDescription>>(a));
}

// What a stopped read leaves is freed by the next, not on its way out.
TEST(CalendarParseCache, HoldsWhatAStoppedReadLeavesUntilFreed)
{
    ParseCache cache(1000, 10, 0s);
    auto left = parseOf(stamp(), 10, false);
    // Watches without owning. Once `left` is moved into the cache, expiry depends on the cache
    // alone.
    const std::weak_ptr<SharedParse> watched = left;
    cache.leaveOver(std::move(left));
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(cache.parse("/c.ics", stamp()), nullptr);
    cache.freeLeftOver();
    EXPECT_TRUE(watched.expired());
}

TEST(CalendarParseCache, KeepsABoundedNumberOfFiles)
{
    ParseCache cache(1000, 2, 0s);
    cache.keep("/a.ics", stamp(), std::nullopt);
    cache.keep("/b.ics", parseOf(stamp(), 10));
    cache.keep("/c.ics", stamp(), std::nullopt);
    // The third file exceeds the bound of two, and /a.ics, the oldest, goes. Comparing with
    // nullopt tests the outer optional, so a miss here differs from the kept "no calendar" of
    // /c.ics below.
    EXPECT_EQ(cache.description("/a.ics", stamp()), std::nullopt);
    EXPECT_NE(cache.parse("/b.ics", stamp()), nullptr);
    EXPECT_NE(cache.description("/c.ics", stamp()), std::nullopt);
}

} // namespace
} // namespace tirak
