// The frostknight program end to end: headless runs, and the errors it must stop on.
#ifdef FK_GAME_BINARY

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/GameServer.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using fktest::ReadBytes;
using fktest::WriteBytes;

class ProgramTest : public ::testing::Test {
protected:
  // Runs the game with these arguments; returns its exit code, its stderr in `errors`.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), FK_GAME_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A clean environment: headless SDL, config and data below the temp folder.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                    "HOME=" + dir.string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "XDG_DATA_HOME=" + (dir / "share").string()};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    errors = ReadBytes(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fktest::TempDir temp_{"fk-program-"};
  std::filesystem::path dir = temp_.Path();
  std::string errors;
};

TEST_F(ProgramTest, HeadlessRunSavesAScreenshotAndLogs) {
  const auto data = dir / "data";
  const auto shot = dir / "shot.png";
  ASSERT_EQ(Run({"--data-dir", data.string(), "--headless", "--frames", "3", "--screenshot", shot.string()}), 0)
      << errors;
  EXPECT_EQ(ReadBytes(shot).substr(1, 3), "PNG");
  EXPECT_NE(ReadBytes(data / "frostknight.log").find("霜原白骑士"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data / "frostknight.db"));
}

// The colour of one pixel of a PNG (red, green, blue), or nothing when the file does not read.
std::optional<std::array<int, 3>> PixelAt(const std::filesystem::path& png, int x, int y) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (loaded == nullptr) return std::nullopt;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr || x >= rgba->w || y >= rgba->h) {
    SDL_FreeSurface(rgba);
    return std::nullopt;
  }
  const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
  const std::array<int, 3> colour{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
  SDL_FreeSurface(rgba);
  return colour;
}

// Start-up against the game server on this machine, in as many headless frames as a screenshot run
// takes: it must reach its end (the player state read), not run out of frames before the server
// could answer. An international build asks for no consent, so nothing waits for a tap.
TEST_F(ProgramTest, AHeadlessRunAgainstALocalServerRunsStartUpToItsEnd) {
  GameServerOptions options;
  options.dataDir = dir / "server";
  std::filesystem::create_directories(options.dataDir);
  options.log = [](const std::string&) {};
  GameServer server(std::move(options));
  const int port = server.Start("127.0.0.1", 0);
  const auto data = dir / "data";
  const int code = Run({"--data-dir", data.string(), "--server", "http://127.0.0.1:" + std::to_string(port) + "/",
                        "--set", "build.channel=GooglePlay", "--headless", "--frames", "300"});
  server.Stop();
  ASSERT_EQ(code, 0) << errors;
  const std::string log = ReadBytes(data / "frostknight.log");
  const auto network = log.find("初始化网络");
  const auto done = log.find("启动完成");
  ASSERT_NE(network, std::string::npos) << log;
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_LT(network, done);
}

// The first launch shows the consent panel; its window and buttons are drawn even though the content
// ships no pictures for them yet.
TEST_F(ProgramTest, TheConsentPanelIsDrawnWithItsWindowAndButtons) {
  const auto data = dir / "data";
  const auto shot = dir / "consent.png";
  ASSERT_EQ(Run({"--data-dir", data.string(), "--headless", "--frames", "3", "--screenshot", shot.string(), "--set",
                 "window.width=1280", "--set", "window.height=720"}),
            0)
      << errors;
  const auto corner = PixelAt(shot, 4, 4);                    // the dimmed screen around the panel
  const auto window = PixelAt(shot, 640 - 380, 360 - 220);   // inside the window, away from any text
  const auto agree = PixelAt(shot, 640 + 137 + 60, 360 + 207);  // on the agree button, beside its label
  ASSERT_TRUE(corner && window && agree);
  auto brightness = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };
  EXPECT_GT(brightness(*window), brightness(*corner) + 60) << "the window has no background";
  EXPECT_GT((*agree)[0], (*agree)[2] + 60) << "the agree button is not drawn";  // gold: far more red than blue
}

TEST_F(ProgramTest, DefaultDataFolderFollowsXdg) {
  ASSERT_EQ(Run({"--headless"}), 0) << errors;
  EXPECT_TRUE(std::filesystem::exists(dir / "share" / "frostknight" / "frostknight.db"));
}

TEST_F(ProgramTest, DamagedStoreStopsTheGameAndStaysUntouched) {
  const auto data = dir / "data";
  std::filesystem::create_directories(data);
  const std::string garbage(4096, '\x5a');
  WriteBytes(data / "frostknight.db", garbage);
  EXPECT_EQ(Run({"--data-dir", data.string(), "--headless"}), 1);
  EXPECT_NE(errors.find((data / "frostknight.db").string()), std::string::npos) << errors;
  EXPECT_EQ(ReadBytes(data / "frostknight.db"), garbage);
}

TEST_F(ProgramTest, DamagedDataTablesStopStartUp) {
  const auto assets = dir / "assets" / "GameDatas";
  std::filesystem::create_directories(assets);
  WriteBytes(assets / "GameItemDatas", "not,a,valid,row\r\n");
  const auto data = dir / "data";
  EXPECT_EQ(Run({"--data-dir", data.string(), "--assets", (dir / "assets").string(), "--headless", "--frames", "3"}),
            3);
  EXPECT_NE(errors.find("数据表加载失败"), std::string::npos) << errors;
}

TEST_F(ProgramTest, BadCommandLinesAndSettingsAreRefused) {
  const auto bad = dir / "bad.json";
  WriteBytes(bad, "{\"server\": ");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--config", bad.string()}, 1, "bad.json"},
      {{"--frames", "3"}, 2, "--headless"},
      {{"--headless", "--frames", "0"}, 2, "--frames"},
      {{"--bogus"}, 2, "--bogus"},
      {{"--set", "message.key=short", "--headless"}, 1, "message.key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << c.args[0];
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(errors.find("short"), std::string::npos) << "a secret was printed";
  }
}

}  // namespace

#endif  // FK_GAME_BINARY
