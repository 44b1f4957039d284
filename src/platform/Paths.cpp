/*
 * Works out the folders for saved data, config, cache and shipped content from the environment and
 * the program's own location. Writable folders come straight from an XDG variable or the home
 * folder, with an optional override for the data folder kept under a mutex. Shipped data is
 * searched: an ordered list of candidate folders is built, the source checkout is slotted in for a
 * program in its build folder, and the first candidate that passes the existence test wins. The
 * result also carries the places tried, so a failure can be explained.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#ifndef FK_ASSETS_DIR
#define FK_ASSETS_DIR ""
#endif
#ifndef FK_BUILD_DIR
#define FK_BUILD_DIR ""
#endif

namespace platform {
namespace {

// Guards gDataDirOverride; the environment lookups do not depend on it for their own state.
std::mutex gPathMutex;
std::optional<std::filesystem::path> gDataDirOverride;

// With the variable set to "/data" the result is "/data/frostknight"; otherwise the fallback goes
// below HOME, or below the current folder when HOME is unset or empty. Nothing is created.
std::filesystem::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  // XDG says relative values are invalid and must be ignored.
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "frostknight";
  const char* home = std::getenv("HOME");
  std::filesystem::path base = (home != nullptr && home[0] != '\0') ? std::filesystem::path(home)
                                                                    : std::filesystem::current_path();
  return base / fallbackBelowHome / "frostknight";
}

namespace fs = std::filesystem;

constexpr const char* kShareName = "frostknight";

// True when `path` is `folder` or lies below it, compared as written (no file-system calls, so that
// an installed program does not even look at its build folder).
bool LiesIn(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  const fs::path p = path.lexically_normal();
  // Compared part by part rather than as text, so "/a/bc" does not count as lying in "/a/b". A
  // trailing slash would leave an empty last part that matches nothing, hence the trimming below.
  fs::path f = folder.lexically_normal();
  if (!f.has_filename()) f = f.parent_path();  // "a/b/" -> "a/b"
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

// The shared-data folders for a program at `programFile`, best first.
std::vector<std::pair<fs::path, DataOrigin>> SharedFolders(const fs::path& programFile) {
  std::vector<std::pair<fs::path, DataOrigin>> folders;
  if (programFile.is_absolute() && programFile.has_parent_path()) {
    // Two steps up from the file: "/opt/x/bin/game" gives "/opt/x/share/frostknight". A relative
    // or empty program path adds no such entry.
    folders.emplace_back((programFile.parent_path().parent_path() / "share" / kShareName).lexically_normal(),
                         DataOrigin::BesideProgram);
  }
  folders.emplace_back(XdgFolder("XDG_DATA_HOME", ".local/share"), DataOrigin::XdgDataHome);
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = (dirs != nullptr && dirs[0] != '\0') ? dirs : "/usr/local/share:/usr/share";
  // Takes one entry off the front per round: "/a:/b" yields "/a", then "/b" with the list left
  // empty, which ends the loop.
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    // As with XDG_DATA_HOME, relative entries are invalid and skipped.
    if (!entry.empty() && entry.front() == '/') {
      folders.emplace_back(fs::path(entry) / kShareName, DataOrigin::XdgDataDirs);
    }
  }
  return folders;
}

// File-system errors, such as a folder that may not be entered, count as not found, so the search
// goes on to the next candidate instead of throwing.
bool Holds(const fs::path& candidate, const fs::path& marker) {
  std::error_code ec;
  if (!fs::exists(candidate, ec)) return false;
  return marker.empty() || fs::exists(candidate / marker, ec);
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
    // Made absolute now, so a later change of the current folder does not move the data.
    gDataDirOverride = std::filesystem::absolute(dir);
  }
}

std::filesystem::path EnsureDataDir() {
  const auto dir = DataDir();
  std::error_code ec;
  // Noted before creating, because afterwards a new folder and an old one look the same; the
  // permissions of an existing folder are left alone.
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  // The saved game is the player's own: a folder we make is closed to other users.
  if (!ec && !existed) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    // Failing to narrow the permissions is tolerated: the folder exists and can still be used.
    ec.clear();
  }
  // Also catches a plain file standing at that path.
  if (ec || !std::filesystem::is_directory(dir)) {
    throw std::runtime_error("cannot create the data folder " + dir.string() + ": " +
                             (ec ? ec.message() : std::string("not a folder")));
  }
  return dir;
}

std::filesystem::path ConfigDir() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

const char* DataOriginText(DataOrigin origin) {
  switch (origin) {
    case DataOrigin::Given: return "given";
    case DataOrigin::BesideProgram: return "beside the program";
    case DataOrigin::XdgDataHome: return "XDG_DATA_HOME";
    case DataOrigin::XdgDataDirs: return "XDG_DATA_DIRS";
    case DataOrigin::SourceCheckout: return "source checkout";
    case DataOrigin::Missing: break;
  }
  return "not found";
}

std::string DataLocation::Describe() const {
  if (origin != DataOrigin::Missing) return path.string() + " (" + DataOriginText(origin) + ")";
  std::string text = "not found in";
  for (std::size_t i = 0; i < searched.size(); ++i) text += (i == 0 ? " " : ", ") + searched[i].string();
  return text;
}

std::filesystem::path ProgramFile() {
  std::error_code ec;
  fs::path file = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : file;
}

DataLocation FindSharedData(const fs::path& programFile, const fs::path& buildDir, const fs::path& relative,
                            const fs::path& checkoutPath, const fs::path& marker) {
  auto folders = SharedFolders(programFile);
  if (!checkoutPath.empty() && LiesIn(programFile, buildDir)) {
    // A program in its build folder: its own checkout before any installed copy.
    const auto at = folders.empty() || folders.front().second != DataOrigin::BesideProgram ? folders.begin()
                                                                                            : folders.begin() + 1;
    // The empty path is a placeholder: the loop below uses checkoutPath whole for this origin,
    // without adding `relative` to it.
    folders.emplace(at, fs::path{}, DataOrigin::SourceCheckout);
  }
  DataLocation found;
  for (const auto& [folder, origin] : folders) {
    const fs::path candidate = origin == DataOrigin::SourceCheckout ? checkoutPath
                               : relative.empty()                   ? folder
                                                                    : folder / relative;
    // Recorded before the test, so a failed search lists every place tried and a successful one
    // ends with the match.
    found.searched.push_back(candidate);
    if (Holds(candidate, marker)) {
      found.path = candidate;
      found.origin = origin;
      return found;
    }
  }
  return found;
}

DataLocation FindSharedData(const fs::path& relative, const fs::path& checkoutPath, const fs::path& marker) {
  return FindSharedData(ProgramFile(), FK_BUILD_DIR, relative, checkoutPath, marker);
}

DataLocation FindContentDir(const fs::path& given) {
  if (!given.empty()) {
    DataLocation location;
    location.path = given;
    location.origin = DataOrigin::Given;
    location.searched.push_back(given);
    return location;
  }
  // The marker matters here: $XDG_DATA_HOME/frostknight is also the default folder for saved data,
  // and its mere existence must not make it pass as content.
  return FindSharedData({}, FK_ASSETS_DIR, "GameDatas");
}
std::filesystem::path CacheDir() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace platform
