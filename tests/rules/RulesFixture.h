// A compact, consistent set of game tables and a player save in a temporary folder for the rule
// tests. The clock is driven by the test (AdvanceSeconds), the random source is seeded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "support/TempPlayerStore.h"

namespace fx {

// Item ids of the fixture tables.
constexpr int kGold = 1;
constexpr int kTalentPoint = 2;
constexpr int kEssence = 3;
constexpr int kExpPotion = 10;      // 100 experience, composes into kBigExpPotion
constexpr int kBigExpPotion = 11;   // 5000 experience, composable but the next id is another kind
constexpr int kPlainItem = 12;      // an ordinary item
constexpr int kHeroStarStone = 20;
constexpr int kZhanJiStone = 21;
constexpr int kWashSkillSure = 22;  // washing stone that always succeeds
constexpr int kWashSkillNever = 23; // washing stone that never succeeds
constexpr int kLevelStoneSure = 30;
constexpr int kLevelStoneNever = 31;
constexpr int kEntryStoneSure = 32;
constexpr int kEntryStoneNever = 33;
constexpr int kWashEquipN = 34;
constexpr int kWashEquipR = 35;
constexpr int kLockStone1 = 36;     // locks at most 1 position
constexpr int kLockStone3 = 37;     // locks at most 3 positions
constexpr int kStarStoneN = 38;
constexpr int kStarStoneR = 39;
constexpr int kHeroScroll = 40;
constexpr int kTutorialHero = 125;  // melee
constexpr int kLongHero = 126;      // ranged
constexpr int kLoneHero = 127;      // no fragments, no hero dungeon
constexpr int kFragment125 = 225;
constexpr int kFragment126 = 226;
constexpr int kWeaponN = 301;       // 1 entry at start, at most 3
constexpr int kWeaponR = 302;       // 2 entries at start, at most 4
constexpr int kHelmetN = 303;
constexpr int kArmourN = 305;       // no next quality in the tables

constexpr int kLevel1 = 101;
constexpr int kLevel2 = 102;
constexpr int kOrdinaryEnemy = 901;
constexpr int kBossEnemy = 902;

// Dungeon ids.
constexpr int kHeroDungeonA = 1;  // the dungeon of hero 125
constexpr int kHeroDungeonB = 2;  // the dungeon of hero 126
constexpr int kEquipmentDungeon = 3;
constexpr int kResourceDungeon = 4;
constexpr int kGoldDungeon = 5;
constexpr int kTalentDungeon = 6;

// Task ids.
constexpr int kTaskBattleValue = 1;   // independent, battle value >= 1
constexpr int kTaskDailyAds = 2;      // every day, 2 ads today
constexpr int kTaskAllAds = 3;        // independent, 3 ads ever
constexpr int kTaskChainA = 4;        // successive group 7: 1, 2, 3 summons today
constexpr int kTaskChainB = 5;
constexpr int kTaskChainC = 6;
constexpr int kTaskDailyPass = 7;     // every day, 1 level passed today
constexpr int kTaskPassLevel1 = 8;    // independent, level 101 cleared
constexpr int kTaskCommander2 = 9;    // independent, commander level 2
constexpr int kTaskOtherChain = 10;   // successive group 8

// Fills GameDatas with the fixture tables (emptying them first).
void FillTables();

// The temporary folder, the store and a driven clock around every test.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the game clock on.
    static void AdvanceSeconds(std::int64_t seconds);
    static void AdvanceHours(double hours);
    static DateTime Start();  // the server time at the start of every test

    // Reads the save back from disk into fresh records (what the next start would see).
    void ReloadFromDisk();
    // Closes the store (for a forked child to open its own) and opens it again.
    void CloseStore();
    void OpenStore();
    std::filesystem::path StoreFile() const { return store_.File(); }

    // Grants and returns an ordinary stack.
    static std::shared_ptr<PlayerItemData> Give(int itemId, int count);
    static std::shared_ptr<PlayerHeroData> GiveHero(int heroId);
    static std::shared_ptr<PlayerEquipmentData> GivePiece(int itemId);
    static int Count(int itemId);  // owned count of an ordinary item, 0 without a stack
    static void EndTutorial() { PlayerDatas::currentGuide = enGuide::End; }

    // The save of the test, with the random source seeded before each test.
    fktest::TempPlayerStore store_{"fk_rules_", 20260301};
    static inline std::int64_t clockMilliseconds_ = 0;
};

// Records the calls of the services.
class RecordingServices : public IGameServices {
public:
    void UploadPlayerData() override { ++uploads; }
    void RequestStoreReview() override { ++reviews; }
    void ReportRewardedAd() override { ++ads; }
    void ShowPrompt(std::string_view text, bool isError) override {
        prompts.emplace_back(text);
        lastPromptIsError = isError;
    }
    int uploads = 0;
    int reviews = 0;
    int ads = 0;
    std::vector<std::string> prompts;
    bool lastPromptIsError = false;
};

}  // namespace fx
