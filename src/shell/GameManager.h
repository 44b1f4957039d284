#pragma once
// The one scene-level object that starts the game and then serves every screen as the registry
// of panels and the host of long-lived routines (GameManager::insta).
//
// Start-up, once per launch:
//   creation      register insta, culture-independent formatting, keep the screen awake,
//                 fit the screen to the canvas, read the player settings
//   first frame   load the data tables, ask for privacy consent, then InitNetWork
//   InitNetWork   wait for the network, the server time and the server configuration
//   result 0/1/2  go on to the anti-addiction check, or offer a retry
//   DoGameStart   read the player state (save slot 2), open the main hub, start the tutorial
// Each stage that belongs to another part of the game is a hook in StartUpHooks; a hook left
// empty is skipped, so the sequence runs end to end before every part exists.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Routine.h"

namespace engine {
class Canvas;
class ScreenStack;
}
namespace platform {
class HttpClient;
class KeyValueStore;
class Settings;
}

// The process-wide services the game reaches through the game manager. Owned by main.
struct GameServices {
  platform::Settings* settings = nullptr;
  platform::KeyValueStore* store = nullptr;
  platform::HttpClient* http = nullptr;  // polled by the game manager once per frame
};

// How the canvas is fitted to a screen: which side is matched and the canvas's logical size.
struct ScreenFit {
  float matchWidthOrHeight = 0.0f;  // 0 matches the width, 1 the height
  float realWidth = 0.0f;
  float realHeight = 0.0f;
};

// A screen relatively wider than the reference (refY * W > refX * H) matches the height;
// any other, equal included, matches the width. The matched side keeps its reference length,
// the other follows the screen's aspect ratio.
ScreenFit FitScreenToCanvas(float refX, float refY, float screenWidth, float screenHeight);

enum class StartUpStage : std::uint8_t {
  Fitting,          // created, waiting for the first frame
  AwaitingConsent,  // the privacy panel is up
  Probing,          // network wait running
  NetworkError,     // result 1: retry question shown
  TimeError,        // result 2: retry question shown
  FetchingTime,     // retry of the server time only
  AntiAddiction,    // result 0: real-name check running
  Running,          // DoGameStart done
};

const char* StartUpStageName(StartUpStage stage);

// What the start-up sequence calls into the rest of the game. Later parts fill these when they
// join; every hook is optional.
struct StartUpHooks {
  // Creation: GameCore::ReadPlayerSetData (music, sounds, privacy consent).
  std::function<void()> readPlayerSetData;
  // First frame: GameDatas::LoadGameDatas. Returns false (after logging) when the tables are
  // damaged; start-up stops there.
  std::function<bool()> loadGameDatas;
  // First frame: PrivacyPolicyPanel::ShowPanel(continuation). Runs the continuation at once when
  // consent was given before or the build is international.
  std::function<void(std::function<void()> continuation)> showPrivacyPolicy;
  // InitNetWork: WebController::WaitNetworkEnab(handler); the handler gets 0, 1 or 2.
  std::function<void(std::function<void(int code)> handler)> waitNetworkEnable;
  // Retry after result 2: WebController::StartGetServerTime (reports to the same handler).
  std::function<void()> startGetServerTime;
  // The wait panel (WaitPanel) shown or hidden.
  std::function<void(bool show)> showWaitPanel;
  // SelectPanel::ShowPanel in its one-button form, background tap not closing it.
  std::function<void(const std::string& text, const std::string& button, std::function<void()> onButton)>
      showOneButtonQuestion;
  // GameDatas::serverConfigData.IsAntiAddiction(channelId): true when the check must run.
  std::function<bool()> isAntiAddiction;
  // InterfaceManager::DoAntiAddiction(success, skip).
  std::function<void(std::function<void()> success, bool skip)> doAntiAddiction;
  // DoGameStart: PlayerDatas::ReadPlayerDatas(slot). Returns false (after logging) when the saved
  // state cannot be read; start-up stops there and nothing is written over it.
  std::function<bool(int saveSlot)> readPlayerDatas;
  // StartGamePanel::ShowPanle.
  std::function<void()> showMainHub;
  // GuidePanel::StartGuide (a routine hosted here).
  std::function<void()> startGuide;
};

class GameManager : public engine::Component {
public:
  static GameManager* insta;

  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  static constexpr int kStartUpSaveSlot = 2;
  static constexpr const char* kStartUpFailedText = "初始化数据失败，请确保网络通畅且为最新正版。";
  static constexpr const char* kRetryButtonText = "重  试";
  // The log line that marks the end of start-up (the player state is read, the hub is up).
  static constexpr const char* kStartUpDoneLog = "启动完成";

  // The canvas to fit: given, or found at the root of the owner's tree when attached.
  explicit GameManager(StartUpHooks hooks = {}, engine::Canvas* canvas = nullptr, GameServices services = {});
  ~GameManager() override;
  GameManager(const GameManager&) = delete;

  StartUpHooks& Hooks() { return hooks_; }
  const GameServices& Services() const { return services_; }
  platform::Settings* GetSettings() const { return services_.settings; }
  platform::KeyValueStore* GetStore() const { return services_.store; }
  platform::HttpClient* GetHttp() const { return services_.http; }
  StartUpStage Stage() const { return stage_; }
  // Why start-up stopped (damaged data tables or saved state); empty while all is well.
  const std::string& StartUpError() const { return startUpError_; }

  // ---- the start-up sequence ----
  void RunCreationStage();    // at creation (OnAttach)
  void RunFirstFrameStage();  // on the first Update
  void InitNetWork();         // after consent, and as the retry after result 1
  void OnStartUpResult(int code);
  void DoGameStart();         // after a successful anti-addiction check

  // ---- screen fitting ----
  // Fits the canvas to its current screen size (at creation and whenever the size changes).
  void FitScreen();
  engine::Canvas* GetCanvas() const { return canvas_; }
  float realWidth = kReferenceWidth;   // canvas logical size in layout units
  float realHeight = kReferenceHeight;

  // ---- panel registry ----
  // Screens register their panel (node and, if it is one, its panel component) under a name
  // such as "startGamePanel"; later lookups get nullptr once the node is destroyed.
  void RegisterPanel(const std::string& name, engine::Node* node, engine::Component* panel = nullptr);
  void UnregisterPanel(const std::string& name);
  engine::Node* GetPanelNode(const std::string& name) const;
  template <typename T>
  T* GetPanel(const std::string& name) const {
    return dynamic_cast<T*>(GetPanelComponent(name));
  }
  engine::Component* GetPanelComponent(const std::string& name) const;

  // ---- screens ----
  // The game's one screen stack (on the root canvas node; made when the game manager is attached).
  engine::ScreenStack* Screens() const { return screens_; }

  // ---- long-lived routines (live as long as the game manager) ----
  engine::RoutineHandle StartRoutine(engine::Routine routine) { return routines_.StartRoutine(std::move(routine)); }
  void StopAllRoutines() { routines_.StopAllRoutines(); }

  // ---- engine hooks ----
  void OnAttach() override;
  void OnDetach() override;
  void Update(const engine::FrameTime& time) override;
  const char* TypeName() const override { return "GameManager"; }

private:
  struct PanelEntry {
    engine::NodeRef node;
    engine::Component* panel = nullptr;
  };

  void SetStage(StartUpStage stage);

  StartUpHooks hooks_;
  engine::Canvas* canvas_ = nullptr;
  GameServices services_;
  StartUpStage stage_ = StartUpStage::Fitting;
  std::string startUpError_;
  bool created_ = false;
  bool firstFrameDone_ = false;
  float fittedWidth_ = 0.0f;
  float fittedHeight_ = 0.0f;
  std::unordered_map<std::string, PanelEntry> panels_;
  engine::RoutineHost routines_;
  engine::ScreenStack* screens_ = nullptr;
};
