// A headless game scene for the campaign and formation screens: one 1920 x 1080 window for the whole
// program (the generated pictures are made once), the game's own tables, the game manager with its
// screen stack, the common panels and the sound controller on a silent player, and a brand-new save in
// a temporary folder. Frames, taps and drags are driven by the tests through the engine's input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Screen.h"
#include "engine/media/Audio.h"
#include "player/PlayerRecords.h"
#include "screens/campaign/AncientBattlePanel.h"
#include "screens/campaign/LevelDetailPanel.h"
#include "screens/hero/ArrayingHeroPanel.h"
#include "shell/GameManager.h"
#include "support/TempDir.h"
#include "support/TempPlayerStore.h"

namespace campaigntest {

engine::App& SharedApp();

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Frames(int n) { app->RunFrames(n); }
    engine::ScreenStack& Stack() const { return *manager->Screens(); }
    std::vector<std::string> OpenNames() const { return Stack().OpenNames(); }
    std::string Top() const;

    // ---- player state ----
    // Owned heroes, one of each of the first `count` heroes of the hero table.
    std::vector<std::shared_ptr<PlayerHeroData>> AddHeroes(int count);
    // Levels 1 ... count passed with the stars and best time given.
    void PassLevels(int count, int stars = 3, float minTime = 60.0f);

    // ---- screens ----
    AncientBattlePanel* OpenCampaign(int back = 0);
    ArrayingHeroPanel* OpenFormation(int levelId, int comeIn = 0);
    LevelDetailPanel* Detail() const { return Stack().Find<LevelDetailPanel>(); }

    // ---- input ----
    bool Tap(const engine::Node* node);
    bool TapPath(const std::string& pathBelowScreen, const engine::Screen& screen);
    // Drags from one screen point to another as a finger does (press, moves over frames, release).
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 12);
    engine::Vec2 PointOf(const engine::Node& node) const { return app->ScreenPointOf(node); }
    // Layout units to screen pixels at the current canvas scale.
    float Pixels(float units) const;

    std::string TextOf(const engine::Node* node) const;
    int Sounds(enSoundType sound) const;
    // The text of the floating prompt line, when one was shown.
    std::string PromptText() const;

    engine::App* app = nullptr;
    GameManager* manager = nullptr;
    std::unique_ptr<engine::Audio> audio;
    fktest::TempDir sounds{"fk_screens_campaign_sounds_"};
    fktest::TempPlayerStore save{"fk_screens_campaign_", 4242};
};

}  // namespace campaigntest
