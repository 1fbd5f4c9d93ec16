// An iCalendar file in a calendar folder, read for one month as the agenda does.

#include "FuzzSupport.h"

#include "TirakCore/platform/CalendarStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tirak;

namespace {

// The store is given a reference to the preferences, so they are declared before it: members are
// destroyed in reverse order, and the store goes first.
struct Setup {
    std::filesystem::path folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<CalendarStore> store;

    Setup()
    {
        // mkdtemp replaces the six X characters in place, so the string holds the real folder name
        // afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tirak-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "calendars");
        preferences = std::make_unique<Preferences>(folder / "preferences.json");
        store = std::make_unique<CalendarStore>(CalendarStore::Folders{folder / "data", {folder / "calendars"}}, *preferences);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once per process; later inputs only replace the calendar file.
    static Setup setup;
    {
        // The inner block closes the stream, so the bytes are on file before the store reads them.
        std::ofstream out(setup.folder / "calendars" / "c.ics", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const Date start = fuzz::now();
    (void)setup.store->events(start, start + std::chrono::days(31), setup.store->calendars(), TimeZoneID{"Asia/Tehran"});
    return 0;
}
