// Skills: main targets, units in range, value kinds, results with talent gains, casting times.
#include "BattleFixture.h"
#include "player/PlayerRecords.h"

namespace bt {
namespace {

// Sets up a still field with known positions and blood, then asks one skill controller for its
// target, its range, its value or its full effect. The owner has to be spawned before Skill() is
// called, because the controller is tied to that unit. Skill() fills row kSkill of the skill
// table; tests may change the row afterwards, and the controller follows the change. A cast picks
// a main target, gathers the units its range covers and applies the computed value to them. The
// casting tests let the battle clock run or cast by hand.
constexpr int kSkill = 800;

class SkillTest : public BattleTest {
protected:
    // Owner hero at the origin (blood 700 of 1000), two teammates and three enemies, nobody moving.
    void Field() {
        Start();
        // Spawned heroes have attack 100 and a maximum blood of 1000, the base of the expected
        // numbers below.
        owner = SpawnHero(kMeleeHero, {0, 0, 0});
        mate1 = SpawnHero(kMeleeHero, {0, 200, 0});
        mate2 = SpawnHero(kMeleeHero, {0, -200, 0});
        e0 = SpawnEnemy(kMeleeEnemy, {100, 0, 0}, 1);  // attack 10
        e1 = SpawnEnemy(kMeleeEnemy, {300, 0, 0}, 3);  // attack 14, max 120
        // The enemy at middle distance is created last, so list order and order by distance differ
        // and a mix-up of the two shows.
        e2 = SpawnEnemy(kMeleeEnemy, {200, 0, 0}, 2);  // attack 12, max 110
        // Running routines could move units or let them fight, which would upset the positions and
        // blood values the tests count on.
        for (PreBattleUnitItem* u : {owner, mate1, mate2, e0, e1, e2}) u->StopAllUnitRoutines();
        owner->battleUnitBase->currentBlood = 700;
        mate1->battleUnitBase->currentBlood = 700;  // lost 300 of 1000
        // The buff has to come first, since 1500 lies above the unbuffed maximum. mate2 then has
        // the largest loss in points (500) but the smallest rate, 25 % against 30 % for the other
        // two.
        GiveBuff(mate2, enBuffType::MaxBlood, 1.0f);  // max 2000
        mate2->battleUnitBase->currentBlood = 1500;   // lost 500, a quarter
        e0->battleUnitBase->currentBlood = 50;
        // Equal blood on e1 and e2 sets up a tie for the highest value.
        e1->battleUnitBase->currentBlood = 90;
        e2->battleUnitBase->currentBlood = 90;
    }
    // Fills the one test row and returns a controller for the owner. With NULL_ as the value kind
    // the result is k itself, so a test can give damage or healing as a plain number.
    SkillController Skill(enSkillTargetType target, enSkillRangeType range = enSkillRangeType::TargetCircularEnemy,
                          float rangeValue = 1, enSkillValueGetType value = enSkillValueGetType::NULL_, float k = 1,
                          enSkillResultType result = enSkillResultType::Damage) {
        AddSkill(kSkill, enSkillType::WuShenJi, result, target, range, rangeValue, value, k);
        // get() lends the unit without handing over ownership, so the owner must outlive the
        // controller.
        return SkillController(kSkill, owner->battleUnitBase.get());
    }
    PreBattleUnitItem *owner = nullptr, *mate1 = nullptr, *mate2 = nullptr, *e0 = nullptr, *e1 = nullptr, *e2 = nullptr;
};

// e0 has the least blood, distance and attack; e1 is farthest and strongest, and ties with e2 at
// 90 blood but was created earlier. mate2 has lost the most points, while by rate owner and mate1
// tie at 30 %.
TEST_F(SkillTest, EachTargetTypePicksItsUnitAndTiesGoToTheEarlier) {
    Field();
    const struct {
        enSkillTargetType type;
        PreBattleUnitItem* PreBattleUnitItem::*dummy;
        int expected;  // index into the field below
    } cases[] = {
        {enSkillTargetType::MinBloodEnemy, nullptr, 3},  {enSkillTargetType::MaxBloodEnemy, nullptr, 4},
        {enSkillTargetType::MinDistanceEnemy, nullptr, 3}, {enSkillTargetType::MaxDistanceEnemy, nullptr, 4},
        {enSkillTargetType::MaxAttackEnemy, nullptr, 4}, {enSkillTargetType::MinAttackEnemy, nullptr, 3},
        {enSkillTargetType::Self, nullptr, 0},           {enSkillTargetType::MaxLoseBloodValueTeammate, nullptr, 2},
        {enSkillTargetType::MaxLoseBloodRateTeammate, nullptr, 0},
    };
    // The expected numbers index this array: heroes first, then enemies, each in creation order.
    PreBattleUnitItem* units[] = {owner, mate1, mate2, e0, e1, e2};
    for (const auto& c : cases) {
        SkillController s = Skill(c.type);
        EXPECT_EQ(s.GetSkillTarget(), units[c.expected]) << static_cast<int>(c.type);
    }
    // Owner and mate1 have both lost 30 %: the earlier one wins the tie.
    SkillController rate = Skill(enSkillTargetType::MaxLoseBloodRateTeammate);
    EXPECT_EQ(rate.GetSkillTarget(), owner);
}

// Distances start from e0 at (100, 0). e1 is 200 away, just inside a circle of 200; e2, moved to
// (200, 150), is about 180 away and fits 190 too. Bands reach half the range to each side: AxisX
// 200 allows 100 in y and drops e2 at 150, while AxisY 250 allows 125 in x, keeping e2 at 100 but
// not e1 at 200.
TEST_F(SkillTest, RangesSelectCirclesAndBandsOverTheirSide) {
    Field();
    e2->SetPosition({200, 150, 0});
    using R = enSkillRangeType;
    const struct {
        R range;
        float r;
        std::vector<PreBattleUnitItem*> expected;
    } cases[] = {
        {R::TargetCircularEnemy, 1, {e0}},
        {R::TargetCircularEnemy, 200, {e0, e1, e2}},
        {R::TargetCircularEnemy, 190, {e0, e2}},
        {R::AxisXEnemy, 200, {e0, e1}},
        {R::AxisYEnemy, 250, {e0, e2}},
        {R::TargetCircularTeammate, 1, {e0}},
        {R::TargetCircularTeammate, 150, {owner}},
        {R::AxisXTeammate, 10, {owner}},
        {R::AxisYTeammate, 250, {owner, mate1, mate2}},
    };
    for (const auto& c : cases) {
        SkillController s = Skill(enSkillTargetType::MinBloodEnemy, c.range, c.r);
        // e0 is passed in directly, so the target type plays no part. The teammate circle of 1
        // reaches no hero and yields e0 itself, whereas 150 reaches the owner 100 away and leaves
        // e0 out.
        EXPECT_EQ(s.GetSkillRangeBattleUnitItemList(e0), c.expected) << static_cast<int>(c.range) << " r " << c.r;
    }
}

TEST_F(SkillTest, ValueKindsMultiplyTheirBase) {
    Field();
    using V = enSkillValueGetType;
    // Own side: owner 100/1000/700, mate1 100/1000/700, mate2 100/2000/1500. Target e1: 14/120/90.
    const struct {
        V type;
        float expected;
    } cases[] = {
        {V::NULL_, 2.0f},
        {V::SelfAttack, 200.0f},
        {V::SelfMaxBlood, 2000.0f},
        {V::SelfLoseBlood, 600.0f},
        {V::TargetAttack, 28.0f},
        {V::TargetMaxBlood, 240.0f},
        {V::TargetLoseBlood, 60.0f},
        {V::AllLiveTeammateLoseBlood, 2200.0f},
        {V::AllBattleTeammateLoseBlood, 2200.0f},
        {V::AllLiveTeammateAttack, 600.0f},
        {V::AllBattleTeammateAttack, 600.0f},
        {V::AllLiveTeammateMaxBlood, 8000.0f},
        {V::AllBattleTeammateMaxBlood, 8000.0f},
    };
    // The factor is 2 throughout. SelfLoseBlood is (1000 - 700) * 2 = 600, TargetLoseBlood (120 -
    // 90) * 2 = 60, and the team's loss (300 + 300 + 500) * 2 = 2200. Live and whole-side sums
    // agree as long as all three heroes have blood.
    for (const auto& c : cases) {
        SkillController s = Skill(enSkillTargetType::MinBloodEnemy, enSkillRangeType::TargetCircularEnemy, 1, c.type, 2.0f);
        EXPECT_FLOAT_EQ(s.GetSkillResultValue(e1), c.expected) << static_cast<int>(c.type);
    }
    // A unit at exactly 0 blood is not "live"; the whole side still counts it.
    mate1->battleUnitBase->currentBlood = 0;
    SkillController live = Skill(enSkillTargetType::MinBloodEnemy, enSkillRangeType::TargetCircularEnemy, 1,
                                 V::AllLiveTeammateLoseBlood, 1.0f);
    // Only owner and mate2 count as live: 300 + 500. The whole side below adds mate1's full 1000
    // and comes to 1800.
    EXPECT_FLOAT_EQ(live.GetSkillResultValue(e1), 800.0f);
    SkillController all = Skill(enSkillTargetType::MinBloodEnemy, enSkillRangeType::TargetCircularEnemy, 1,
                                V::AllBattleTeammateLoseBlood, 1.0f);
    EXPECT_FLOAT_EQ(all.GetSkillResultValue(e1), 1800.0f);
}

// The receiver's side decides which talent applies, though the caster is the same hero. A heal of
// 100 becomes 120 on a hero (500 to 620) and 80 on an enemy (10 to 90). Both start low enough that
// the maximum doesn't cut the heal.
TEST_F(SkillTest, CureTalentsRaiseHeroHealsAndCutEnemyHeals) {
    for (auto [id, gain] : {std::pair{1, enTalentGainType::SelfCure}, std::pair{2, enTalentGainType::EnemyCure}}) {
        TalentData t;
        t.talentId = id;
        t.talentType = enTalentType::Cure;
        t.talentGainType = gain;
        t.maxLevel = 1;
        t.talentGainValues.insert(1, 0.2f);
        GameDatas::talentDatas.insert(id, t);
        PlayerTalentData owned(id);
        owned.set_talentLevel(1);
        PlayerDatas::playerTalentDatas.insert(id, owned);
    }
    Field();
    owner->battleUnitBase->currentBlood = 500;
    e1->battleUnitBase->currentBlood = 10;
    SkillController toHero = Skill(enSkillTargetType::Self, enSkillRangeType::TargetCircularTeammate, 1,
                                   enSkillValueGetType::NULL_, 100, enSkillResultType::Cure);
    toHero.DoSkillResult({owner});
    EXPECT_EQ(owner->battleUnitBase->currentBlood, 620);
    toHero.DoSkillResult({e1});
    EXPECT_EQ(e1->battleUnitBase->currentBlood, 90);
}

// Half of the 100 damage gets through, which takes e1 from 120 to 70. The owner has lost 300
// blood, so a heal from the Restore buff would show, but he stays at 700.
TEST_F(SkillTest, DamageSkillHitsThroughReductionWithoutLifeSteal) {
    Field();
    GiveBuff(e1, enBuffType::DecreasesDamage, 0.5f);
    GiveBuff(owner, enBuffType::Restore, 1.0f);
    e1->battleUnitBase->currentBlood = 120;
    SkillController s = Skill(enSkillTargetType::MaxDistanceEnemy, enSkillRangeType::TargetCircularEnemy, 1,
                              enSkillValueGetType::NULL_, 100);
    EXPECT_TRUE(s.DoUseSkillToTarget());
    EXPECT_EQ(e1->battleUnitBase->currentBlood, 70);
    EXPECT_EQ(owner->battleUnitBase->currentBlood, 700);
}

// The owner keeps his weaker buff of 0.1 (attack 110) and the skill's 0.5 is turned away, neither
// added nor swapped in. mate1 has no such buff and rises to 150.
TEST_F(SkillTest, BuffSkillOnAHeroWhoHasThatBuffChangesNothing) {
    Field();
    SkillController s = Skill(enSkillTargetType::Self, enSkillRangeType::TargetCircularTeammate, 1,
                              enSkillValueGetType::NULL_, 0.5f, enSkillResultType::Buff);
    GameDatas::skillDatas.at(kSkill).buffType = enBuffType::Attack;
    GameDatas::skillDatas.at(kSkill).duration = 5;
    GiveBuff(owner, enBuffType::Attack, 0.1f);
    s.DoSkillResult({owner});
    EXPECT_EQ(owner->battleUnitBase->GetBattleUnitAttack(), 110);
    s.DoSkillResult({mate1});
    EXPECT_EQ(mate1->battleUnitBase->GetBattleUnitAttack(), 150);
}

// With no enemy to pick, the target is null; the cast returns false and leaves the effect flag
// unset.
TEST_F(SkillTest, EmptyEnemySideMeansNoApplication) {
    Start();
    owner = SpawnHero(kMeleeHero, {0, 0, 0});
    SkillController s = Skill(enSkillTargetType::MinBloodEnemy);
    EXPECT_EQ(s.GetSkillTarget(), nullptr);
    EXPECT_FALSE(s.DoUseSkillToTarget());
    EXPECT_FALSE(s.isGenerateEffectOnce);
}

TEST_F(SkillTest, WarSkillCastsEveryCoolDownFromEntry) {
    // The cool-down of 8 s is 480 steps. The skill targets its own caster, so it can be cast
    // without an enemy on the field.
    AddSkill(810, enSkillType::ZhanJi, enSkillResultType::Buff, enSkillTargetType::Self,
             enSkillRangeType::TargetCircularTeammate, 1, enSkillValueGetType::NULL_, 0.1f).cd = 8;
    auto hero = PlaceHero(kMeleeHero, 0);
    hero->zhanJiList.insert(0, 810);
    Start();
    SkillController& s = *panel->teammateBattleUnitItemList[0]->battleUnitBase->skillControllersList[0];
    Steps(479);
    EXPECT_EQ(s.castCount, 0);
    Steps(1);
    EXPECT_EQ(s.castCount, 1) << "8 s after entering";
    Steps(480);
    EXPECT_EQ(s.castCount, 2);
    // Read right after the second cast, at step 960, so the full cool-down lies ahead again.
    EXPECT_NEAR(s.GetRemainderTime(), 8.0f, 1e-4);
}

TEST_F(SkillTest, LastingCastAppliesEverySpaceForItsDuration) {
    struct Case {
        float duration, space;
        int applications;  // within 3.5 s of one cast
    };
    // A spacing of -1 acts like 1 s, and a duration of -1 gives a single application. Otherwise
    // the count is duration divided by spacing, as in 2 / 0.5 = 4.
    for (const Case& c : {Case{3, 1, 3}, Case{3, -1, 3}, Case{-1, 1, 1}, Case{2, 0.5f, 4}}) {
        Field();
        SkillController s = Skill(enSkillTargetType::Self, enSkillRangeType::TargetCircularTeammate, 1,
                                  enSkillValueGetType::NULL_, 1, enSkillResultType::Cure);
        GameDatas::skillDatas.at(kSkill).duration = c.duration;
        GameDatas::skillDatas.at(kSkill).skillSpaceTime = c.space;
        s.DoUseSkill();
        // 3.5 s is longer than the longest duration, so an application too many would be counted
        // as well.
        Seconds(3.5);
        EXPECT_EQ(s.applicationCount, c.applications) << c.duration << " " << c.space;
        panel->ExitBattle();
    }
}

// A dying enemy is still in the list and has the least blood, so it is picked. The cast reports
// success, but neither e0 nor any other enemy loses blood.
TEST_F(SkillTest, MinBloodCanPickADyingEnemyAndTheDamageIsLost) {
    Field();
    e0->DoBeAttacked(1000, false);
    ASSERT_TRUE(e0->IsDying());
    SkillController s = Skill(enSkillTargetType::MinBloodEnemy, enSkillRangeType::TargetCircularEnemy, 1,
                              enSkillValueGetType::NULL_, 30);
    EXPECT_EQ(s.GetSkillTarget(), e0);
    const int before = e0->battleUnitBase->currentBlood;
    EXPECT_TRUE(s.DoUseSkillToTarget());
    EXPECT_EQ(e0->battleUnitBase->currentBlood, before);
    EXPECT_EQ(e1->battleUnitBase->currentBlood, 90);
    EXPECT_EQ(e2->battleUnitBase->currentBlood, 90);
}

TEST_F(SkillTest, ManualCastRespectsCoolDownAndDeath) {
    Field();
    SkillController s = Skill(enSkillTargetType::MinBloodEnemy);
    GameDatas::skillDatas.at(kSkill).cd = 10;
    // A last use far in the past means the cool-down of 10 s is over.
    s.lastUseSkillTime = -100;
    EXPECT_EQ(s.ManualCast(), 0);
    EXPECT_EQ(s.castCount, 1);
    EXPECT_EQ(s.ManualCast(), -2);
    owner->battleUnitBase->currentBlood = 0;
    // Resetting the time again rules out the cool-down, so -1 can only come from the owner having
    // no blood; -2 above stands for a skill still cooling down.
    s.lastUseSkillTime = -100;
    EXPECT_EQ(s.ManualCast(), -1);
}

}  // namespace
}  // namespace bt
