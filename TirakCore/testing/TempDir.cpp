/*
 * Gives tests scratch folders, whole-file reads and writes, and an environment cut off from the
 * user's own folders. The redirected home is itself a TempDir, held in a static so that it
 * outlasts the call and goes at normal exit.
 */
#include "TirakCore/testing/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tirak::testing {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "tirak-test-XXXXXX").string();
    // mkdtemp fills in the X's inside the buffer, so path_ can be taken from it only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void isolateUserFolders()
{
    static TempDir home;
    const auto set = [](const char* name, const fs::path& value) {
        fs::create_directories(value);
        ::setenv(name, value.c_str(), 1);
    };
    set("HOME", home.path());
    set("XDG_DATA_HOME", home / "data");
    set("XDG_CONFIG_HOME", home / "config");
    set("XDG_CACHE_HOME", home / "cache");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A missing or empty file gives an empty string.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<fs::path> copiesSetAside(const fs::path& file)
{
    std::vector<fs::path> kept;
    // Throws if `file` has no existing parent folder.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
            kept.push_back(entry.path());
    return kept;
}

} // namespace tirak::testing
