#pragma once
// The game's full start-up: the scene (game manager, common panels, interface manager) and the
// start-up hooks over the real parts - data tables, player state, rules, the server link and the
// platform bridge.
//
//   GameManager* manager = BuildStartUpScene(app.Root(), app.GetCanvas(), services);
//
// builds everything; the game manager then runs the sequence from its first frame on.
#include <optional>
#include <string>

#include "net/Messages.h"
#include "rules/GameServices.h"
#include "shell/GameManager.h"

namespace engine {
class Canvas;
class Node;
}  // namespace engine
namespace platform {
class Settings;
}

// What the leaderboard screen (above the shell) offers the server link: the screen named
// "RankingPanel" implements it, and leaderboard answers go to it by that name.
class RankingAnswerSink {
public:
    static constexpr const char* kScreenName = "RankingPanel";
    virtual ~RankingAnswerSink() = default;
    virtual void RefreshPanel(const RankingDataResponse& response) = 0;
};

// What the rules ask of the shell: the player-summary upload, the store-review prompt, the
// rewarded-ad count and the floating prompt line.
class ShellGameServices : public IGameServices {
public:
    void UploadPlayerData() override;
    void RequestStoreReview() override;
    void ReportRewardedAd() override;
    void ShowPrompt(std::string_view text, bool isError) override;
};

// The player summary of the live player state; nothing before the player state was read.
std::optional<UploadPlayerDataRequest> MakeUploadPlayerDataRequest();

// Points the static parts at the process's services: the store, the assets, the device id, the
// rules' clock and timer routine, the server link (addresses, hooks) and the native layer.
void ConnectStartUpParts(const GameServices& services);

// The start-up hooks of the game manager over the real parts.
StartUpHooks MakeGameStartUpHooks(const GameServices& services);

// The common panels (prompt, select, wait, privacy) that are not registered yet, under `root`.
void CreateCommonPanels(engine::Node& root, const platform::Settings* settings);

// Connects the parts, creates the game manager, the common panels and the interface manager.
GameManager* BuildStartUpScene(engine::Node& root, engine::Canvas& canvas, const GameServices& services);

// With a game server on this machine (a loopback base address), the public time service and the two
// probes that still have their built-in addresses move to the server's stand-ins
// ("timeservice/now.xml", "probe/china", "probe/world"), so the game plays without the internet.
// Returns true when anything was changed.
bool PointAtLocalServer(platform::Settings& settings);
bool IsLoopbackAddress(const std::string& url);
