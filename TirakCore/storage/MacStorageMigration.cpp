#include "TirakCore/storage/MacStorageMigration.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/storage/ExclusiveFile.h"
#include "TirakCore/tasks/TaskStore.h"

#include <array>

namespace tirak {

namespace fs = std::filesystem;

namespace {

// Caches copied only where the shared folder has none; the last one no part of
// the programs reads any more, but it belongs to the user's data.
constexpr std::array<const char*, 4> cacheFiles{"fiat-rates.json", "markets.json", "portfolio-market-history.json",
                                                "dollar-alert-state.json"};

fs::path standardized(const fs::path& path)
{
    auto normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
    return normal;
}

bool sameLocation(const fs::path& a, const fs::path& b)
{
    if (standardized(a) == standardized(b)) return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

bool somethingAt(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

void copyCache(const fs::path& source, const fs::path& target)
{
    if (!somethingAt(source) || somethingAt(target)) return;
    const FileContents contents = readFileContents(source);
    // A cache too large to read would fail every later import; its service rebuilds it anyway.
    if (contents.error && contents.error->kind == FileError::Kind::tooLarge) return;
    if (contents.error) throw StorageImportError(contents.error->message);
    if (!contents.bytes) throw StorageImportError("cannot read " + source.string());
    const auto error = writeFileWithoutOverwriting(target, *contents.bytes);
    if (error == std::errc::file_exists) return; // the other program wrote it meanwhile
    if (error) throw StorageImportError("cannot write " + target.string() + ": " + error.message());
}

} // namespace

void MacStorageMigration::migrate(const fs::path& from, const fs::path& to)
{
    const fs::path marker = to / markerName;
    if (sameLocation(from, to)) return;
    if (somethingAt(marker)) return;
    if (!somethingAt(from)) return;

    if (somethingAt(from / "tasks.sqlite")) TaskStore(to / "tasks.sqlite").importPrivateBoard(from / "tasks.sqlite");
    if (somethingAt(from / "portfolio-holdings.json"))
        PortfolioDocument::importPrivateHoldings(from / "portfolio-holdings.json", to / "portfolio-holdings.json");
    for (const char* name : cacheFiles) copyCache(from / name, to / name);

    if (const auto error = atomicWrite(marker, {})) throw StorageImportError(error->message);
}

} // namespace tirak
