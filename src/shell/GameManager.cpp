#include "shell/GameManager.h"

#include <locale>

#include "engine/App.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "platform/HttpClient.h"
#include "platform/Native.h"
#include "shell/SoundController.h"

GameManager* GameManager::insta = nullptr;

ScreenFit FitScreenToCanvas(float refX, float refY, float screenWidth, float screenHeight) {
  ScreenFit fit;
  if (refX <= 0.0f || refY <= 0.0f || screenWidth <= 0.0f || screenHeight <= 0.0f) {
    // No usable size yet (a minimised window): keep the reference canvas.
    fit.realWidth = refX;
    fit.realHeight = refY;
    return fit;
  }
  // Both products in single precision, as the rule is stated.
  const float wide = refY * screenWidth;
  const float tall = refX * screenHeight;
  if (wide > tall) {
    fit.matchWidthOrHeight = 1.0f;
    fit.realHeight = refY;
    fit.realWidth = screenWidth / screenHeight * refY;
  } else {
    fit.matchWidthOrHeight = 0.0f;
    fit.realWidth = refX;
    fit.realHeight = screenHeight / screenWidth * refX;
  }
  return fit;
}

const char* StartUpStageName(StartUpStage stage) {
  switch (stage) {
    case StartUpStage::Fitting: return "Fitting";
    case StartUpStage::AwaitingConsent: return "AwaitingConsent";
    case StartUpStage::Probing: return "Probing";
    case StartUpStage::NetworkError: return "NetworkError";
    case StartUpStage::TimeError: return "TimeError";
    case StartUpStage::FetchingTime: return "FetchingTime";
    case StartUpStage::AntiAddiction: return "AntiAddiction";
    case StartUpStage::Running: return "Running";
  }
  return "?";
}

GameManager::GameManager(StartUpHooks hooks, engine::Canvas* canvas, GameServices services)
    : hooks_(std::move(hooks)), canvas_(canvas), services_(services) {}

GameManager::~GameManager() {
  if (insta == this) insta = nullptr;
}

void GameManager::OnAttach() {
  if (canvas_ == nullptr && Owner() != nullptr) canvas_ = Owner()->RootCanvas();
  if (Owner() != nullptr) {
    // Screens live on the root, beside the game manager, so their paths are "Canvas/<ScreenName>/...".
    engine::Node* root = Owner()->Root();
    screens_ = root->GetComponent<engine::ScreenStack>();
    if (screens_ == nullptr) screens_ = root->AddComponent<engine::ScreenStack>();
    // Every button bound through a screen's binder plays its click through the sound controller.
    screens_->SetClickSound([](int cue) { SoundController::PlayButtonSound(static_cast<enSoundType>(cue)); },
                           static_cast<int>(enSoundType::Cj001));
  }
  RunCreationStage();
}

void GameManager::OnDetach() {
  routines_.StopAllRoutines();
  if (insta == this) insta = nullptr;
}

void GameManager::Update(const engine::FrameTime&) {
  // Finished requests report here, on the main thread, before the routines resume.
  if (services_.http != nullptr) services_.http->Poll();
  if (!firstFrameDone_) {
    firstFrameDone_ = true;
    RunFirstFrameStage();
  }
  // The window may have been resized since the last frame.
  if (canvas_ != nullptr) {
    const engine::Vec2 screen = canvas_->ScreenSize();
    if (screen.x != fittedWidth_ || screen.y != fittedHeight_) FitScreen();
  }
}

void GameManager::SetStage(StartUpStage stage) {
  stage_ = stage;
}

void GameManager::RunCreationStage() {
  if (created_) return;
  created_ = true;
  // 1. The single access point for every screen.
  insta = this;
  // 2. Numbers and dates format and parse the same way on every machine.
  std::locale::global(std::locale::classic());
  // 3. The display stays on while the game runs.
  engine::KeepScreenAwake();
  // 4. The canvas follows the screen's aspect ratio.
  FitScreen();
  // 5. Music, sounds and privacy consent.
  if (hooks_.readPlayerSetData) hooks_.readPlayerSetData();
  SetStage(StartUpStage::Fitting);
}

void GameManager::RunFirstFrameStage() {
  if (hooks_.loadGameDatas && !hooks_.loadGameDatas()) {
    startUpError_ = "数据表加载失败，游戏无法启动";
    engine::LogError(startUpError_);
    return;
  }
  if (hooks_.showPrivacyPolicy) {
    SetStage(StartUpStage::AwaitingConsent);
    hooks_.showPrivacyPolicy([this] { InitNetWork(); });
  } else {
    InitNetWork();
  }
}

void GameManager::InitNetWork() {
  // A retry question left on screen after a late probe success let start-up go on: pressing its
  // button must not run the network stage (and the anti-addiction check) a second time.
  if (stage_ == StartUpStage::AntiAddiction || stage_ == StartUpStage::Running) return;
  engine::Log("初始化网络");
  SetStage(StartUpStage::Probing);
  if (!hooks_.waitNetworkEnable) {
    OnStartUpResult(0);  // no server link in this build: nothing to wait for
    return;
  }
  hooks_.waitNetworkEnable([this](int code) { OnStartUpResult(code); });
  if (hooks_.showWaitPanel) hooks_.showWaitPanel(true);
}

void GameManager::OnStartUpResult(int code) {
  // Once the sequence has moved past the network stage, late results change nothing.
  if (stage_ == StartUpStage::AntiAddiction || stage_ == StartUpStage::Running) return;
  if (hooks_.showWaitPanel) hooks_.showWaitPanel(false);
  switch (code) {
    case 0: {
      SetStage(StartUpStage::AntiAddiction);
      const bool skip = hooks_.isAntiAddiction ? !hooks_.isAntiAddiction() : false;
      if (hooks_.doAntiAddiction) {
        hooks_.doAntiAddiction([this] { DoGameStart(); }, skip);
      } else {
        DoGameStart();
      }
      break;
    }
    case 1:
      SetStage(StartUpStage::NetworkError);
      if (hooks_.showOneButtonQuestion) {
        hooks_.showOneButtonQuestion(kStartUpFailedText, kRetryButtonText, [this] { InitNetWork(); });
      }
      break;
    case 2:
      SetStage(StartUpStage::TimeError);
      if (hooks_.showOneButtonQuestion) {
        hooks_.showOneButtonQuestion(kStartUpFailedText, kRetryButtonText, [this] {
          // Like the network retry: a question left on screen after start-up went on by another
          // wait must not fetch the time again (whose answer would run the start a second time).
          if (stage_ == StartUpStage::AntiAddiction || stage_ == StartUpStage::Running) return;
          // The network is known to be up: only the server time is fetched again.
          if (hooks_.showWaitPanel) hooks_.showWaitPanel(true);
          SetStage(StartUpStage::FetchingTime);
          if (hooks_.startGetServerTime) {
            hooks_.startGetServerTime();
          } else {
            OnStartUpResult(0);
          }
        });
      }
      break;
    default:
      engine::LogError("未知的启动结果: " + std::to_string(code));
      break;
  }
}

void GameManager::DoGameStart() {
  if (stage_ == StartUpStage::Running) return;  // the sequence runs once per launch
  if (hooks_.readPlayerDatas && !hooks_.readPlayerDatas(kStartUpSaveSlot)) {
    startUpError_ = "玩家数据读取失败，游戏无法启动";
    engine::LogError(startUpError_);
    return;
  }
  SetStage(StartUpStage::Running);
  if (hooks_.showMainHub) hooks_.showMainHub();
  if (hooks_.startGuide) hooks_.startGuide();
  engine::Log(kStartUpDoneLog);
}

void GameManager::FitScreen() {
  if (canvas_ == nullptr) return;
  const engine::Vec2 screen = canvas_->ScreenSize();
  const engine::Vec2 reference = canvas_->scaler.referenceResolution;
  const ScreenFit fit = FitScreenToCanvas(reference.x, reference.y, screen.x, screen.y);
  canvas_->scaler.matchWidthOrHeight = fit.matchWidthOrHeight;
  canvas_->Apply();
  realWidth = fit.realWidth;
  realHeight = fit.realHeight;
  fittedWidth_ = screen.x;
  fittedHeight_ = screen.y;
}

void GameManager::RegisterPanel(const std::string& name, engine::Node* node, engine::Component* panel) {
  panels_[name] = PanelEntry{engine::NodeRef(node), panel};
}

void GameManager::UnregisterPanel(const std::string& name) { panels_.erase(name); }

engine::Node* GameManager::GetPanelNode(const std::string& name) const {
  const auto it = panels_.find(name);
  return it == panels_.end() ? nullptr : it->second.node.Get();
}

engine::Component* GameManager::GetPanelComponent(const std::string& name) const {
  const auto it = panels_.find(name);
  if (it == panels_.end() || it->second.node.Get() == nullptr) return nullptr;
  return it->second.panel;
}
