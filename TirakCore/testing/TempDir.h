#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tirak::testing {

// A fresh folder removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Points HOME and the XDG folders at a fresh temporary folder for the whole
// test process (children inherit it), and fixes the time zone to UTC.
void isolateUserFolders();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

// The copies of a damaged `file` set aside beside it ("<name>.unreadable-<time>").
std::vector<std::filesystem::path> copiesSetAside(const std::filesystem::path& file);

} // namespace tirak::testing
