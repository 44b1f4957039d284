// The battle field's flow: waves, bosses, the campaign timer, the tower, speed, sounds and game over.
#include <algorithm>
#include <cmath>

#include "BattleFixture.h"
#include "data/CommonFunctions.h"
#include "data/GameRandom.h"
#include "rules/GameCore.h"
#include "engine/media/AnimationView.h"
#include "engine/Time.h"
#include "player/PlayerRecords.h"

namespace bt {
namespace {

// Plays short battles through the panel and checks what it reports: spawn counts, progress,
// captions, speed, sounds and the result. Tables, player level and formation are filled in before
// Start, because the battle is built from them. The clock then moves in fixed steps of 1/60 s, so
// expected times can be written as exact step counts. A battle ends by its timer, by the tower's
// last strike or by the last enemy's death, and all three ways are followed to the game-over
// state. The drop rule is also called directly, without a battle around it.
class FieldFlowTest : public BattleTest {};

// The wave waits 1 s, then sends a group of 4 every 2 s, three times over. At 60 steps a second
// the groups are due at steps 60, 180 and 300, while the totals of 12 are known before the first
// spawn.
TEST_F(FieldFlowTest, WaveCreatesGroupsAfterDelayAndSpacing) {
    LevelData& level = MakeLevel(1);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 1.0f, 2.0f, 4, 3);
    Start(enBattleType::GameLevel, 1);
    EXPECT_EQ(panel->enemySumCount, 12);
    EXPECT_EQ(panel->ordinaryEnemySumCount, 12);
    const struct {
        int step;
        int created;
    } checks[] = {{59, 0}, {60, 4}, {179, 4}, {180, 8}, {299, 8}, {300, 12}, {900, 12}};
    int at = 0;
    for (const auto& c : checks) {
        // Check steps count from the start of the battle, so only the difference is run: 59 steps,
        // then 1, then 119. The table has to stay in ascending order.
        Steps(c.step - at);
        at = c.step;
        EXPECT_EQ(panel->currentOrdinaryEnemyCount, c.created) << "step " << c.step;
    }
    EXPECT_FLOAT_EQ(panel->progressFill, 1.0f);
}

// A share of 0.5 out of 20 enemies makes the boss due once 10 have been created. Stepping one at a
// time records the exact step of both events.
TEST_F(FieldFlowTest, BossComesInTheTenthOfASecondCheckAfterItsShare) {
    LevelData& level = MakeLevel(1);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 0.0f, 1.0f, 1, 20);
    AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.5f);
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1;  // keep them away from the tower
    Start(enBattleType::GameLevel, 1);
    int tenthAt = -1, bossAt = -1;
    // At one enemy a second the tenth is there after about 9 s, so the 1500 steps (25 s) only
    // bound the loop in case no boss comes.
    for (int s = 1; s <= 1500 && bossAt < 0; ++s) {
        Steps(1);
        if (tenthAt < 0 && panel->currentOrdinaryEnemyCount == 10) tenthAt = s;
        if (panel->currentBossEnemyCount == 1) bossAt = s;
    }
    ASSERT_GT(tenthAt, 0);
    ASSERT_GT(bossAt, 0);
    // Both events may fall on the same step, since the counts are read after the step has run. The
    // upper bound of 6 steps is 0.1 s.
    EXPECT_GT(bossAt, tenthAt - 1);
    EXPECT_LE(bossAt - tenthAt, 6) << "checked every 0.1 s";
    ASSERT_EQ(panel->bossBattleUnitIconDict.size(), 1u);
}

// Without ordinary enemies there is no count to measure a share against, so the bosses at 0.3 and
// 0.9 are both on the field before the first step.
TEST_F(FieldFlowTest, LevelOfOnlyBossesBringsThemAtOnceAndProgressStaysEmpty) {
    LevelData& level = MakeLevel(1);
    AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.3f);
    AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.9f);
    Start(enBattleType::GameLevel, 1);
    EXPECT_EQ(panel->currentBossEnemyCount, 2);
    Steps(3);
    // With an ordinary total of 0 the fill stays empty instead of jumping to full, yet creation
    // counts as complete.
    EXPECT_FLOAT_EQ(panel->progressFill, 0.0f);
    EXPECT_TRUE(panel->IsCreateAllEnemyComplete());
}

TEST_F(FieldFlowTest, CampaignTimerEndsTheBattleOnceAsLost) {
    PlaceHero(kMeleeHero, 0);
    LevelData& level = MakeLevel(1);
    // The only enemy is due after 1000 s, far beyond the 180 s limit, so nothing but the timer can
    // end this battle.
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 1000.0f, 1.0f, 1, 1);
    Start(enBattleType::GameLevel, 1);
    Steps(1);
    EXPECT_EQ(panel->timerCaption, "180s");
    Steps(10768);  // 179.483 s
    EXPECT_FALSE(panel->IsOver());
    Steps(1);  // 179.5 s: 0.5 rounds to 0
    EXPECT_TRUE(panel->IsOver());
    EXPECT_EQ(panel->timerCaption, "0s");
    // 179.5 s have run. A tie goes to the even number, which gives 180 here and 0 for the 0.5 s
    // that remain.
    EXPECT_EQ(panel->battleTime, 180);
    EXPECT_EQ(panel->battleResultData.battleStar, -1);
    EXPECT_TRUE(panel->teammateBattleUnitItemList.empty());
    // Further steps after the end must not report game over a second time.
    Steps(100);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
}

// The wave's 1000 s delay leaves the hand-placed enemy alone on the field, and no hero is there to
// stop it. At 0.5 attacks a second it strikes every 120 steps.
TEST_F(FieldFlowTest, EnemyAtTheTowerStrikesByItsIntervalAndTheTenthStrikeEndsIt) {
    GameDatas::enemyDatas.at(kMeleeEnemy).attackSpeed = 0.5f;  // a 2 s interval
    LevelData& level = MakeLevel(1);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 1000.0f, 1.0f, 1, 1);
    Start(enBattleType::GameLevel, 1);
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, panel->towerPosition + engine::Vec3(20, 0, 0));
    (void)e;
    std::vector<std::int64_t> strikes;
    int last = 10;
    // Ten strikes 2 s apart take about 20 s, so the limit of 3600 steps only stops a battle that
    // would not end.
    while (!panel->IsOver() && panel->StepCount() < 60 * 60) {
        Steps(1);
        // A change in the remaining count marks a strike. After the first one 9 of 10 are left,
        // hence the fill of 0.9.
        if (panel->defenseTowerGo->remainingCount != last) {
            last = panel->defenseTowerGo->remainingCount;
            strikes.push_back(panel->StepCount());
            if (last == 9) {
                EXPECT_FLOAT_EQ(panel->defenseTowerGo->Fill(), 0.9f);
            }
        }
    }
    ASSERT_EQ(strikes.size(), 10u);
    for (std::size_t i = 1; i < strikes.size(); ++i) EXPECT_EQ(strikes[i] - strikes[i - 1], 120);
    EXPECT_TRUE(panel->IsOver());
    EXPECT_EQ(panel->battleResultData.battleStar, -1);
    EXPECT_EQ(panel->playedSounds.back(), enSoundType::Cj007);
}

// Level 3 starts at normal speed, so one click gives double. The won battle keeps that 2 in
// previousGameSpeed; ExitBattle puts the engine's time scale back to 1, and the next Start applies
// the stored 2 again.
TEST_F(FieldFlowTest, LastEnemyKilledWinsAndTheNextBattleKeepsTheSpeed) {
    PlayerDatas::set_playerLevel(3);
    PlaceHero(kMeleeHero, 0);
    LevelData& level = MakeLevel(1);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 0.0f, 1.0f, 1, 2);
    Start(enBattleType::GameLevel, 1);
    panel->OnSwitchGameSpeedClick();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 2.0f);
    EXPECT_EQ(panel->speedButtonPicture, "BattlePanel/x2");
    while (!panel->IsOver() && panel->StepCount() < 60 * 120) Steps(1);
    ASSERT_TRUE(panel->IsOver());
    EXPECT_EQ(panel->battleResultData.battleStar, 3);
    EXPECT_EQ(panel->killedEnemySumCount, 2);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_EQ(panel->previousGameSpeed, 2.0f);
    panel->ExitBattle();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Start(enBattleType::GameLevel, 1);
    EXPECT_FLOAT_EQ(panel->gameSpeed, 2.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.0f);
}

// Leaving from the pause ends the battle without a result. As the stored speed comes from finished
// battles, neither the clicked 2 nor the paused 0 reaches the next Start.
TEST_F(FieldFlowTest, QuitThroughThePauseMenuKeepsTheStoredSpeed) {
    PlayerDatas::set_playerLevel(3);
    Start();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    panel->OnSwitchGameSpeedClick();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 2.0f);
    panel->SetTimeScale(0.0f);  // the pause menu
    panel->ExitBattle();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Start();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f) << "only a finished battle stores its speed";
    EXPECT_FALSE(panel->isSpeedUp);
    EXPECT_EQ(panel->speedButtonPicture, "BattlePanel/x1");
}

// At level 1 the click is ignored. Level 2 begins at 2 without a click, so the same click switches
// down to 1.
TEST_F(FieldFlowTest, SpeedNeedsCommanderLevelTwoAndLevelTwoStartsAtDouble) {
    PlayerDatas::set_playerLevel(1);
    Start();
    panel->OnSwitchGameSpeedClick();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    panel->ExitBattle();
    PlayerDatas::set_playerLevel(2);
    Start();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 2.0f);
    EXPECT_TRUE(panel->isSpeedUp);
    panel->OnSwitchGameSpeedClick();
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// Scaled time is turned into whole steps of 1/60 s: one frame gives 1 step, a doubled frame brings
// the total to 3, and a time of 0 adds none.
TEST_F(FieldFlowTest, DoubleSpeedRunsTwoFixedStepsPerFrameAndPauseRunsNone) {
    Start();
    const float frame = 1.0f / 60.0f;
    panel->AdvanceScaled(frame * 1.0f);
    EXPECT_EQ(panel->StepCount(), 1);
    panel->AdvanceScaled(frame * 2.0f);
    EXPECT_EQ(panel->StepCount(), 3);
    panel->AdvanceScaled(0.0);
    EXPECT_EQ(panel->StepCount(), 3);
    // Sixty doubled frames add 120 steps to the 3 already run. An exact 123 means that float
    // rounding neither loses nor adds a step along the way.
    for (int i = 0; i < 60; ++i) panel->AdvanceScaled(frame * 2.0f);
    EXPECT_EQ(panel->StepCount(), 123);
}

// The limit is kept per sound. Ptgj at step 0 blocks the one at step 29 (0.483 s), Jn_buff is let
// through at that same moment, and at step 30 Ptgj plays again, which leaves three entries.
TEST_F(FieldFlowTest, BattleSoundIsThrottledToHalfASecond) {
    Start();
    panel->PlaySound(enSoundType::Ptgj);
    Steps(29);
    panel->PlaySound(enSoundType::Ptgj);
    panel->PlaySound(enSoundType::Jn_buff);
    Steps(1);
    panel->PlaySound(enSoundType::Ptgj);
    EXPECT_EQ(panel->playedSounds,
              (std::vector<enSoundType>{enSoundType::Ptgj, enSoundType::Jn_buff, enSoundType::Ptgj}));
}

// Each kill puts 7 gold into the result, so 3 kills give 21 in both the caption and the drop data.
// A won dungeon has 0 stars, where a won level has 3.
TEST_F(FieldFlowTest, GoldDungeonGrantsDropsAtEachKillAndCountsGold) {
    PlaceHero(kMeleeHero, 0);
    DungeonsData& d = GameDatas::dungenonsDatas.at(kGoldDungeon);
    AddWave(d.enemyDataList, enBattleType::Dungeons, kMeleeEnemy, 0.0f, 1.0f, 1, 3);
    Start(enBattleType::Dungeons, kGoldDungeon);
    while (!panel->IsOver() && panel->StepCount() < 60 * 300) Steps(1);
    ASSERT_TRUE(panel->IsOver());
    EXPECT_EQ(panel->killedEnemySumCount, 3);
    EXPECT_EQ(panel->goldCaption, "金币:21");
    EXPECT_EQ(panel->battleResultData.battleStar, 0);
    // A null pointer means that no gold entry exists, so this check must stop the test before the
    // next line reads the value.
    ASSERT_NE(panel->battleResultData.dropItemDatas.find(kGold), nullptr);
    EXPECT_EQ(*panel->battleResultData.dropItemDatas.find(kGold), 21);
}

// A lost battle gives -1 in both kinds, while a win gives 3 stars in a level and 0 in a dungeon.
// Each kind also has its own pair of closing sounds.
TEST_F(FieldFlowTest, GameOverResultFollowsTheBattleKind) {
    struct Case {
        enBattleType type;
        int para;
        bool towerFalls;  // else the last enemy dies
        int stars;
        enSoundType sound;
    };
    const Case cases[] = {
        {enBattleType::GameLevel, 1, false, 3, enSoundType::Cj006},
        {enBattleType::GameLevel, 1, true, -1, enSoundType::Cj007},
        {enBattleType::Dungeons, kHeroDungeon, false, 0, enSoundType::Cj004},
        {enBattleType::Dungeons, kHeroDungeon, true, -1, enSoundType::Cj005},
        {enBattleType::Dungeons, kGoldDungeon, true, -1, enSoundType::Cj005},
    };
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1;
    for (const Case& c : cases) {
        // Both branches are lvalues of the same type, so list refers to the table's own list and
        // AddWave changes what Start will read. A copy would leave the table as it was.
        auto& list = c.type == enBattleType::GameLevel ? MakeLevel(1).enemyDataList
                                                       : GameDatas::dungenonsDatas.at(c.para).enemyDataList;
        // A dungeon row can serve several cases in turn; without clearing, the earlier wave would
        // join the new one.
        list.clear();
        AddWave(list, c.type, kMeleeEnemy, 0.0f, 1.0f, 1, 1);
        // Heroes placed in an earlier case stay in the player's records. Position -1 takes them
        // out of the formation, so they don't turn up in the next battle.
        for (auto& h : PlayerDatas::playerHeroDataList) h->arrayingPositionId = -1;
        if (!c.towerFalls) PlaceHero(kMeleeHero, 0);
        Start(c.type, c.para);
        if (c.towerFalls) {
            // Ten hits use up the whole count of 10 and end the battle without a single step being
            // run.
            for (int i = 0; i < 10; ++i) panel->defenseTowerGo->DoBeAttacked();
        } else {
            Steps(2);
            ASSERT_EQ(panel->enemyBattleUnitItemList.size(), 1u);
            panel->enemyBattleUnitItemList[0]->DoBeAttacked(100000, false);
            // A killed unit first passes through a dying state, so some time is run before the
            // battle is expected to be over.
            Seconds(1.2);
        }
        ASSERT_TRUE(panel->IsOver()) << static_cast<int>(c.type) << " " << c.towerFalls;
        EXPECT_EQ(panel->battleResultData.battleStar, c.stars) << static_cast<int>(c.type) << " " << c.towerFalls;
        EXPECT_EQ(panel->playedSounds.back(), c.sound);
        panel->defenseTowerGo->DoBeAttacked();
        EXPECT_EQ(panel->defenseTowerGo->remainingCount, c.towerFalls ? 0 : 10) << "strikes after the end change nothing";
        panel->ExitBattle();
    }
}

TEST_F(FieldFlowTest, HeroDungeonDrawsLaterEnemiesLargerAndBossesTwelveAndSixteenSmaller) {
    // New ids are made from existing rows. The copied row still carries its source's enemyId, so
    // that has to be changed along with the key.
    GameDatas::enemyDatas.insert(30, GameDatas::enemyDatas.at(kMeleeEnemy));
    GameDatas::enemyDatas.at(30).enemyId = 30;
    GameDatas::enemyDatas.insert(12, GameDatas::enemyDatas.at(kBossEnemy));
    GameDatas::enemyDatas.at(12).enemyId = 12;
    auto& list = GameDatas::dungenonsDatas.at(kHeroDungeon).enemyDataList;
    AddWave(list, enBattleType::Dungeons, 30, 0.0f, 1.0f, 1, 1);
    AddBoss(list, enBattleType::Dungeons, 12, 0.0f);
    Start(enBattleType::Dungeons, kHeroDungeon);
    Steps(1);
    ASSERT_EQ(panel->enemyBattleUnitItemList.size(), 2u);
    // The boss with share 0 is created before the wave's enemy and therefore comes first in the
    // list.
    PreBattleUnitItem* boss = panel->enemyBattleUnitItemList[0];
    PreBattleUnitItem* big = panel->enemyBattleUnitItemList[1];
    EXPECT_EQ(boss->battleUnitBase->GetBattleUnitId(), 12);
    EXPECT_EQ(boss->HalfWidth(), 100);
    EXPECT_FLOAT_EQ(std::abs(panel->ViewOf(*boss)->skeletonView->GetNode().LocalScale().y), 0.5f) << "boss 12 is drawn at half scale";
    EXPECT_FLOAT_EQ(std::abs(panel->ViewOf(*big)->skeletonView->GetNode().LocalScale().y), 2.0f);
    EXPECT_LT(big->Facing(), 0.0f) << "enemies face left";
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// The dungeon drop rule at a kill lives in the rules and draws from the battle's own source.
TEST_F(FieldFlowTest, KillDropRuleGrantsForCollectingDungeonsFromTheBattlesDraws) {
    // Rates of 1 and 0 make the outcome certain. The gold dungeon grants 7 or nothing; the hero
    // dungeon grants nothing even at rate 1, because it is not a collecting kind.
    struct Case {
        int dungeon;
        float rate;
        int granted;  // gold in the result after one kill
    };
    for (const Case& c : {Case{kGoldDungeon, 1.0f, 7}, Case{kGoldDungeon, 0.0f, 0}, Case{kHeroDungeon, 1.0f, 0}}) {
        GameDatas::dungenonsDatas.at(c.dungeon).dungeonsDropDataList.front().droppedRate = c.rate;
        BattleResultData result;
        GameRandom random(5);
        // Drawing from a temporary built from the shared source shows its next number without
        // moving the source on. If the drop rule drew from it, the same peek after the call would
        // give another number.
        const std::uint32_t shared = GameRandom(CommonFunctions::Random()).NextUInt32();
        GameCore::DoDungeonsKillDrop(result, c.dungeon, random);
        const int* gold = result.dropItemDatas.find(kGold);
        EXPECT_EQ(gold ? *gold : 0, c.granted) << c.dungeon << " " << c.rate;
        EXPECT_EQ(GameRandom(CommonFunctions::Random()).NextUInt32(), shared) << "the game's shared source is not drawn";
    }
    // A rate in between: the same battle draws give the same drops.
    GameDatas::dungenonsDatas.at(kGoldDungeon).dungeonsDropDataList.front().droppedRate = 0.5f;
    std::vector<int> a, b;
    for (std::vector<int>* out : {&a, &b}) {
        // Both runs start from the same seed, so the two lists must agree entry by entry.
        GameRandom random(99);
        for (int kill = 0; kill < 40; ++kill) {
            // A fresh result shows the drop of this kill alone. A shared one would keep the first
            // gold and turn every later entry into 1.
            BattleResultData result;
            GameCore::DoDungeonsKillDrop(result, kGoldDungeon, random);
            out->push_back(result.dropItemDatas.find(kGold) ? 1 : 0);
        }
    }
    EXPECT_EQ(a, b);
    const int hits = static_cast<int>(std::count(a.begin(), a.end(), 1));
    // At rate 0.5 about 20 of the 40 kills should drop. The wide limits, 9 to 31, rule out a rate
    // that is ignored, and the fixed seed keeps the count the same on each run.
    EXPECT_GT(hits, 8);
    EXPECT_LT(hits, 32);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

TEST_F(FieldFlowTest, TheBattleFightsWithTheFormationItIsHanded) {
    auto placed = PlaceHero(kMeleeHero, 0);  // in the player's formation, but not handed over
    auto other = PlaceHero(kLongHero, -1);
    // The entry puts the hero at index 3. Attack 777 is set on the entry, so finding it in the
    // unit shows that the battle uses the handed values.
    BattleHeroEntry entry{other, 3, other->GetHeroAttributes()};
    entry.attributes.attack = 777;
    panel->DoGameStart(enBattleType::GameLevel, kEmptyLevel, 1, {entry});
    ASSERT_EQ(panel->teammateBattleUnitItemList.size(), 1u);
    PreBattleUnitItem* hero = panel->teammateBattleUnitItemList.front();
    EXPECT_EQ(hero->battleUnitBase->GetBattleUnitId(), kLongHero);
    EXPECT_EQ(hero->battleUnitBase->GetBattleUnitAttack(), 777);
    EXPECT_EQ(hero->Position(), panel->areaList[3]);
    EXPECT_EQ(other->arrayingPositionId, -1) << "the player's records are not touched";
    // Without a formation of its own the battle asks the rules for the player's.
    panel->DoGameStart(enBattleType::GameLevel, kEmptyLevel);
    // The second start replaces the first battle's team: one unit, not two, and now the hero from
    // position 0 of the player's formation.
    ASSERT_EQ(panel->teammateBattleUnitItemList.size(), 1u);
    EXPECT_EQ(panel->teammateBattleUnitItemList.front()->battleUnitBase->GetBattleUnitId(), kMeleeHero);
    (void)placed;
}

}  // namespace
}  // namespace bt
