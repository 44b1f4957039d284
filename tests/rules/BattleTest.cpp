// Formation, battle value, enemy power, dungeon attempts, settling battles, talents and towers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Fixture for the battle rules. Every test gets its own RecordingServices, so counters such as ads
// and reviews start afresh and can be compared with exact numbers.
class BattleTest : public RulesTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the services installed below are the ones in force when
        // the test body starts.
        RulesTest::SetUp();
        services = std::make_shared<RecordingServices>();
        GameCore::SetServices(services);
    }
    // Three heroes in slots 0, 1 and 2.
    void FormTeam() {
        // The team size matters to the settling tests: with three heroes, the survivor count
        // passed to DoBattleOver becomes thirds, for example 2 alive is 0.667.
        int slot = 0;
        for (int id : {kTutorialHero, kLongHero, kLoneHero}) GameCore::SetArrayingPositionId(GiveHero(id), slot++);
    }
    std::shared_ptr<RecordingServices> services;
};

TEST_F(BattleTest, MovingIntoAnOccupiedSlotSwaps) {
    auto a = GiveHero(kTutorialHero);
    auto b = GiveHero(kLongHero);
    auto c = GiveHero(kLoneHero);
    GameCore::SetArrayingPositionId(a, 0);
    GameCore::SetArrayingPositionId(b, 1);
    GameCore::SetArrayingPositionId(a, 1);  // a and b swap
    // Both heroes were already placed, so a takes slot 1 and b inherits slot 0, which a has just
    // left. No hero drops out.
    EXPECT_EQ(a->arrayingPositionId, 1);
    EXPECT_EQ(b->arrayingPositionId, 0);
    GameCore::SetArrayingPositionId(c, 0);  // c comes from outside: b leaves the formation
    EXPECT_EQ(c->arrayingPositionId, 0);
    EXPECT_EQ(b->arrayingPositionId, -1);
    GameCore::SetArrayingPositionId(a, -1);
    EXPECT_EQ(a->arrayingPositionId, -1);
    // Only c still holds a slot. A position of -1 keeps a hero out of the battle list, though the
    // hero stays in playerHeroDataList.
    const auto team = GameCore::GetBattleHeroList();
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0], c);
    ReloadFromDisk();
    // After the reload the heroes are looked up in the list again rather than through a, b and c.
    // The list keeps the order in which they were given: a, b, c.
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->arrayingPositionId, -1);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[1]->arrayingPositionId, -1);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[2]->arrayingPositionId, 0);
}

TEST_F(BattleTest, TheBattleValueIsTheFormationsSum) {
    auto a = GiveHero(kTutorialHero);
    auto b = GiveHero(kLongHero);
    GiveHero(kLoneHero);  // stays out
    // The higher level makes the two battle values differ, which the last check of this test
    // relies on.
    a->set_heroLevel(12);
    // b is placed first and a gets the lower slot, so neither the order of placing nor the hero
    // list is simply repeated by the slot numbers 3 and 1.
    GameCore::SetArrayingPositionId(b, 3);
    GameCore::SetArrayingPositionId(a, 1);
    const auto team = GameCore::GetBattleHeroList();
    ASSERT_EQ(team.size(), 2u);
    EXPECT_EQ(team[0], a);  // hero-list order, not slot order
    EXPECT_EQ(GameCore::GetPlayerBattleValue(), a->GetHeroBattleValue() + b->GetHeroBattleValue());
    EXPECT_GT(a->GetHeroBattleValue(), b->GetHeroBattleValue());
}

TEST_F(BattleTest, EnemyPowerOfALevel) {
    // Wave: level 3, attack 27, blood 380: sqrt(0.8 x 10260 x 1.12 x 1.009 x 1.000015) = 96.3,
    // counted 4 x 2 times; boss: level 5, attack 94, blood 5161, speed 0.8 + 0.25: 758.7.
    EXPECT_EQ(GameCore::GetGameLevelZhanLi(kLevel1), 96 * 8 + 758);
    // A level id without data counts as no enemy power at all.
    EXPECT_EQ(GameCore::GetGameLevelZhanLi(999), 0);
}

// Strong enemies: attack x blood no longer fits 32 bits, and every step is rounded to single
// precision (the expected figures follow that rounding step by step).
TEST_F(BattleTest, EnemyPowerOfStrongEnemiesUsesA64BitProduct) {
    // Ids for two enemies that exist only in this test; they differ in nothing but id and type.
    constexpr int kStrongOrdinary = 911;
    constexpr int kStrongBoss = 912;
    for (const auto& [id, type] : {std::pair{kStrongOrdinary, enEnemyType::Ordinary},
                                   std::pair{kStrongBoss, enEnemyType::Boss}}) {
        // Works on a copy, so the original ordinary enemy keeps its figures, while the fields not
        // set below, such as its speed, carry over to both strong enemies.
        EnemyData e = GameDatas::enemyDatas.at(kOrdinaryEnemy);
        e.enemyId = id;
        e.enemyType = type;
        // 123457 x 98765 is 12193230605, well above the 4294967295 that an unsigned 32-bit number
        // can hold.
        e.initAttack = 123457;
        e.initMaxBlood = 98765;
        GameDatas::enemyDatas.insert(id, e);
    }
    struct Case {
        const char* what;
        bool boss;
        int expected;
    };
    // At level 1 the initial attack and blood apply without growth. One ordinary enemy is worth
    // 104993, and 3 x 2 of them 629958. The boss has the same attack and blood, but its speed of
    // 0.8 + 0.25 raises the root by sqrt(1.05 / 0.8), about 1.146, to 120285.
    for (const Case& c : {Case{"a wave of 3 x 2", false, 104993 * 6}, Case{"a boss", true, 120285}}) {
        SCOPED_TRACE(c.what);
        LevelData level;
        level.levelId = 150;
        if (c.boss) {
            auto b = std::make_unique<BossEnemyData>(enBattleType::GameLevel);
            b->enemyId = kStrongBoss;
            b->enemyLevel = 1;
            level.enemyDataList.push_back(std::move(b));
        } else {
            auto w = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
            w->enemyId = kStrongOrdinary;
            w->enemyLevel = 1;
            w->createEnemyCount = 3;
            w->createCount = 2;
            level.enemyDataList.push_back(std::move(w));
        }
        // Both cases use level id 150, so the first case's level has to go before the second is
        // inserted. The level owns its enemies through unique pointers and must be moved in; it is
        // not usable afterwards.
        GameDatas::levelDatas.erase(150);
        GameDatas::levelDatas.insert(150, std::move(level));
        EXPECT_EQ(GameCore::GetGameLevelZhanLi(150), c.expected);
    }
}

TEST_F(BattleTest, AdAttemptsOfADungeon) {
    // A reference into the live data, so the test can set the counters directly. It is not used
    // after the reload, where the entry is looked up again.
    PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(enDungeonsType::GoldDungeons);
    EXPECT_EQ(GameCore::ShowAdToSetDungeonsEnable(enDungeonsType::GoldDungeons), -1);  // full
    d.enableCount = 3;
    // An attempt is missing now, but no ad is left to earn it with, which has its own code, -2.
    d.adEnableCount = 0;
    EXPECT_EQ(GameCore::ShowAdToSetDungeonsEnable(enDungeonsType::GoldDungeons), -2);
    d.adEnableCount = 5;
    // Moves the clock on, so that a time stamp written by the next call can be told from one
    // written at the start of the test.
    AdvanceSeconds(100);
    EXPECT_EQ(GameCore::ShowAdToSetDungeonsEnable(enDungeonsType::GoldDungeons), 0);
    // A successful ad moves one unit between the two counters: enableCount goes from 3 to 4,
    // adEnableCount from 5 to 4.
    EXPECT_EQ(d.enableCount, 4);
    EXPECT_EQ(d.adEnableCount, 4);
    EXPECT_EQ(d.lastAddEnableCountTime, GameCore::GetCurrentDateTime());
    // Only the successful call reached the ad service; the refusals with -1 and -2 returned
    // without showing one.
    EXPECT_EQ(services->ads, 1);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.at(enDungeonsType::GoldDungeons).enableCount, 4);
}

TEST_F(BattleTest, StartingADungeonTakesAnAttempt) {
    PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(enDungeonsType::HeroDungeons);
    AdvanceSeconds(600);
    const int id = GameCore::DoStartDungeonsBattle(enDungeonsType::HeroDungeons, false);
    // Without an assignment the dungeon is picked at random, so either id is right here.
    EXPECT_TRUE(id == kHeroDungeonA || id == kHeroDungeonB);
    // The count was full at 5. Leaving the full state is what restarts the refill clock, as the
    // next check shows.
    EXPECT_EQ(d.enableCount, 4);
    EXPECT_EQ(d.lastAddEnableCountTime, GameCore::GetCurrentDateTime());  // refilling starts now
    AdvanceSeconds(600);
    GameCore::DoStartDungeonsBattle(enDungeonsType::HeroDungeons, false);
    EXPECT_EQ(d.enableCount, 3);
    // Going from 4 to 3 must not touch the stamp, or each start would throw away the waiting time
    // already served. It still shows the first start, 600 seconds ago.
    EXPECT_EQ(d.lastAddEnableCountTime, GameCore::GetCurrentDateTime().AddSeconds(-600));  // not full: kept
    d.enableCount = 0;
    EXPECT_EQ(GameCore::DoStartDungeonsBattle(enDungeonsType::HeroDungeons, false), -1);
    EXPECT_EQ(d.enableCount, 0);
    std::set<int> seen;
    // With true as second argument the call neither needs nor takes an attempt: it returns a
    // dungeon although enableCount is 0. Fifty picks are gathered in a set, which must end up with
    // exactly the two hero dungeons.
    for (int i = 0; i < 50; ++i) seen.insert(GameCore::DoStartDungeonsBattle(enDungeonsType::HeroDungeons, true));
    EXPECT_EQ(seen, (std::set<int>{kHeroDungeonA, kHeroDungeonB}));
    EXPECT_EQ(d.enableCount, 0);
}

TEST_F(BattleTest, AHeroDungeonScrollChoosesTheNextHeroDungeon) {
    auto scroll = Give(kHeroScroll, 2);
    // A scroll record made with 0 is refused with -1, even though the player owns two scrolls: the
    // item passed in is what counts.
    EXPECT_EQ(GameCore::UseHeroDungeonAssignment(std::make_shared<PlayerItemData>(kHeroScroll, 0), kLongHero), -1);
    EXPECT_EQ(GameCore::UseHeroDungeonAssignment(scroll, kLoneHero), GameCore::DataErrorCode);  // no dungeon
    // The scroll is taken only once a dungeon for the hero has been found, so the failed call
    // costs nothing.
    EXPECT_EQ(Count(kHeroScroll), 2);
    EXPECT_EQ(GameCore::UseHeroDungeonAssignment(scroll, kLongHero), 0);
    EXPECT_EQ(PlayerDatas::assignmentHeroDungeonsId, kHeroDungeonB);
    EXPECT_EQ(Count(kHeroScroll), 1);
    // Only one assignment can wait at a time. One scroll is left, yet the call is refused and the
    // assignment for kLongHero stays, as the check after the reload shows.
    EXPECT_EQ(GameCore::UseHeroDungeonAssignment(scroll, kTutorialHero), -2);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::assignmentHeroDungeonsId, kHeroDungeonB);
    EXPECT_EQ(GameCore::DoStartDungeonsBattle(enDungeonsType::HeroDungeons, false), kHeroDungeonB);
    // The assignment replaces the random pick for one start only. Clearing it is saved too;
    // otherwise a reload would bring the same dungeon back.
    EXPECT_EQ(PlayerDatas::assignmentHeroDungeonsId, -1);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::assignmentHeroDungeonsId, -1);
}

TEST_F(BattleTest, ADefeatChangesNothing) {
    FormTeam();
    const BattleResultData result = GameCore::DoBattleOver(enBattleType::GameLevel, kLevel1, 0, 50.0f);
    // No survivors means defeat, marked by -1. Zero is not free for this, since a victory can also
    // end with 0 stars.
    EXPECT_EQ(result.battleStar, -1);
    EXPECT_TRUE(result.dropItemDatas.empty());
    EXPECT_EQ(result.addExp, 0);
    // A defeat must not create a level record, because the presence of a record marks the level as
    // passed.
    EXPECT_FALSE(PlayerDatas::playerLevelDatas.contains(kLevel1));
    EXPECT_EQ(PlayerDatas::playerStatisticsData->passLevelCountToday, 0);
}

TEST_F(BattleTest, DropGroupsOnTheFirstAndLaterVictories) {
    FormTeam();
    // First victory, 2 of 3 alive (0.667): 2 stars, groups 0 to 2, 20 experience.
    BattleResultData first = GameCore::DoBattleOver(enBattleType::GameLevel, kLevel1, 2, 80.0f);
    EXPECT_EQ(first.battleStar, 2);
    // Experience is paid for newly won stars, 10 for each: 2 stars on the first victory give 20,
    // the step from 2 to 3 stars gives 10, and a repeat without a new star gives 0.
    EXPECT_EQ(first.addExp, 20);
    EXPECT_EQ(first.dropItemDatas, (OrderedMap<int, int>{{kGold, 10}, {kExpPotion, 1}, {kHeroStarStone, 2}}));
    EXPECT_EQ(PlayerDatas::playerLevel(), 2);  // 20 experience leave level 1
    EXPECT_EQ(PlayerDatas::playerExp(), 0);
    EXPECT_EQ(services->reviews, 1);
    const PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
    EXPECT_EQ(tasks.GetTaskStatus(kTaskPassLevel1), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskCommander2), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskDailyPass), enTaskStatus::Reach);

    // Later, 3 stars: only group 3 and 10 experience.
    BattleResultData better = GameCore::DoBattleOver(enBattleType::GameLevel, kLevel1, 3, 90.0f);
    EXPECT_EQ(better.battleStar, 3);
    EXPECT_EQ(better.addExp, 10);
    EXPECT_EQ(better.dropItemDatas, (OrderedMap<int, int>{{kZhanJiStone, 3}}));
    EXPECT_EQ(PlayerDatas::playerExp(), 10);
    // The victory with 3 stars took 90 seconds, so the 80 of the first one remains the best time.
    // Stars and time are kept as separate records.
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel1).minTime, 80.0f);

    // Later, 2 stars again: nothing new, but a passed level and a better time.
    BattleResultData again = GameCore::DoBattleOver(enBattleType::GameLevel, kLevel1, 2, 40.0f);
    EXPECT_EQ(again.battleStar, 2);
    EXPECT_EQ(again.addExp, 0);
    EXPECT_TRUE(again.dropItemDatas.empty());
    // The stored stars are the best result so far, so the weaker victory does not lower them,
    // while its faster time of 40 still replaces 80.
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel1).passStar(), 3);
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel1).minTime, 40.0f);
    // Every victory counts towards the day, including one that earns no drops or experience.
    EXPECT_EQ(PlayerDatas::playerStatisticsData->passLevelCountToday, 3);

    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel1).passStar(), 3);
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel1).minTime, 40.0f);
    EXPECT_EQ(PlayerDatas::playerLevel(), 2);
    EXPECT_EQ(PlayerDatas::playerExp(), 10);
    // The gold came from the first victory alone; had a later one paid out group 0 again, this
    // would be more than 10.
    EXPECT_EQ(GameCore::GetPlayerGold(), 10);
    EXPECT_EQ(Count(kZhanJiStone), 3);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->passLevelCountToday, 3);
}

TEST_F(BattleTest, AFirstVictoryBelowTheFirstThresholdRecordsZeroStarsAndGroupZero) {
    // Calls the level step directly with the surviving share, because 0.25 can't come from a team
    // of three, whose smallest share with a survivor is 0.333. The result is passed in and filled
    // in place.
    BattleResultData result;
    result.battleStar = 0;
    GameCore::DoLevelBattleOver(result, 0.25f, kLevel2, 70.0f);
    EXPECT_EQ(result.battleStar, 0);
    EXPECT_EQ(result.addExp, 0);
    EXPECT_EQ(result.dropItemDatas, (OrderedMap<int, int>{{kGold, 10}}));
    // The level counts as passed even with 0 stars: the record exists, unlike after a defeat.
    ASSERT_TRUE(PlayerDatas::playerLevelDatas.contains(kLevel2));
    EXPECT_EQ(PlayerDatas::playerLevelDatas.at(kLevel2).passStar(), 0);
    EXPECT_EQ(PlayerDatas::playerExp(), 0);
}

TEST_F(BattleTest, ABattleRaisesTheCommanderByOneLevelAtMost) {
    // Level 2 is made cheap so that one battle brings enough experience for two levels: 15 + 30 is
    // 45, level 1 takes 20, and the 25 left would cover the 5 for level 3.
    GameDatas::playerLevelExpDatas.at(2) = 5;
    PlayerDatas::set_playerExp(15);
    FormTeam();
    BattleResultData result = GameCore::DoBattleOver(enBattleType::GameLevel, kLevel1, 3, 60.0f);
    EXPECT_EQ(result.addExp, 30);
    EXPECT_EQ(PlayerDatas::playerLevel(), 2);
    EXPECT_EQ(PlayerDatas::playerExp(), 25);  // enough for level 3 as well, kept for the next battle
}

TEST_F(BattleTest, DungeonResults) {
    FormTeam();
    BattleResultData resource = GameCore::DoBattleOver(enBattleType::Dungeons, kResourceDungeon, 1, 30.0f);
    // Dungeons have no star rating; a victory is reported as 0, which only sets it apart from the
    // -1 of a defeat.
    EXPECT_EQ(resource.battleStar, 0);
    EXPECT_EQ(resource.dropItemDatas, (OrderedMap<int, int>{{kExpPotion, 2}}));  // chance 1 only
    EXPECT_EQ(Count(kExpPotion), 2);
    BattleResultData equipment = GameCore::DoBattleOver(enBattleType::Dungeons, kEquipmentDungeon, 1, 30.0f);
    EXPECT_EQ(equipment.battleStar, 0);
    EXPECT_TRUE(equipment.dropItemDatas.empty());  // granted during the battle
    // The equipment dungeon adds nothing when it is settled, so the potions from the resource
    // dungeon are still the only ones.
    EXPECT_EQ(Count(kExpPotion), 2);
    // The daily count covers levels only; neither dungeon victory raised it.
    EXPECT_EQ(PlayerDatas::playerStatisticsData->passLevelCountToday, 0);
}

TEST_F(BattleTest, TalentPrerequisitesAndUpgrades) {
    EXPECT_TRUE(GameCore::CheckTalentUpgradeEnable(1));   // no prerequisites
    EXPECT_FALSE(GameCore::CheckTalentUpgradeEnable(2));  // needs talent 1 at 2 or talent 3 at 1
    // The prerequisites are checked before the points: talent 2 reports -2, while talent 3, which
    // has its prerequisites met, gets as far as the missing points and reports -3.
    EXPECT_EQ(GameCore::UpgradeTalent(2), -2);
    EXPECT_EQ(GameCore::UpgradeTalent(3), -3);
    GameCore::ChangePlayerTalentPoint(35);
    EXPECT_EQ(GameCore::UpgradeTalent(3), 0);
    // The prerequisites are alternatives: talent 1 is still below level 2 here.
    EXPECT_TRUE(GameCore::CheckTalentUpgradeEnable(2));  // talent 3 at level 1 is enough
    EXPECT_EQ(GameCore::UpgradeTalent(1), 0);
    EXPECT_EQ(GameCore::UpgradeTalent(1), 0);
    EXPECT_EQ(GameCore::UpgradeTalent(1), -1);  // at its top level
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), 5);
    // Now that the prerequisites are met, the same call that gave -2 before fails on the 5
    // remaining points instead.
    EXPECT_EQ(GameCore::UpgradeTalent(2), -3);
    EXPECT_EQ(GameCore::UpgradeTalent(999), GameCore::DataErrorCode);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerTalentDatas.at(1).talentLevel(), 2);
    EXPECT_EQ(PlayerDatas::playerTalentDatas.at(3).talentLevel(), 1);
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), 5);
}

TEST_F(BattleTest, TalentGains) {
    // Writes a talent at a given level straight into the player's data, past the points and
    // prerequisites that UpgradeTalent would enforce, and replaces a record that already exists.
    auto owned = [](int id, int level) {
        PlayerTalentData t(id);
        t.set_talentLevel(level);
        PlayerDatas::playerTalentDatas.insert_or_assign(id, t);
    };
    owned(1, 2);  // melee damage, attack 0.10
    owned(2, 1);  // melee, blood 0.05
    owned(3, 1);  // ranged damage, attack 0.05
    owned(4, 2);  // control, self buff 0.10
    owned(5, 1);  // cure, enemy cure 0.05
    const auto melee = GameCore::GetTalentGainHeroAttributes(enBattleUnitType::Melee);
    // The size checks matter as much as the values: they show that no ranged, control or cure
    // talent leaks into the melee gains. Attack must be 0.1, not 0.15 with talent 3 added.
    EXPECT_EQ(melee.size(), 2u);
    EXPECT_FLOAT_EQ(melee.at(enTalentGainType::Attack), 0.1f);
    EXPECT_FLOAT_EQ(melee.at(enTalentGainType::Blood), 0.05f);
    const auto ranged = GameCore::GetTalentGainHeroAttributes(enBattleUnitType::Long);
    EXPECT_EQ(ranged.size(), 1u);
    EXPECT_FLOAT_EQ(ranged.at(enTalentGainType::Attack), 0.05f);
    // Control and cure talents are not tied to a unit type, so they are gathered in one map of
    // their own.
    const auto assist = GameCore::GetAssistTalentGain();
    EXPECT_EQ(assist.size(), 2u);
    EXPECT_FLOAT_EQ(assist.at(enTalentGainType::SelfBuff), 0.1f);
    EXPECT_FLOAT_EQ(assist.at(enTalentGainType::EnemyCure), 0.05f);
}

TEST_F(BattleTest, BeneficialSkills) {
    struct Case {
        enBuffType buff;
        float value;
        bool expected;
    };
    int id = 700;
    // For a buff on an attribute the sign decides: attack +0.2 is beneficial, -0.2 and 0 are not.
    // Stun, damage and NULL_ stay false even with a positive value.
    for (const Case& c : {Case{enBuffType::Attack, 0.2f, true}, Case{enBuffType::Cure, 1.0f, true},
                          Case{enBuffType::Invincible, 1.0f, true}, Case{enBuffType::Attack, -0.2f, false},
                          Case{enBuffType::Attack, 0.0f, false}, Case{enBuffType::Stun, 1.0f, false},
                          Case{enBuffType::Damage, 1.0f, false}, Case{enBuffType::NULL_, 1.0f, false}}) {
        SkillData s;
        // Each case gets a fresh id, 701 to 708, so no case can read the skill of an earlier one.
        s.id = ++id;
        s.buffType = c.buff;
        s.skillValue = c.value;
        GameDatas::skillDatas.insert(s.id, s);
        EXPECT_EQ(GameCore::IsBuffOrDebuff(s.id), c.expected) << static_cast<int>(c.buff) << " " << c.value;
    }
    // An unknown skill is treated as not beneficial.
    EXPECT_FALSE(GameCore::IsBuffOrDebuff(99999));
}

TEST_F(BattleTest, TowerSkins) {
    EXPECT_EQ(GameCore::GetActiveTowerId(), 1);  // the first free tower, owned from the start
    EXPECT_TRUE(GameCore::IsTowerUnlock(1));
    EXPECT_FALSE(GameCore::IsTowerUnlock(2));
    // The codes tell the refusals apart: -1 for a tower already owned, -3 for one that gold can't
    // buy, -2 for too little gold.
    EXPECT_EQ(GameCore::DoUnlockTowerByGold(1), -1);
    EXPECT_EQ(GameCore::DoUnlockTowerByGold(3), -3);
    EXPECT_EQ(GameCore::DoUnlockTowerByGold(2), -2);
    Give(kGold, 500);
    EXPECT_EQ(GameCore::DoUnlockTowerByGold(2), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    EXPECT_TRUE(GameCore::IsTowerUnlock(2));
    // Buying a tower does not switch to it; that takes a separate DoActiveTower call.
    EXPECT_EQ(GameCore::GetActiveTowerId(), 1);

    EXPECT_EQ(GameCore::DoTowerShowAd(2), -1);
    EXPECT_EQ(GameCore::DoActiveTower(3), -1);
    // Returns 0 because the ad was counted, not because the tower is open: tower 3 needs two ads,
    // so callers have to ask IsTowerUnlock.
    EXPECT_EQ(GameCore::DoTowerShowAd(3), 0);
    EXPECT_FALSE(GameCore::IsTowerUnlock(3));
    EXPECT_EQ(GameCore::DoTowerShowAd(3), 0);
    EXPECT_TRUE(GameCore::IsTowerUnlock(3));
    EXPECT_EQ(GameCore::DoTowerShowAd(3), -1);
    // Two ads for two successful calls; the refused ones, before and after, showed none.
    EXPECT_EQ(services->ads, 2);
    EXPECT_EQ(GameCore::DoActiveTower(3), 0);
    EXPECT_EQ(GameCore::GetActiveTowerId(), 3);
    EXPECT_EQ(GameCore::DoActiveTower(4), 0);  // free, without a record until now
    EXPECT_EQ(GameCore::GetActiveTowerId(), 4);
    ReloadFromDisk();
    EXPECT_EQ(GameCore::GetActiveTowerId(), 4);
    EXPECT_TRUE(GameCore::IsTowerUnlock(2));
    EXPECT_TRUE(GameCore::IsTowerUnlock(3));
    // GetActiveTowerId returns a single id and would not reveal a second active tower, so the
    // flags themselves are counted. Switching from 1 to 3 to 4 must have cleared the earlier ones.
    int active = 0;
    for (const auto& [id, tower] : PlayerDatas::playerTowerDatas) active += tower.isActive ? 1 : 0;
    EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace fx
