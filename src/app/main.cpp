// frostknight: the game.
//
//   frostknight [--config FILE] [--set key=value]... [--server URL] [--data-dir DIR] [--assets DIR]
//               [--headless --frames N [--screenshot FILE]] [--dump-settings] [--help]
//               [--battle LEVEL | --dungeon ID] [--formation "heroId:level:star,..."] [--seed N]
//               [--open SCREEN] [--script FILE] [--agree-privacy]

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StartUpWiring.h"
#include "app/BattleLauncher.h"
#include "app/ScriptRunner.h"
#include "data/CommonFunctions.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/media/AnimationView.h"
#include "engine/media/PlaceholderArt.h"
#include "net/Envelope.h"
#include "platform/HttpClient.h"
#include "platform/InstanceLock.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "shell/GameArt.h"
#include "shell/GameManager.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/ShellComponents.h"
#include "shell/StartUp.h"

namespace {

constexpr const char* kUsage =
    "usage: frostknight [options]\n"
    "  --config FILE        settings file (default: $XDG_CONFIG_HOME/frostknight/settings.json)\n"
    "  --set KEY=VALUE      override one setting (repeatable)\n"
    "  --server URL         game server base address\n"
    "  --data-dir DIR       where the saved game and the log live\n"
    "  --assets DIR         the game's content folder\n"
    "  --headless           run without a window\n"
    "  --frames N           with --headless: run N frames, then stop\n"
    "  --screenshot FILE    with --headless: save a PNG of the last frame\n"
    "  --dump-settings      print the settings (secrets masked) and stop\n"
    "  --battle LEVEL       open this campaign level's battle directly (for designers and testing)\n"
    "  --dungeon ID         open this dungeon's battle directly\n"
    "  --formation TEAM     with --battle/--dungeon: \"heroId:level:star,...\" (up to five heroes) in a\n"
    "                       throwaway save instead of the saved formation\n"
    "  --open SCREEN        once start-up is done, open this screen by its name (e.g. CallHeroPanel)\n"
    "  --script FILE        play the player's actions in FILE (see docs/script.md), then stop; a failed\n"
    "                       expectation stops with exit code 4 and the line number\n"
    "  --seed N             seed the game's random source (a battle with --battle/--dungeon is seeded\n"
    "                       as frostknight-sim --seed N does: the same seed gives the same battle)\n"
    "  --agree-privacy      agree to the user agreement and the privacy policy (assets/docs/) without\n"
    "                       the consent panel, for runs without a window; kept like a tap on 同意\n"
    "  --help               this text\n";

// How long a headless frame waits at most for running requests.
constexpr int kHeadlessRequestWaitMs = 20;

struct Options {
  bool headless = false;
  int frames = 1;
  std::optional<std::string> screenshot;
  bool dumpSettings = false;
  bool help = false;
  std::optional<std::string> open;
  std::optional<std::string> script;
  std::optional<std::uint64_t> seed;
  bool agreePrivacy = false;
};

class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool framesGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
      return args[++i];
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames") {
      const std::string text = value();
      int frames = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
      if (error != std::errc() || end != text.data() + text.size() || frames < 1) {
        throw UsageError("--frames needs a positive number, got \"" + text + "\"");
      }
      options.frames = frames;
      framesGiven = true;
    } else if (arg == "--seed") {
      const std::string text = value();
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError("--seed needs a whole number, got \"" + text + "\"");
      }
      options.seed = seed;
    } else if (arg == "--screenshot") {
      options.screenshot = value();
    } else if (arg == "--open") {
      options.open = value();
    } else if (arg == "--script") {
      options.script = value();
    } else if (arg == "--agree-privacy") {
      options.agreePrivacy = true;
    } else if (arg == "--dump-settings") {
      options.dumpSettings = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      throw UsageError("unknown option \"" + arg + "\"");
    }
  }
  if (!options.headless && (framesGiven || options.screenshot)) {
    throw UsageError("--frames and --screenshot need --headless");
  }
  return options;
}

// What the generated pictures depend on besides their paths: this program's build and the tables that
// give their labels (names, kinds, qualities). A change of either makes new pictures.
std::string ArtRecipeKey(const std::filesystem::path& assets) {
  std::string key = "frostknight-art-1";
  std::error_code ec;
  auto stamp = [&](const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file, ec);
    const auto time = std::filesystem::last_write_time(file, ec);
    key += "|" + file.filename().string() + ":" + std::to_string(ec ? 0 : size) + ":" +
           std::to_string(ec ? 0 : time.time_since_epoch().count());
  };
  stamp(std::filesystem::read_symlink("/proc/self/exe", ec));
  std::vector<std::filesystem::path> tables;
  for (const auto& entry : std::filesystem::directory_iterator(assets / "GameDatas", ec)) tables.push_back(entry.path());
  std::sort(tables.begin(), tables.end());
  for (const auto& table : tables) stamp(table);
  return key;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "frostknight: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::Settings settings;
  Options options;
  bool movedToLocalServer = false;
  std::optional<BattleLaunchOptions> battleLaunch;
  try {
    std::vector<std::string> rest;
    settings = platform::Settings::FromCommandLine(args, &rest);
    battleLaunch = TakeBattleLaunchOptions(rest);
    options = ParseOptions(rest);
    if (options.help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    settings.Validate();
    // A game server on this machine (scripts/play) also stands in for the time service and probes.
    movedToLocalServer = PointAtLocalServer(settings);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "frostknight: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const std::invalid_argument& error) {  // a malformed --battle/--dungeon/--formation
    std::fprintf(stderr, "frostknight: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const platform::SettingsError& error) {
    return Fail(error.what());
  }
  // The two keys shared with the game server come from the settings (built-in defaults otherwise).
  CommonFunctions::CryptKey = settings.CryptKey();
  if (!ServerCommonDefine::SetMd5Key(settings.MessageKey())) {
    return Fail(std::string("setting ") + platform::Settings::kMessageKey + " is not a valid key");
  }
  if (options.dumpSettings) {
    std::fputs(settings.Dump().c_str(), stdout);
    return 0;
  }
  // A script is read before anything starts, so a typo stops the run at once.
  ScriptRunner script;
  if (options.script) {
    std::string why;
    if (!script.LoadFile(*options.script, &why)) {
      std::fprintf(stderr, "frostknight: %s\n", why.c_str());
      return 2;
    }
  }
  if (options.open && engine::ScreenRegistry::Find(*options.open) == nullptr) {
    std::string names;
    for (const auto& name : engine::ScreenRegistry::Names()) names += " " + name;
    std::fprintf(stderr, "frostknight: no screen named \"%s\"; known screens:%s\n", options.open->c_str(), names.c_str());
    return 2;
  }

  if (options.seed) CommonFunctions::SetRandomSeed(*options.seed);
  // A run without a window shows no browser either (the documents open in the in-game reader).
  if (options.headless) platform::SetBrowserAllowed(false);

  // Data folder, log file and the saved game.
  if (!settings.DataDir().empty()) platform::SetDataDir(settings.DataDir());
  std::filesystem::path dataDir;
  try {
    dataDir = platform::EnsureDataDir();
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  if (!platform::Log::OpenFile(dataDir / "frostknight.log")) {
    platform::Log::Error("cannot open the log file in " + dataDir.string());
  }
  platform::Log::AddSecret(settings.CryptKey());
  platform::Log::AddSecret(settings.MessageKey());
  for (const auto& key : settings.UnknownKeys()) platform::Log::Error("未知的设置项: " + key);
  engine::SetLogSink([](bool isError, const std::string& line) {
    if (isError) {
      platform::Log::Error(line);
    } else {
      platform::Log::Info(line);
    }
  });

  platform::InstanceLock instanceLock(dataDir / "frostknight.lock");
  if (!instanceLock.Acquired()) {
    return Fail("another frostknight is already running with the data folder " + dataDir.string());
  }

  std::optional<platform::KeyValueStore> store;
  try {
    store.emplace(dataDir / "frostknight.db");
  } catch (const platform::StoreError& error) {
    // The file is left as it is, so the player's data can still be rescued.
    return Fail(std::string(error.what()) + " (the file was not changed)");
  }

  // The content: --assets / the setting, else beside the program, the XDG data folders (or, for a build,
  // its checkout); the start-up sequence reads the same folder through the setting.
  const auto content = platform::FindContentDir(settings.GetString(platform::Settings::kAssetsDir));
  if (!std::filesystem::is_directory(content.path)) {
    return Fail("content folder " + (content.path.empty() ? content.Describe() : content.path.string() + " not found"));
  }
  platform::Log::Info("content folder: " + content.Describe());
  settings.Set(platform::Settings::kAssetsDir, content.path.string());
  engine::Resources::SetRoot(content.path.string());

  engine::AppConfig config;
  config.headless = options.headless;
  config.title = "霜原白骑士";
  config.width = static_cast<int>(settings.GetInt(platform::Settings::kWindowWidth, 1280));
  config.height = static_cast<int>(settings.GetInt(platform::Settings::kWindowHeight, 720));
  config.referenceResolution = {GameManager::kReferenceWidth, GameManager::kReferenceHeight};
  // The screen fitting rule from the first frame on (also for --battle, which has no game manager).
  config.matchByAspect = true;
  platform::HttpClient http;
  engine::App app(config);
  if (!app.Ok()) return Fail("cannot start the display: " + app.Error());

  // Pictures the content does not ship yet are drawn by the generated art instead of staying empty
  // boxes (panel windows, buttons, frames). Made after the display, gone before it.
  engine::PlaceholderArt art;
  RegisterGameArt(art);  // the game's own picture families over the engine's generic ones
  // Pictures that are slow to paint are kept for the next start (a folder of its own with --data-dir).
  art.SetDiskCache(((!settings.DataDir().empty() ? dataDir / "cache" : platform::CacheDir()) / "art").string(),
                   ArtRecipeKey(content.path));
  art.Install();
  engine::Resources::ClearCache();
  // Component types that layout files name: the engine's media views and the shell's panels and cells.
  engine::RegisterMediaComponents();
  RegisterShellComponents();

  if (battleLaunch) {
    // A battle straight from the command line: no start-up sequence, the result screen ends the run.
    BattleLaunchRun run;
    run.store = &*store;
    run.seed = options.seed;
    run.maxFrames = options.headless ? options.frames : 0;
    if (options.screenshot) run.screenshot = *options.screenshot;
    int code = RunBattleLaunch(app, *battleLaunch, run);
    try {
      store->Save();
    } catch (const platform::StoreError& error) {
      code = Fail(error.what());
    }
    engine::SetLogSink(nullptr);
    platform::Log::CloseFile();
    return code;
  }

  GameServices services{&settings, &*store, &http};
  platform::Log::Info("霜原白骑士 " + settings.AppVersion() + " (" + settings.Channel() + ") 启动");
  if (movedToLocalServer) platform::Log::Info("本机游戏服务器: 时间服务与网络探测改用 " + settings.ServerBaseUrl());
  // The game manager, the common panels and the platform bridge; the sequence starts on the first frame.
  GameManager* manager = BuildStartUpScene(app.Root(), app.GetCanvas(), services);
  if (options.agreePrivacy) {
    if (auto* privacy = FindPanel<PrivacyPolicyPanel>()) privacy->agreedBeforehand = true;
  }

  int exitCode = 0;
  int frames = 0;
  // Headless frames are a fixed step and take almost no real time: while requests run, give them a
  // moment (at most kHeadlessRequestWaitMs a frame), so that scripted and counted frames see the
  // server's answers instead of ending before any could arrive. --open waits for the end of start-up.
  bool openPending = options.open.has_value();
  app.SetBeforeFrame([&] {
    if (options.headless && http.Running() > 0) http.Wait(kHeadlessRequestWaitMs);
    if (openPending && manager->Stage() == StartUpStage::Running && manager->Screens() != nullptr) {
      openPending = false;
      manager->Screens()->Push(*options.open);
    }
  });
  try {
    if (options.script) {
      const ScriptResult result = script.Run(app);
      if (!result.ok) {
        platform::Log::Error(result.message);
        std::fprintf(stderr, "frostknight: %s\n", result.message.c_str());
        exitCode = 4;
      } else {
        platform::Log::Info("脚本完成: " + *options.script);
      }
    }
    while (!options.script && !app.QuitRequested()) {
      if (options.headless && frames >= options.frames) break;
      app.RunPacedFrame();  // headless: just the frame; in a window it waits when nothing moves
      ++frames;
      if (platform::QuitRequested()) app.Quit();
      if (!manager->StartUpError().empty()) break;
    }
  } catch (const platform::StoreError& error) {
    // The disk refused a save: stop rather than play on with changes that are not kept.
    platform::Log::Error(error.what());
    engine::SetLogSink(nullptr);
    return Fail(std::string("saving failed, the game stops: ") + error.what());
  }

  app.SetBeforeFrame(nullptr);
  // Why the game ends, for whoever reads the log afterwards.
  if (!manager->StartUpError().empty()) {
    platform::Log::Info("退出游戏: 启动失败");
  } else if (platform::QuitRequested()) {
    platform::Log::Info("退出游戏: 玩家选择退出");
  } else if (options.script) {
    platform::Log::Info(exitCode == 0 ? "退出游戏: 脚本已完成" : "退出游戏: 脚本未通过");
  } else if (app.QuitRequested()) {
    platform::Log::Info("退出游戏: 窗口已关闭");
  } else {
    platform::Log::Info("退出游戏: 已运行 " + std::to_string(frames) + " 帧 (--frames)");
  }
  if (!manager->StartUpError().empty()) {
    // Nothing was written over the player's data; the log says what is damaged.
    Fail(manager->StartUpError() + " (see " + (dataDir / "frostknight.log").string() + ")");
    exitCode = 3;
  }
  if (options.screenshot && !app.SaveScreenshot(*options.screenshot)) {
    exitCode = Fail("cannot save the screenshot " + *options.screenshot);
  }
  try {
    store->Save();  // anything still pending on a normal quit
  } catch (const platform::StoreError& error) {
    exitCode = Fail(error.what());
  }
  engine::SetLogSink(nullptr);
  platform::Log::CloseFile();
  return exitCode;
}
