#pragma once
// A headless game scene for the common panels: an App on a fixed 1/60 s step, the game manager (the
// panel registry), the sound controller on a silent player and the four panels, with the player
// settings reset. Frames are driven by the test; taps go through the engine's input queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/media/Audio.h"
#include "player/PlayerDatas.h"
#include "shell/GameManager.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"
#include "shell/WaitPanel.h"
#include "support/HeadlessApp.h"
#include "support/TempDir.h"

namespace panelstest {

// The panels every screen shares, as the scene holds them.
struct CommonPanels {
    SoundController* soundController = nullptr;
    PrivacyPolicyPanel* privacyPolicyPanel = nullptr;
    SelectPanel* selectPanel = nullptr;
    WaitPanel* waitPanel = nullptr;
    PromptPanel* promptPanel = nullptr;
};

// Builds them under `parent` in drawing order (each registers itself with the game manager).
inline CommonPanels CreatePanels(engine::Node& parent, engine::Audio* audio) {
    CommonPanels panels;
    panels.soundController = SoundController::Create(parent, audio);
    panels.privacyPolicyPanel = PrivacyPolicyPanel::Create(parent);
    panels.selectPanel = SelectPanel::Create(parent);
    panels.waitPanel = WaitPanel::Create(parent);
    panels.promptPanel = PromptPanel::Create(parent);
    return panels;
}

// A fresh folder under the system temp folder, removed at the end.
struct TempFolder : fktest::TempDir {
    TempFolder() : fktest::TempDir("fk_panels_") {}
};

using fktest::HeadlessConfig;

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerDatas::playerSetData = PlayerSetData{};
        app = std::make_unique<engine::App>(HeadlessConfig());
        ASSERT_TRUE(app->Ok()) << app->Error();
        engine::Node* managerNode = app->Root().CreateChild("GameManager");
        manager = managerNode->AddComponent<GameManager>();
        audio = std::make_unique<engine::Audio>(
            engine::AudioOptions{sounds.Path().string(), engine::AudioBackend::Silent, 8});
        panels = CreatePanels(app->Root(), audio.get());
        ASSERT_NE(panels.selectPanel, nullptr);
        ASSERT_NE(panels.promptPanel, nullptr);
        ASSERT_NE(panels.waitPanel, nullptr);
        ASSERT_NE(panels.privacyPolicyPanel, nullptr);
        ASSERT_NE(panels.soundController, nullptr);
    }
    void TearDown() override {
        app.reset();
        PlayerDatas::playerSetData.reset();
    }
    void Frames(int n) { app->RunFrames(n); }
    // Runs frames until every sound has been loaded.
    void LoadAllSounds() {
        ASSERT_TRUE(app->RunUntil([this] { return panels.soundController->IsLoadingDone(); }, 100));
    }
    int Clicks() const { return audio->EffectPlayCount("Audio/Sounds/Cj001"); }
    bool Shown(const engine::Component* panel) const { return panel->Owner()->ActiveInHierarchy(); }

    TempFolder sounds;  // an empty sound folder: every clip is "missing" but still plays (silently)
    std::unique_ptr<engine::App> app;
    GameManager* manager = nullptr;
    std::unique_ptr<engine::Audio> audio;
    CommonPanels panels;
};

}  // namespace panelstest
