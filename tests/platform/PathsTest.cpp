/*
 * Builds a miniature install tree per test and checks which folder or file the shared data lookup
 * picks. SetUp saves three environment variables and aims them at the tree, and TearDown puts them
 * back, so the tests share process state and must not run side by side in one process. Each lookup
 * test creates some candidate folders, calls FindSharedData with a program path and a build
 * folder, then compares the returned path, the origin or the list of searched places. The program
 * paths are only names: no executable is created at them.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::DataOrigin;
using platform::FindSharedData;

// A machine in a temporary folder: an install prefix, a home, two system data folders, a build folder
// and a checkout. The XDG variables point into it for the test's lifetime.
class SharedDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Values are copied into strings before the first setenv, because the pointer from getenv may
    // stop being valid once the environment changes. An empty optional records that a variable was
    // unset, which differs from set but empty.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // The relative entry comes first on purpose: a lookup that accepted it would list a place that
    // is not absolute, which a later test checks for.
    setenv("XDG_DATA_DIRS", ("relative/share:" + (root / "sys1").string() + ":" + (root / "sys2").string()).c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Makes <folder>/GameDatas/ and returns the folder.
  fs::path Content(const fs::path& folder) const {
    fs::create_directories(folder / "GameDatas");
    return folder;
  }

  fktest::TempDir temp_{"fk-paths-"};
  // Members are initialised in declaration order, so temp_ must stay above root, and root above
  // the paths built from it.
  fs::path root = temp_.Path();
  fs::path installed = root / "prefix" / "bin" / "frostknight";
  fs::path buildDir = root / "build";
  // Lies below buildDir, while installed does not; that difference decides whether the checkout
  // may be used.
  fs::path built = root / "build" / "src" / "app" / "frostknight";
  fs::path checkout = root / "checkout" / "assets";
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SharedDataTest, SearchOrderIsBesideTheProgramThenXdgHomeThenXdgDirs) {
  struct Case {
    std::vector<fs::path> present;  // folders that hold the content
    fs::path expected;
    DataOrigin origin;
  };
  const fs::path beside = root / "prefix" / "share" / "frostknight";
  const fs::path home = root / "home" / ".local" / "share" / "frostknight";
  const fs::path sys1 = root / "sys1" / "frostknight";
  const fs::path sys2 = root / "sys2" / "frostknight";
  // Each case drops the strongest folder of the case before, so the next one in rank has to win:
  // with all four present the program's neighbour is expected, with only sys2 left the last XDG
  // entry.
  const Case cases[] = {
      {{beside, home, sys1, sys2}, beside, DataOrigin::BesideProgram},
      {{home, sys1, sys2}, home, DataOrigin::XdgDataHome},
      {{sys1, sys2}, sys1, DataOrigin::XdgDataDirs},
      {{sys2}, sys2, DataOrigin::XdgDataDirs},
  };
  for (const auto& c : cases) {
    // Clears what the previous case made. Without this, prefix/share/frostknight from the first
    // case would still win in the second. Removing a folder that does not exist is no error.
    fs::remove_all(root / "prefix");
    fs::remove_all(root / "home");
    fs::remove_all(root / "sys1");
    fs::remove_all(root / "sys2");
    for (const auto& folder : c.present) Content(folder);
    // The checkout holds the content in every case, yet must not be reported, since the installed
    // program is outside buildDir.
    const auto found = FindSharedData(installed, buildDir, {}, Content(checkout), "GameDatas");
    EXPECT_EQ(found.path, c.expected) << found.Describe();
    EXPECT_EQ(found.origin, c.origin) << found.Describe();
  }
}

TEST_F(SharedDataTest, XdgDataHomeVariableWinsOverTheHomeDefaultAndRelativeEntriesAreSkipped) {
  const fs::path xdgHome = root / "xdg-home";
  setenv("XDG_DATA_HOME", xdgHome.c_str(), 1);
  // Both home folders hold the content, so only the variable can decide between them.
  Content(root / "home" / ".local" / "share" / "frostknight");
  Content(xdgHome / "frostknight");
  auto found = FindSharedData(installed, buildDir, {}, {}, "GameDatas");
  EXPECT_EQ(found.path, xdgHome / "frostknight");

  // A relative XDG_DATA_HOME is invalid: the home default counts again.
  setenv("XDG_DATA_HOME", "relative/home", 1);
  found = FindSharedData(installed, buildDir, {}, {}, "GameDatas");
  EXPECT_EQ(found.path, root / "home" / ".local" / "share" / "frostknight");
  // Covers both relative values at once: the XDG_DATA_HOME just set and the first XDG_DATA_DIRS
  // entry from SetUp.
  for (const auto& place : found.searched) EXPECT_TRUE(place.is_absolute()) << place;
}

TEST_F(SharedDataTest, AFolderWithoutTheMarkerIsNotTheContent) {
  // The player's own data folder is $XDG_DATA_HOME/frostknight too: saves, no tables.
  fs::create_directories(root / "home" / ".local" / "share" / "frostknight");
  Content(root / "sys2" / "frostknight");
  // Two places are passed over here: the home folder exists but has no GameDatas, and sys1 was
  // never created.
  const auto found = FindSharedData(installed, buildDir, {}, {}, "GameDatas");
  EXPECT_EQ(found.path, root / "sys2" / "frostknight");
}

TEST_F(SharedDataTest, OnlyAProgramInsideItsBuildFolderFallsBackToTheCheckout) {
  Content(checkout);
  Content(root / "sys2" / "frostknight");  // an older installed copy
  struct Case {
    fs::path program;
    DataOrigin origin;
  };
  // The last two programs catch comparisons made on plain text. "build-other" begins with "build"
  // but is another folder, and build/../prefix/frostknight begins with the build folder's path but
  // resolves to prefix/frostknight.
  const Case cases[] = {
      {built, DataOrigin::SourceCheckout},                                  // the checkout before installed copies
      {installed, DataOrigin::XdgDataDirs},                                 // installed: never the checkout
      {root / "build-other" / "frostknight", DataOrigin::XdgDataDirs},      // a sibling folder is not the build
      {root / "build" / ".." / "prefix" / "frostknight", DataOrigin::XdgDataDirs},
  };
  for (const auto& c : cases) {
    const auto found = FindSharedData(c.program, buildDir, {}, checkout, "GameDatas");
    EXPECT_EQ(found.origin, c.origin) << c.program << ": " << found.Describe();
    // The checkout must be absent from the search list too, not merely lose to sys2.
    if (c.origin != DataOrigin::SourceCheckout) {
      for (const auto& place : found.searched) EXPECT_NE(place, checkout) << c.program;
    }
  }
  // With no installed copy at all, an installed program finds nothing rather than the checkout.
  fs::remove_all(root / "sys2");
  const auto missing = FindSharedData(installed, buildDir, {}, checkout, "GameDatas");
  EXPECT_EQ(missing.origin, DataOrigin::Missing);
  EXPECT_TRUE(missing.path.empty());
  EXPECT_EQ(missing.Describe().find(checkout.string()), std::string::npos) << missing.Describe();
  EXPECT_NE(missing.Describe().find((root / "prefix" / "share" / "frostknight").string()), std::string::npos)
      << missing.Describe();
}

TEST_F(SharedDataTest, FilesBelowTheSharedFolderAreFoundTheSameWay) {
  const fs::path table = root / "prefix" / "share" / "frostknight" / "server" / "PingBiCiKu";
  temp_.Write("prefix/share/frostknight/server/PingBiCiKu", "&,=\r\n");
  const fs::path checkoutTable = checkout / "GameDatas" / "PingBiCiKu";
  auto found = FindSharedData(installed, buildDir, "server/PingBiCiKu", checkoutTable);
  EXPECT_EQ(found.path, table);
  EXPECT_EQ(found.origin, DataOrigin::BesideProgram);
  // The table written under prefix does not help this program, because its own location is
  // build/src/app and nothing was placed in the home or system folders.
  found = FindSharedData(built, buildDir, "server/PingBiCiKu", checkoutTable);
  EXPECT_EQ(found.origin, DataOrigin::Missing) << "the checkout's table does not exist here";
}

TEST_F(SharedDataTest, GivenContentFolderWinsEvenWhenMissing) {
  Content(root / "prefix" / "share" / "frostknight");
  // The elsewhere folder is never created, so getting it back shows that a given folder is
  // returned without a check that it exists.
  const auto found = platform::FindContentDir(root / "elsewhere");
  EXPECT_EQ(found.path, root / "elsewhere");
  EXPECT_EQ(found.origin, DataOrigin::Given);
}

TEST(ProgramFile, NamesTheRunningExecutable) {
  const auto file = platform::ProgramFile();
  ASSERT_TRUE(file.is_absolute()) << file;
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  // Tied to the name of the test executable: renaming that build target means changing this text.
  EXPECT_EQ(file.filename(), "fk_test_platform");
}

}  // namespace
