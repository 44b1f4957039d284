#include "platform/Paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace {

std::mutex gPathMutex;
std::optional<std::filesystem::path> gDataDirOverride;

std::filesystem::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  // XDG says relative values are invalid and must be ignored.
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "frostknight";
  const char* home = std::getenv("HOME");
  std::filesystem::path base = (home != nullptr && home[0] != '\0') ? std::filesystem::path(home)
                                                                    : std::filesystem::current_path();
  return base / fallbackBelowHome / "frostknight";
}

}  // namespace

std::filesystem::path DataDir() {
  std::lock_guard lock(gPathMutex);
  if (gDataDirOverride) return *gDataDirOverride;
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

void SetDataDir(const std::filesystem::path& dir) {
  std::lock_guard lock(gPathMutex);
  if (dir.empty()) {
    gDataDirOverride.reset();
  } else {
    gDataDirOverride = std::filesystem::absolute(dir);
  }
}

std::filesystem::path EnsureDataDir() {
  const auto dir = DataDir();
  std::error_code ec;
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  // The saved game is the player's own: a folder we make is closed to other users.
  if (!ec && !existed) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    ec.clear();
  }
  if (ec || !std::filesystem::is_directory(dir)) {
    throw std::runtime_error("cannot create the data folder " + dir.string() + ": " +
                             (ec ? ec.message() : std::string("not a folder")));
  }
  return dir;
}

std::filesystem::path ConfigDir() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path CacheDir() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace platform
