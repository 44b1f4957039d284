// The game started headless against the real game server in this process (127.0.0.1, a free port),
// frames driven by the test. The native monotonic clock and the device clock follow the engine's
// fixed-step clock, so every wait is a frame count; the random source is seeded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Screen.h"
#include "engine/media/PlaceholderArt.h"
#include "net/Messages.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Settings.h"
#include "server/GameServer.h"
#include "shell/GameManager.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace hubtest {

inline const std::string kKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
constexpr std::int64_t kServerUnixNow = 1700000000;
// A word only the server refuses (the game's own table does not hold it).
inline const std::string kServerOnlyBannedWord = "冰龙";

// The companion server in this process.
class Server {
public:
    // acceptedVersions: the message versions the server takes (the game sends 3); any other asks
    // for an update.
    explicit Server(std::vector<int> acceptedVersions = {3});
    ~Server();
    int port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Uploads `count` made-up players (signed with the server's key) so the lists are full.
    void SeedPlayers(int count);

private:
    fktest::TempDir folder_{"fk_hub_server_"};
    fktest::CapturedLog log_;
    std::unique_ptr<fktest::LoopbackServer> server_;
    int port_ = 0;
};

// A base address where nothing listens.
std::string DeadBase();

struct GameOptions {
    int width = 1920;
    int height = 1080;
    std::function<void(platform::Settings&)> adjust;
};

// The game, headless, over a save folder that outlives it (a restart is a second Game on the same
// folder).
class Game {
public:
    Game(const std::filesystem::path& dataDir, const std::string& base, GameOptions options = {});
    ~Game();

    engine::App& App() { return *app_; }
    GameManager& Manager() { return *manager_; }
    engine::ScreenStack& Screens() { return *manager_->Screens(); }
    platform::Settings& Settings() { return settings_; }

    // One frame (after briefly waiting for running transfers so loopback answers land promptly).
    void Frame();
    void Frames(int n);
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 3000);
    // Frames until the server link has nothing in flight.
    bool Settle(int maxFrames = 3000);

    // Taps a node by its path from the scene root, then runs two frames (input, then the queued
    // screen changes). False when the node is not shown.
    bool Tap(const std::string& path);
    // Taps the input field, types the text, presses Enter.
    bool Type(const std::string& path, const std::string& text);

    // Start-up from a brand-new (or existing) save to the hub; consents when asked.
    bool StartToHub();
    std::string Top();
    bool IsShowing(const std::string& screen);
    std::string TextAt(const std::string& path);
    bool NodeShown(const std::string& path);

    bool SelectShowing();
    std::string SelectText();
    // The prompt line's text while it floats ("" when hidden).
    std::string PromptText();

    bool Screenshot(const std::string& name);

    std::vector<std::string> errorLines;
    std::vector<std::string> infoLines;

private:
    platform::Settings settings_;
    std::optional<platform::KeyValueStore> store_;
    platform::HttpClient http_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::PlaceholderArt> art_;  // made after the display, gone before it
    GameManager* manager_ = nullptr;
};


void ResetGameStatics();

}  // namespace hubtest
