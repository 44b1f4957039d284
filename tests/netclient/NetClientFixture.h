// The game started headless against servers on loopback: the real game server in-process on a free
// port, or a scripted stand-in whose answers a test chooses. Frames are driven by the test; the
// native monotonic clock follows the engine's fixed-step clock, so every wait is a frame count.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "net/Messages.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Settings.h"
#include "server/GameServer.h"
#include "shell/GameManager.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace nc {

inline const std::string kKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
inline const std::string kOtherKey = "FFEEDDCCBBAA99887766554433221100";
constexpr std::int64_t kServerUnixNow = 1700000000;  // 2023-11-14 22:13:20 UTC

struct TempFolder : fktest::TempDir {
    TempFolder() : fktest::TempDir("fk-netclient-") {}
};

// The companion server, in this process, on 127.0.0.1 and a free port.
class RealServer {
public:
    explicit RealServer(std::vector<int> acceptedVersions = {3}, std::string key = kKey);
    ~RealServer();
    int port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // The leaderboard as the server keeps it, asked with the server's own key.
    std::optional<RankingDataResponse> Ranking(const std::string& userId);
    std::vector<std::string> Log();

private:
    TempFolder folder_;
    std::string key_;
    fktest::CapturedLog log_;
    std::unique_ptr<fktest::LoopbackServer> server_;
    int port_ = 0;
};

// A scripted server: each path answers with what the test sets (status and body), and counts hits.
class FakeServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    FakeServer();
    ~FakeServer();
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void Set(const std::string& path, Reply reply);
    int Hits(const std::string& path);
    // The last body POSTed to a path.
    std::string LastBody(const std::string& path);

private:
    httplib::Server http_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> bodies_;
    int port_ = 0;
};

// A port on which nothing listens (bound and closed again).
int ClosedPort();

// The game, headless: settings pointing at `base`, a store in a temporary folder, the full start-up
// scene. Records what the server link shows.
class Game {
public:
    struct Question {
        std::string text;
        std::string button;
    };

    explicit Game(const std::string& base, std::function<void(platform::Settings&)> adjust = {});
    ~Game();

    engine::App& App() { return *app_; }
    GameManager& Manager() { return *manager_; }
    platform::Settings& Settings() { return settings_; }
    const std::filesystem::path& DataDir() const { return folder_.path(); }

    // One frame (after waiting briefly for running transfers, so loopback answers land in the
    // frame they are ready for).
    void Frame();
    // Frames until pred holds; false when maxFrames ran out.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 3000);
    // Frames until the server link has no request in flight.
    bool Settle(int maxFrames = 3000);

    bool WaitPanelShowing();
    bool SelectShowing();
    std::string SelectText();
    std::string SelectButton(int index);
    void PressSelect(int index);
    void TapSelectBackground();

    std::vector<RankingDataResponse> rankings;  // what reached the ranking panel
    std::vector<std::string> openedUrls;
    std::vector<std::string> errorLines;
    std::vector<std::string> infoLines;

private:
    TempFolder folder_;
    platform::Settings settings_;
    std::optional<platform::KeyValueStore> store_;
    platform::HttpClient http_;
    std::unique_ptr<engine::App> app_;
    GameManager* manager_ = nullptr;
};

// Clears every static part the game start-up touches.
void ResetGameStatics();

}  // namespace nc
