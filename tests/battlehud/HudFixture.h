// A headless window with the placeholder art, small battle tables, a save in a temporary folder and a
// battle field with its HUD. Frames are driven by the tests (a fixed 1/60 s step).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattlePanel.h"
#include "battle/hud/BattleHud.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/media/PlaceholderArt.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerRecords.h"
#include "rules/GameServices.h"
#include "support/TempPlayerStore.h"

namespace hud {

constexpr int kGold = 1;
constexpr int kGem = 2;
constexpr int kHeroA = 201;
constexpr int kHeroB = 203;
constexpr int kGodSkill = 601;
constexpr int kWeakEnemy = 901;   // one hit of a hero kills it
constexpr int kStrongEnemy = 902; // kills heroes, survives them
constexpr int kEmptyLevel = 100;  // no enemies: runs until the clock ends it
constexpr int kQuickLevel = 3;    // one weak enemy, drops for every star count
constexpr int kLostLevel = 4;     // a strong enemy
constexpr int kGoldDungeon = 50;

// One headless window (960 x 540) and one placeholder-art provider for the whole program: the
// generated pictures are made once and stay cached from test to test.
engine::App& SharedApp();
// Installs the shared provider again after something else replaced it (the battle launcher brings
// its own); the picture cache is kept when it is already in place.
void EnsureSharedArt();
void ForgetSharedArt();

struct Prompts : IGameServices {
    std::vector<std::pair<std::string, bool>> lines;
    void ShowPrompt(std::string_view text, bool isError) override { lines.emplace_back(std::string(text), isError); }
};

class HudTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<PlayerHeroData> PlaceHero(int heroId, int position);
    void Start(enBattleType type, int para);
    void Frames(int n) { app->RunFrames(n); }
    // Runs frames until the battle is over; false when it did not end in maxFrames.
    bool RunToGameOver(int maxFrames);
    bool Tap(const std::string& pathBelowHud);
    engine::Node* Find(const std::string& pathBelowHud) const;
    std::string TextAt(const std::string& pathBelowHud) const;
    int SoundCount(enSoundType s, bool spacing) const;
    // Saves a PNG under the build folder; call DrawArt() before Start for a field with its map.
    void Screenshot(const std::string& name);
    void DrawArt() { panel->drawArt = true; }

    engine::App* app = nullptr;
    BattlePanel* panel = nullptr;
    BattleHud* battleHud = nullptr;
    std::shared_ptr<Prompts> prompts;
    std::vector<std::pair<enSoundType, bool>> sounds;
    std::vector<enSoundType> music;
    std::vector<std::pair<enBattleType, int>> returns;
    std::vector<float> musicVolumes, effectVolumes;
    // The player save in a temporary folder; the random source is seeded before each test.
    fktest::TempPlayerStore save{"fk_battlehud_", 4242};
    std::filesystem::path dir = save.Dir();
};

}  // namespace hud
