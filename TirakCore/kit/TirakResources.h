#pragma once

// The core library's resource bundle: the folder "Tirak_TirakCore.bundle"
// beside the running program, as the build lays it out, or else the source
// tree's resource folder. Everything read from files (occasion data, fonts,
// artwork) is looked up here by name and extension.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class ResourceBundle {
public:
    // Indexes the folder once; the bundle does not change while programs run.
    explicit ResourceBundle(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // The file "name.extension" (just "name" when the extension is empty), or
    // none when the bundle lacks it. A file at the top of the bundle wins over
    // one in a subfolder; among subfolders the first in path order wins.
    std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension) const;

private:
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path, std::less<>> files_;
};

struct TirakResources {
    static constexpr std::string_view bundleName = "Tirak_TirakCore.bundle";

    // Found once per process. A program without a bundle is a packaging
    // fault: it says "unable to find bundle named Tirak_TirakCore" and which
    // folders it searched on standard error, and exits with status 1.
    static const ResourceBundle& bundle();

    // Where bundle() looks, first match wins: beside the executable, then the
    // source tree's folder.
    static std::vector<std::filesystem::path> searchedFolders(const std::filesystem::path& executable,
                                                              const std::filesystem::path& sourceFolder = TIRAK_SOURCE_RESOURCES);
    // The first of the searched folders that exists; none when neither does.
    static std::optional<std::filesystem::path> locateBundle(const std::filesystem::path& executable,
                                                             const std::filesystem::path& sourceFolder = TIRAK_SOURCE_RESOURCES);
    // The bundle located as above, or the message and exit status 1.
    static ResourceBundle openBundle(const std::filesystem::path& executable,
                                     const std::filesystem::path& sourceFolder = TIRAK_SOURCE_RESOURCES);
};

} // namespace tirak
