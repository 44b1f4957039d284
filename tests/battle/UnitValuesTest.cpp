// Effective values, their floors, buff uniqueness and expiry, enemy levels and the boss skill draw.
#include <map>

#include "BattleFixture.h"
#include "data/CommonFunctions.h"
#include "player/PlayerRecords.h"

namespace bt {
namespace {

// Checks the numbers a unit fights with, as they come out of table row, level and buffs. Enemy
// rows are changed before the spawn, so the new unit is built from them, and the getters are then
// read through battleUnitBase. Buffs scale the unbuffed value, and timed ones end on the battle
// clock, so Steps or Seconds must run before an expiry shows. The last tests look at how enemy
// level, boss skill and a hero's skill list are worked out.
class UnitValuesTest : public BattleTest {};

// Attack, maximum blood, move speed and attack distance never drop below 1, and the two critical
// values never below 0, even when the row holds zero or negative numbers.
TEST_F(UnitValuesTest, FloorsHoldWhateverTheTablesSay) {
    auto& row = GameDatas::enemyDatas.at(kMeleeEnemy);
    row.initAttack = 0;
    row.initMaxBlood = -5;
    row.moveSpeed = 0.2f;
    row.attackDistance = 0.0f;
    row.criticalProb = -0.5f;
    row.criticalDamage = -1.0f;
    Start();
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {0, 0, 0});
    BattleUnitBase& b = *e->battleUnitBase;
    EXPECT_EQ(b.GetBattleUnitAttack(), 1);
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1);
    EXPECT_FLOAT_EQ(b.GetBattleUnitMoveSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(b.GetBattleUnitAttackDistance(), 1.0f);
    EXPECT_FLOAT_EQ(b.GetBattleUnitCriticalProb(), 0.0f);
    EXPECT_FLOAT_EQ(b.GetBattleUnitCriticalDamage(), 0.0f);
}

// The interval is 1 / perSecond * (1 - buff), cut down to whole seconds. 2.7 s becomes 2; 2.5 s
// with a buff of 0.4 is 1.5 and becomes 1; 2 s with -0.6 is 3.2 and becomes 3. 0.9 s would be cut
// to 0, so it turns into 0.1.
TEST_F(UnitValuesTest, AttackIntervalIsWholeSecondsWithATenthForAnythingBelowOne) {
    struct Case {
        float perSecond;  // the enemy table gives attacks per second
        float buff;       // AttackSpeed buff, 0 for none
        float interval;
    };
    const Case cases[] = {
        {1.0f / 0.9f, 0, 0.1f}, {1.0f / 2.7f, 0, 2.0f}, {1.0f / 2.5f, 0.4f, 1.0f}, {0.5f, 0, 2.0f}, {2.0f, 0, 0.1f},
        {0.5f, -0.6f, 3.0f},
    };
    Start();
    for (const Case& c : cases) {
        // The row is changed before each spawn, and each case gets a new enemy, so an earlier buff
        // can't carry over.
        GameDatas::enemyDatas.at(kMeleeEnemy).attackSpeed = c.perSecond;
        PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {0, 0, 0});
        if (c.buff != 0) GiveBuff(e, enBuffType::AttackSpeed, c.buff);
        EXPECT_FLOAT_EQ(e->battleUnitBase->GetBattleUnitAttackSpeed(), c.interval) << c.perSecond << " " << c.buff;
    }
}

// Each buff is a signed share of the base: attack 100 * 1.5 = 150, move speed 120 * 0.75 = 90,
// distance 50 * 2 = 100, maximum blood 1000 * 1.2 = 1200.
TEST_F(UnitValuesTest, BuffsMultiplyTheNoBuffValues) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    BattleUnitBase& b = *h->battleUnitBase;
    GiveBuff(h, enBuffType::Attack, 0.5f);
    GiveBuff(h, enBuffType::MoveSpeed, -0.25f);
    GiveBuff(h, enBuffType::AttackDistance, 1.0f);
    GiveBuff(h, enBuffType::MaxBlood, 0.2f);
    EXPECT_EQ(b.GetBattleUnitAttack(), 150);
    EXPECT_FLOAT_EQ(b.GetBattleUnitMoveSpeed(), 90.0f);
    EXPECT_FLOAT_EQ(b.GetBattleUnitAttackDistance(), 100.0f);
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1200);
}

TEST_F(UnitValuesTest, OneStoredBuffPerTypeAndTheTypeIsFreeAfterRemoval) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    BattleUnitBase& b = *h->battleUnitBase;
    auto first = GiveBuff(h, enBuffType::Attack, 0.5f, 1.0f);
    // The type is taken, so this buff is dropped, although it is stronger and longer: attack stays
    // at 150 instead of rising to 200.
    auto second = GiveBuff(h, enBuffType::Attack, 1.0f, 5.0f);
    EXPECT_EQ(b.GetBattleUnitAttack(), 150);
    ASSERT_EQ(h->buffDict.find(enBuffType::Attack)->size(), 1u);
    Seconds(1.0);
    EXPECT_FALSE(b.HasBuff(enBuffType::Attack)) << "the second buff was never stored";
    EXPECT_EQ(b.GetBattleUnitAttack(), 100);
    // Waiting out the dropped buff's 5 s shows that it has no late effect either.
    Seconds(5.0);
    EXPECT_EQ(b.GetBattleUnitAttack(), 100);
}

// An expiry is handled when a step runs, so even a buff of duration 0 is there until the next one.
// A buff of 2 s lasts through step 119 and is gone at step 120.
TEST_F(UnitValuesTest, BuffTimersRunOnTheBattleClock) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    GiveBuff(h, enBuffType::Attack, 0.5f, 0.0f);
    EXPECT_TRUE(h->battleUnitBase->HasBuff(enBuffType::Attack));
    Steps(1);
    EXPECT_FALSE(h->battleUnitBase->HasBuff(enBuffType::Attack)) << "duration 0 ends on the next step";
    GiveBuff(h, enBuffType::Attack, 0.5f, 2.0f);
    Steps(119);
    EXPECT_TRUE(h->battleUnitBase->HasBuff(enBuffType::Attack));
    Steps(1);
    EXPECT_FALSE(h->battleUnitBase->HasBuff(enBuffType::Attack));
}

TEST_F(UnitValuesTest, MaxBloodGetterChangesNothingAndALoweredMaximumCutsTheBloodAtOnce) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    BattleUnitBase& b = *h->battleUnitBase;
    b.currentBlood = 1300;  // above the maximum of 1000
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1000);
    EXPECT_EQ(b.currentBlood, 1300) << "asking for the maximum leaves the blood alone";
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1000);
    EXPECT_EQ(b.currentBlood, 1300);
    // The halved maximum applies without a step being run: blood goes from 1300 straight to 500.
    GiveBuff(h, enBuffType::MaxBlood, -0.5f, 1.0f);
    EXPECT_EQ(b.currentBlood, 500) << "a lowering buff cuts the blood when it comes";
}

TEST_F(UnitValuesTest, ExpiredMaxBloodBuffLowersTheBlood) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    BattleUnitBase& b = *h->battleUnitBase;
    GiveBuff(h, enBuffType::MaxBlood, 0.5f, 1.0f);
    // 1400 fits under the raised maximum of 1500. When the buff ends the limit falls back to 1000
    // and the blood is cut down to it.
    b.currentBlood = 1400;
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1500);
    Seconds(1.0);
    EXPECT_EQ(b.GetBattleUnitMaxBlood(), 1000);
    EXPECT_EQ(b.currentBlood, 1000);
}

// The level is the commander's 20 plus one for every 5 s of battle, so 35 s gives 27. Blood starts
// at the full 100 + 10 * (level - 1), which is 360 at level 27.
TEST_F(UnitValuesTest, GoldDungeonEnemyLevelFollowsCommanderAndBattleTime) {
    PlayerDatas::set_playerLevel(20);
    Start(enBattleType::Dungeons, kGoldDungeon);
    OrdinaryEnemyData record(enBattleType::Dungeons);
    record.enemyId = kMeleeEnemy;
    struct Case {
        float t;
        int level;
    };
    // The same record is used again with times out of order, so its level must be worked out anew
    // and not just raised.
    for (const Case& c : {Case{0.0f, 20}, Case{35.0f, 27}, Case{10.0f, 22}, Case{5.0f, 21}}) {
        PreBattleUnitItem unit;
        EnemyBattleUnitController controller(&record, &unit, c.t);
        EXPECT_EQ(record.enemyLevel, c.level) << c.t;
        EXPECT_EQ(controller.GetBattleUnitLevel(), c.level);
        EXPECT_EQ(controller.currentBlood, 100 + 10 * (c.level - 1));
    }
}

TEST_F(UnitValuesTest, BossSkillIsDrawnUniformlyOverAllCandidates) {
    for (int id : {701, 702, 703}) {
        AddSkill(id, enSkillType::ZhanJi, enSkillResultType::Damage, enSkillTargetType::MinBloodEnemy,
                 enSkillRangeType::TargetCircularEnemy, 1, enSkillValueGetType::NULL_, 1).skillQuality = enItemQuality::SR;
    }
    AddSkill(704, enSkillType::ZhanJi, enSkillResultType::Damage, enSkillTargetType::MinBloodEnemy,
             enSkillRangeType::TargetCircularEnemy, 1, enSkillValueGetType::NULL_, 1).skillQuality = enItemQuality::N;
    BossEnemyData boss(enBattleType::GameLevel);
    boss.enemyId = kBossEnemy;
    // The first entry names skill 704 itself, the second brings in the three SR skills, and the
    // third adds none. That makes 4 candidates.
    boss.skillDataList = {{0, 704}, {2, static_cast<int>(enItemQuality::SR)}, {7, 1}};
    std::map<int, int> counts;
    CommonFunctions::SetRandomSeed(5);
    for (int i = 0; i < 4000; ++i) counts[EnemyBattleUnitController::GetBossZhanJiId(boss, CommonFunctions::Random())]++;
    ASSERT_EQ(counts.size(), 4u);
    // Each candidate should come up about 1000 times in 4000 draws. Drawing an entry first and a
    // skill second would favour 704 well beyond the upper limit.
    for (const auto& [id, n] : counts) {
        EXPECT_GT(n, 850) << id;
        EXPECT_LT(n, 1150) << id;
    }
    boss.skillDataList = {{9, 1}};
    EXPECT_EQ(EnemyBattleUnitController::GetBossZhanJiId(boss, CommonFunctions::Random()), -1) << "no candidate: the boss fights without a skill";
}

TEST_F(UnitValuesTest, HeroControllerTakesWarSkillsThenGodSkill) {
    AddSkill(710, enSkillType::ZhanJi, enSkillResultType::Buff, enSkillTargetType::Self,
             enSkillRangeType::TargetCircularTeammate, 1, enSkillValueGetType::NULL_, 0.1f);
    auto hero = PlaceHero(kMeleeHero, 0);
    hero->zhanJiList.insert(0, 710);
    Start();
    ASSERT_EQ(panel->teammateBattleUnitItemList.size(), 1u);
    BattleUnitBase& b = *panel->teammateBattleUnitItemList[0]->battleUnitBase;
    // One war skill was added here; the second controller is the hero's god skill, which
    // GetWuShenji finds behind it.
    ASSERT_EQ(b.skillControllersList.size(), 2u);
    EXPECT_EQ(b.skillControllersList[0]->skillId, 710);
    EXPECT_EQ(b.GetWuShenji(), b.skillControllersList[1].get());
    EXPECT_EQ(b.currentBlood, 1000);
}

}  // namespace
}  // namespace bt
