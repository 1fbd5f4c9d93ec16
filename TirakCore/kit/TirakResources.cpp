#include "TirakCore/kit/TirakResources.h"

#include <algorithm>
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

std::optional<fs::path> TirakResources::locateBundle(const fs::path& executable)
{
    std::error_code error;
    const fs::path beside = executable.parent_path() / bundleName;
    if (fs::is_directory(beside, error))
        return beside;
    const fs::path source(TIRAK_SOURCE_RESOURCES);
    if (fs::is_directory(source, error))
        return source;
    return std::nullopt;
}

const ResourceBundle& TirakResources::bundle()
{
    static const ResourceBundle bundle = [] {
        std::error_code error;
        const auto folder = locateBundle(fs::read_symlink("/proc/self/exe", error));
        if (!folder) {
            std::cerr << "unable to find bundle named Tirak_TirakCore" << std::endl;
            std::abort();
        }
        return ResourceBundle(*folder);
    }();
    return bundle;
}

} // namespace tirak
