// Content the tables should never hold, and failures inside a rule: the rule refuses or drops its
// change instead of corrupting the player's records.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Drives rules into missing table rows, unsuitable arguments and a service that throws midway, and
// checks what they leave behind. The table-driven test arranges, calls and verifies case after
// case on one shared player state, so gold and heroes left by an earlier case are still there in
// the next. The summon test expects nullptr and a summon that is still available, and the throwing
// test reloads from disk to judge the save and not the objects in memory.
class DataGuardTest : public RulesTest {};

TEST_F(DataGuardTest, RefusalsWithTheDataErrorCode) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<int()> rule;
        std::function<void()> unchanged;
    };
    const std::vector<Case> cases = {
        {"a dungeon type without dungeons",
         [] { GameDatas::dungenonsDatas.erase(kTalentDungeon); },
         [] { return GameCore::DoStartDungeonsBattle(enDungeonsType::TalentDungeons, false); },
         [] { EXPECT_EQ(PlayerDatas::playerDungonsDatas.at(enDungeonsType::TalentDungeons).enableCount, 5); }},
        {"more locks than there are price rows",
         [] {
             // Lets the stone allow ten locks, so the eight locked positions pass the stone's own
             // limit and the rule gets as far as the missing price row. The stones and the 100000
             // gold rule out the other refusals.
             GameDatas::FindItemData(kLockStone3)->itemValue = 10.0f;
             Give(kLockStone3, 1);
             Give(kWashEquipN, 1);
             Give(kGold, 100000);
         },
         [] {
             auto piece = GivePiece(kWeaponN);
             return GameCore::ResetEquipmentEntry(piece, *PlayerDatas::playerOrdinaryItemDatas.find(kWashEquipN),
                                                  {0, 1, 2, 3, 4, 5, 6, 7},
                                                  *PlayerDatas::playerOrdinaryItemDatas.find(kLockStone3));
         },
         [] {
             EXPECT_EQ(Count(kLockStone3), 1);
             EXPECT_EQ(Count(kWashEquipN), 1);
             EXPECT_EQ(GameCore::GetPlayerGold(), 100000);
         }},
        {"a potion that is not an experience potion",
         [] {
             PlayerDatas::set_playerLevel(10);
             // The case before left 100000 gold; without the erase the stack would hold 101000 and
             // the check for 1000 would fail.
             PlayerDatas::playerOrdinaryItemDatas.erase(kGold);
             Give(kGold, 1000);
             Give(kPlainItem, 1);
         },
         [] {
             return GameCore::UpgradeHeroLevel(GiveHero(kTutorialHero), *PlayerDatas::playerOrdinaryItemDatas.find(kPlainItem));
         },
         [] {
             EXPECT_EQ(Count(kPlainItem), 1);
             EXPECT_EQ(GameCore::GetPlayerGold(), 1000);
         }},
        {"a hero the player does not own",
         [] { Give(kHeroStarStone, 50); },
         [] {
             // Built directly and never added to the player's heroes. The case before gave the
             // player a hero with the same item id, so a match by item id alone would let this one
             // through.
             auto stranger = std::make_shared<PlayerHeroData>(kTutorialHero, 77);
             return GameCore::UpgradeHeroStart(stranger, *PlayerDatas::playerOrdinaryItemDatas.find(kHeroStarStone));
         },
         [] { EXPECT_EQ(Count(kHeroStarStone), 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(c.rule(), GameCore::DataErrorCode);
        c.unchanged();
    }
}

TEST_F(DataGuardTest, ASummonPoolHeroWithoutFragmentsKeepsTheSummon) {
    GiveHero(kLoneHero);
    GameDatas::heroCallProbDatas.insert(kLoneHero, CallProbData{1.0, 1});
    EXPECT_EQ(GameCore::DoCallOneHero(), nullptr);
    EXPECT_TRUE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 0);
}

// Throws in the middle of a rule, after it has written some of its keys.
class ThrowingServices : public IGameServices {
public:
    void UploadPlayerData() override { throw std::runtime_error("the link broke"); }
};

TEST_F(DataGuardTest, AFailureInsideARuleLeavesTheSaveAsBefore) {
    auto hero = GiveHero(kTutorialHero);
    auto potion = Give(kExpPotion, 2);
    Give(kGold, 500);
    PlayerDatas::set_playerLevel(10);
    PlayerDatas::SavePlayerLevel();
    GameCore::SetServices(std::make_shared<ThrowingServices>());
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, potion), GameCore::DataErrorCode);
    GameCore::SetServices(nullptr);
    // The hero and the potion in memory may already carry the rule's writes, so the checks below
    // read what was saved.
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerHeroDataList.at(0)->heroLevel(), 1);
    EXPECT_EQ(Count(kExpPotion), 2);
    EXPECT_EQ(GameCore::GetPlayerGold(), 500);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeHeroLevelCountToday, 0);
}

}  // namespace
}  // namespace fx
