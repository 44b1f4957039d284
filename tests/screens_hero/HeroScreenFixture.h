#pragma once
// A headless game scene on the real tables for the hero screens: the game manager (and its screen
// stack) on the root, the sound controller on a silent player, the select and prompt panels, the
// placeholder art, and a seeded save in a temporary folder with the rules' clock driven by the test.
// Frames run on a fixed 1/60 s step; every action goes through the engine's input queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/media/Audio.h"
#include "player/PlayerRecords.h"
#include "support/TempDir.h"
#include "support/TempPlayerStore.h"

class GameManager;
class PromptPanel;
class SelectPanel;
class SoundController;
namespace engine {
class PlaceholderArt;
}

namespace herotest {

// Item ids of the real tables the tests use.
constexpr int kGold = 63;
constexpr int kStarStone = 69;       // 星辉石: any hero's star stone
constexpr int kSkillStone = 71;      // 战技石
constexpr int kSmallPotion = 72;     // 100 experience
constexpr int kMiddlePotion = 73;    // 500 experience
constexpr int kWashStoneSure = 79;   // 完美洗练符文: always succeeds
constexpr int kWashStoneWeak = 76;   // 25 %
constexpr int kHeroA = 111;          // 霜原新兵·阿尔德
constexpr int kFragmentA = 112;
constexpr int kHeroB = 113;
constexpr int kFragmentB = 114;
constexpr int kHeroC = 115;

class HeroScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A hero owned by the player (level / star as given).
    std::shared_ptr<PlayerHeroData> GiveHero(int heroId, int level = 1, int star = 0);
    std::shared_ptr<PlayerItemData> Give(int itemId, int count);
    int Owned(int itemId) const;
    int Gold() const;

    engine::ScreenStack& Stack() const;
    std::vector<std::string> OpenNames() const;
    bool Tap(const std::string& path) { return app->TapPath(path); }
    void Frames(int n) { app->RunFrames(n); }
    std::string TextAt(const std::string& path) const;
    bool Shown(const std::string& path) const;
    std::string LastPrompt() const;
    int Clicks() const;
    // Saves a screenshot in the folder FK_SHOTS_DIR names at the three test sizes (16:9, 21:9, 4:3).
    void ShootAllSizes(const std::string& name);

    std::unique_ptr<fktest::TempPlayerStore> save;
    std::unique_ptr<fktest::TempDir> sounds;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Audio> audio;
    GameManager* manager = nullptr;
    SoundController* soundController = nullptr;
    SelectPanel* selectPanel = nullptr;
    PromptPanel* promptPanel = nullptr;
    static std::int64_t clockMilliseconds;
    static std::unique_ptr<engine::PlaceholderArt> art;
};

}  // namespace herotest
