#pragma once

// The user's folders as the freedesktop conventions place them.

#include <filesystem>
#include <optional>

namespace tirak {

// The home folder the user database records for this process's user. It is the
// same for every process of the user, whatever $HOME says.
std::optional<std::filesystem::path> userDatabaseHome();

// $XDG_DATA_HOME when absolute, else ~/.local/share (the user database's home when $HOME is unset).
std::filesystem::path dataHome();

// $XDG_CONFIG_HOME when absolute, else ~/.config (the user database's home when $HOME is unset).
std::filesystem::path configHome();

// $XDG_CACHE_HOME when absolute, else ~/.cache (the user database's home when $HOME is unset).
std::filesystem::path cacheHome();

} // namespace tirak
