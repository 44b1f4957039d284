#pragma once
// Where the game keeps its files on this machine.

#include <filesystem>
#include <string>
#include <vector>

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

// ---- shipped data ----------------------------------------------------------------------------------
// What the programs ship (the content tables, layouts, sounds, the server's defaults) lies in a
// shared-data folder "frostknight" below a "share" folder. A program looks for it, in this order:
//   1. beside itself: <folder of the executable>/../share/frostknight (so any install prefix works);
//   2. $XDG_DATA_HOME/frostknight (default ~/.local/share/frostknight);
//   3. <each folder of $XDG_DATA_DIRS>/frostknight (default /usr/local/share:/usr/share).
// Only a program that runs from its build folder also knows the source checkout (a path fixed when it
// was built); there the checkout comes right after 1., so that a build never plays the content of an
// older installed copy. An installed program never looks at the checkout.

enum class DataOrigin { Given, BesideProgram, XdgDataHome, XdgDataDirs, SourceCheckout, Missing };
// A few words for logs and --help texts: "given", "beside the program", ...
const char* DataOriginText(DataOrigin origin);

struct DataLocation {
  std::filesystem::path path;  // what was found; empty when Missing
  DataOrigin origin = DataOrigin::Missing;
  std::vector<std::filesystem::path> searched;  // where it was looked for, in order (for error texts)
  // "<path> (<origin>)", or "not found in <searched...>".
  std::string Describe() const;
};

// The running executable (/proc/self/exe); empty when the system does not tell.
std::filesystem::path ProgramFile();

// `relative` (a file or a folder) in the first shared-data folder that holds it, searched as above for
// a program at `programFile`. `checkoutPath` is the same thing in the source checkout; it is only used
// when `programFile` lies inside `buildDir` (both may be empty: no checkout fallback). `relative` may be
// empty: the shared-data folder itself, which then must hold `marker` (a path below it) to count.
DataLocation FindSharedData(const std::filesystem::path& programFile, const std::filesystem::path& buildDir,
                            const std::filesystem::path& relative, const std::filesystem::path& checkoutPath,
                            const std::filesystem::path& marker = {});
// The same for the running program and the build folder it was compiled in.
DataLocation FindSharedData(const std::filesystem::path& relative, const std::filesystem::path& checkoutPath,
                            const std::filesystem::path& marker = {});

// The game's content folder (the one holding GameDatas/): `given` (the --assets option, the
// paths.assetsDir setting) when not empty, whether it exists or not; otherwise the shared-data folder
// that holds GameDatas/, found as above, with the checkout's assets/ for a program in its build folder.
DataLocation FindContentDir(const std::filesystem::path& given = {});

}  // namespace platform
