#pragma once
// A headless game scene for screen tests: an App on a fixed 1/60 s step with the placeholder art, the
// game manager (and so the screen stack), the common panels, the game's real tables, a new player's save
// in a temporary folder, the rules' clock driven by the test, and the platform bridge for rewarded videos.
// Taps go through the engine's input queue, as a player's do.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "platform/Native.h"
#include "platform/Settings.h"
#include "platform/native/DesktopNative.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/GameManager.h"
#include "shell/InterfaceManager.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "support/HeadlessApp.h"
#include "support/TempPlayerStore.h"

namespace fktest {

class ScreenScene {
public:
    // A 1920 x 1080 headless screen unless told otherwise.
    explicit ScreenScene(const std::string& prefix, int width = 1920, int height = 1080)
        : save_(prefix, 20261224) {
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        GameDatas::SetAssetsRoot(FK_ASSETS_DIR);
        GameDatas::LoadGameDatas();
        GameCore::Init();
        GameCore::SetMonotonicMillisecondsSource([this] { return ms_; });
        GameCore::SetServerTime(*DateTime::FromParts(2026, 12, 24, 9, 0, 0), 0);
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("screen-test"); };
        save_.Open();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;

        app_ = std::make_unique<engine::App>(HeadlessConfig(width, height));
        art_ = std::make_unique<engine::PlaceholderArt>();
        RegisterGameArt(*art_);
        art_->Install();
        engine::Resources::ClearCache();
        engine::Node* managerNode = app_->Root().CreateChild("GameManager");
        manager_ = managerNode->AddComponent<GameManager>();
        SelectPanel::Create(app_->Root());
        PromptPanel::Create(app_->Root());
    }
    ~ScreenScene() {
        app_.reset();
        art_.reset();
        platform::SetStartUpTimeSource(nullptr);
        platform::NativeActivity::Instance().Configure({});
        platform::NativeActivity::Instance().Reset();
        GameCore::SetMonotonicMillisecondsSource(nullptr);
        PlayerDatas::ResetPlayerDatas();
        save_.Close();
        GameDatas::ClearGameDatas();
    }
    ScreenScene(const ScreenScene&) = delete;
    ScreenScene& operator=(const ScreenScene&) = delete;

    engine::App& App() { return *app_; }
    engine::ScreenStack& Stack() { return *manager_->Screens(); }
    GameManager& Manager() { return *manager_; }
    TempPlayerStore& Save() { return save_; }

    // The platform bridge with rewarded videos ready (a 15 s sponsor video) and the device clock moving
    // with the frames.
    InterfaceManager& Bridge() {
        if (bridge_ == nullptr) {
            platform::NativeOptions options;
            options.analyticsFile = save_.Dir() / "analytics.log";
            options.sponsorVideoMs = 15000;
            platform::NativeActivity::Instance().Configure(options);
            // The platform's monotonic clock follows the frames.
            platform::SetStartUpTimeSource(
                [] { return static_cast<std::int64_t>(engine::Time::unscaledTime() * 1000.0 + 0.5); });
            platform::Settings settings;
            bridge_ = InterfaceManager::Create(app_->Root(), &settings);
            bridge_->deviceClock = [this] { return std::chrono::system_clock::time_point(deviceMs_); };
            bridge_->InitAdSdk();
            for (int i = 0; i < 180 && !platform::NativeActivity::Instance().IsRewardedAdLoaded(); ++i) Frames(1);
        }
        return *bridge_;
    }

    // Frames with the rules' and the device's clocks moving along.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            app_->RunFrame();
            deviceMs_ += std::chrono::milliseconds(1000 / 60);
        }
    }
    // Moves the rules' clock (the game's own timer routine then catches up at the next CheckTimerOnce).
    void PassSeconds(std::int64_t seconds) {
        ms_ += seconds * 1000;
        deviceMs_ += std::chrono::seconds(seconds);
    }
    bool Shown(const std::string& path) {
        engine::Node* n = app_->FindPath(path);
        return n != nullptr && n->ActiveInHierarchy();
    }

private:
    TempPlayerStore save_;
    std::int64_t ms_ = 0;
    std::chrono::milliseconds deviceMs_{1000000};
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::PlaceholderArt> art_;
    GameManager* manager_ = nullptr;
    InterfaceManager* bridge_ = nullptr;
};

}  // namespace fktest
