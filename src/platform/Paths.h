#pragma once
// Where the game keeps its files on this machine.

#include <filesystem>

namespace platform {

// The data folder: $XDG_DATA_HOME/frostknight/ (fallback ~/.local/share/frostknight/) unless
// SetDataDir() chose another (the --data-dir option, tests). Not created by this call.
std::filesystem::path DataDir();
void SetDataDir(const std::filesystem::path& dir);
// Creates the data folder (and parents) if missing; returns it. Throws std::runtime_error
// naming the folder when it cannot be created.
std::filesystem::path EnsureDataDir();

// The config folder: $XDG_CONFIG_HOME/frostknight/ (fallback ~/.config/frostknight/).
std::filesystem::path ConfigDir();
// The cache folder ($XDG_CACHE_HOME/frostknight, default ~/.cache/frostknight): things the game can make
// again (generated pictures). Not created by this call.
std::filesystem::path CacheDir();

}  // namespace platform
