// A preferences file as another program (or a damaged disk) may leave it:
// read, then written over by a change.

#include "FuzzSupport.h"

#include "TirakCore/platform/Preferences.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tirak;

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tirak-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = folder() / "preferences.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Preferences preferences(file);
    (void)preferences.allValues();
    (void)preferences.set("fuzz.flag", true);
    (void)Preferences(file).allValues();
    return 0;
}
