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
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            found.push_back(it->path());
    }
    // Shallow paths first, then path order, so the first entry per name is the one to keep.
    std::sort(found.begin(), found.end(), [this](const fs::path& a, const fs::path& b) {
        const auto depth = [this](const fs::path& p) {
            const auto relative = p.lexically_relative(folder_);
            return std::distance(relative.begin(), relative.end());
        };
        const auto da = depth(a);
        const auto db = depth(b);
        return da != db ? da < db : a < b;
    });
    for (const auto& path : found)
        files_.emplace(path.filename().string(), path);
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
