#include "TirakCore/kit/TirakResources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

ResourceBundle::ResourceBundle(fs::path folder)
    : folder_(std::move(folder))
{
    std::error_code error;
    struct Found {
        int depth;
        fs::path path;
    };
    std::vector<Found> found;
    for (fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            found.push_back({it.depth(), it->path()});
    }
    // Shallow paths first, then path order, so the first entry per name is the
    // one to keep. The depth comes from the walk: working it out from the path
    // in every comparison took longer than the rest of opening the bundle.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.path < b.path;
    });
    for (const auto& entry : found)
        files_.emplace(entry.path.filename().string(), entry.path);
}

std::optional<fs::path> ResourceBundle::url(std::string_view name, std::string_view extension) const
{
    std::string file(name);
    if (!extension.empty())
        file.append(".").append(extension);
    const auto it = files_.find(file);
    if (it == files_.end())
        return std::nullopt;
    return it->second;
}

std::vector<fs::path> TirakResources::searchedFolders(const fs::path& executable, const fs::path& sourceFolder)
{
    return {executable.parent_path() / bundleName, sourceFolder};
}

std::optional<fs::path> TirakResources::locateBundle(const fs::path& executable, const fs::path& sourceFolder)
{
    std::error_code error;
    for (const fs::path& folder : searchedFolders(executable, sourceFolder))
        if (fs::is_directory(folder, error)) return folder;
    return std::nullopt;
}

ResourceBundle TirakResources::openBundle(const fs::path& executable, const fs::path& sourceFolder)
{
    if (const auto folder = locateBundle(executable, sourceFolder)) return ResourceBundle(*folder);
    // A packaging fault, not a crash: say where we looked and stop without a core dump.
    std::cerr << "unable to find bundle named Tirak_TirakCore; searched:";
    for (const fs::path& folder : searchedFolders(executable, sourceFolder)) std::cerr << ' ' << folder.string();
    std::cerr << std::endl;
    std::fflush(nullptr);
    // No static destructors: other threads may still be running.
    std::_Exit(1);
}

const ResourceBundle& TirakResources::bundle()
{
    static const ResourceBundle bundle = [] {
        std::error_code error;
        return openBundle(fs::read_symlink("/proc/self/exe", error));
    }();
    return bundle;
}

} // namespace tirak
