// Unit behaviour: targeting, hits (critical, reduction, invincibility, revival), death, life steal,
// walking home, stun, the Damage buff death and projectiles.
#include "BattleFixture.h"
#include "battle/BattleEffects.h"
#include "data/CommonFunctions.h"
#include "engine/media/AnimationView.h"

namespace bt {
namespace {

// Checks single fights by setting up units by hand, giving them buffs and comparing blood, lists
// and counters with worked-out values. Most tests start a battle, spawn units at fixed places,
// then either call a hit or target function directly or run whole steps, 60 to the second, and
// look at the state left behind. The panel holds the side lists that sorting reorders and target
// choice reads, so a sort comes before a question about targets. Table values changed in a test
// must be in place before the steps that use them. The projectile tests stop the units' own
// routines, which leaves the launched shot as the only source of damage.
class CombatTest : public BattleTest {
protected:
    // Lots of blood (the maximum is raised first, or the blood would be clamped to it).
    static void Tough(PreBattleUnitItem* u) {
        GiveBuff(u, enBuffType::MaxBlood, 999.0f);
        u->battleUnitBase->currentBlood = 10000;
    }
};

TEST_F(CombatTest, SortingUsesEdgeDistanceAndTheShortestIsReturned) {
    Start();
    // The farther enemy is spawned first, so the order checked below cannot come from the order of
    // spawning.
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* far = SpawnEnemy(kMeleeEnemy, {500.7f, 0, 0});
    PreBattleUnitItem* near = SpawnEnemy(kMeleeEnemy, {200.9f, 0, 0});
    // The distance runs between the edges of the bodies, 30 taken off for each unit, and its
    // fraction is dropped: 200.9 gives 140, not 140.9.
    EXPECT_EQ(h->SortEnemyBattleUnitItemList(), 200 - 30 - 30);
    EXPECT_EQ(panel->enemyBattleUnitItemList.front(), near);
    EXPECT_EQ(panel->enemyBattleUnitItemList.back(), far);
    // Depth counts: an enemy placed "behind" (z) is further away.
    near->SetPosition({200.0f, 0, 300.0f});
    // The centres are now sqrt(200² + 300²) = 360.55 apart, which gives 360 - 60 = 300, still
    // nearer than the other enemy.
    EXPECT_EQ(h->SortEnemyBattleUnitItemList(), 360 - 60);
    EXPECT_EQ(panel->enemyBattleUnitItemList.front(), near);
}

TEST_F(CombatTest, MulTargetHitsTheFirstPlacesSkippingTheDead) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    std::vector<PreBattleUnitItem*> e;
    // The enemies stand at x = 100, 150, 200, 250 and 300, so index order is also distance order.
    for (int i = 0; i < 5; ++i) e.push_back(SpawnEnemy(kMeleeEnemy, {100.0f + 50.0f * static_cast<float>(i), 0, 0}));
    h->SortEnemyBattleUnitItemList();
    EXPECT_EQ(h->GetAttackTargetList(), (BattleUnitList{e[0]}));
    // The value is cut to 3 and is the total number of places, not an addition to the usual one.
    // The places are e[0], e[1] and e[2]; with e[1] dead two targets remain, and e[3] does not
    // move up.
    GiveBuff(h, enBuffType::MulTarget, 3.7f);
    e[1]->battleUnitBase->currentBlood = 0;
    EXPECT_EQ(h->GetAttackTargetList(), (BattleUnitList{e[0], e[2]})) << "a dead unit still uses up its place";
}

TEST_F(CombatTest, DamageReductionNeverBelowOne) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    struct Case {
        int hit;
        float reduction;
        int taken;
    };
    // The hit is multiplied by 1 minus the reduction and then raised to at least 1: 100 x 0.7 =
    // 70, while 1 x 0.1 and 10 x 0 both end as 1.
    for (const Case& c : {Case{100, 0.3f, 70}, Case{1, 0.9f, 1}, Case{10, 1.0f, 1}, Case{50, 0.0f, 50}}) {
        // One hero serves all the cases, so the previous buff has to go first. The last case gives
        // no buff and would otherwise still run with a reduction of 1.0.
        h->buffDict.erase(enBuffType::DecreasesDamage);
        h->battleUnitBase->currentBlood = 1000;
        if (c.reduction > 0) GiveBuff(h, enBuffType::DecreasesDamage, c.reduction);
        // The return value is the blood taken after the reduction, not the hit that was passed in.
        EXPECT_EQ(h->DoBeAttacked(c.hit, false), c.taken) << c.hit << " " << c.reduction;
        EXPECT_EQ(h->battleUnitBase->currentBlood, 1000 - c.taken);
    }
}

TEST_F(CombatTest, CriticalHitAddsTheCriticalShare) {
    // A probability of 1 makes the hit critical whatever the random draw, so the expected number
    // is exact.
    GameDatas::FindHeroData(kMeleeHero)->criticalProb = 1.0f;
    GameDatas::FindHeroData(kMeleeHero)->criticalDamage = 0.5f;
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {60, 0, 0});
    Tough(e);
    std::vector<std::string> numbers;
    panel->onShowNumber.AddListener([&](PreBattleUnitItem&, const std::string& t, enBattleTextType k) {
        numbers.push_back(t + (k == enBattleTextType::CriticalDamage ? "!" : ""));
    });
    // With -1 the hit is worth the attacker's own attack of 100. The critical share adds 100 x
    // 0.5, which makes 150, and the same sum must appear in the number shown.
    h->DoAttack(e, "x", -1);
    EXPECT_EQ(e->battleUnitBase->currentBlood, 10000 - 150);
    EXPECT_EQ(numbers, (std::vector<std::string>{"-150!"}));
}

TEST_F(CombatTest, InvincibleKeepsOneBloodAndReviveRestoresFull) {
    Start();
    PreBattleUnitItem* a = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* b = SpawnHero(kMeleeHero, {0, 200, 0});
    // Both heroes have 1000 blood, so the 5000 hits below are lethal unless a buff steps in.
    GiveBuff(a, enBuffType::Invincible, 1.0f);
    GiveBuff(b, enBuffType::Revive, 1.0f);
    a->DoBeAttacked(5000, false);
    b->DoBeAttacked(5000, false);
    EXPECT_EQ(a->battleUnitBase->currentBlood, 1);
    EXPECT_EQ(b->battleUnitBase->currentBlood, 1000);
    b->DoBeAttacked(5000, false);
    EXPECT_EQ(b->battleUnitBase->currentBlood, 1000) << "the buff stays and revives again";
    EXPECT_FALSE(a->IsDying());
    EXPECT_FALSE(b->IsDying());
}

TEST_F(CombatTest, LethalHitPlaysDeathThenLeavesTheListAndCounts) {
    LevelData& level = MakeLevel(1);
    // This wave is timed far beyond the end of the test. It keeps the level unfinished after the
    // only enemy on the field has died.
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 1000.0f, 1.0f, 1, 1);
    Start(enBattleType::GameLevel, 1);
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {500, 0, 0});
    // The hit equals the enemy's full blood of 100, the smallest that kills it.
    EXPECT_EQ(e->DoBeAttacked(100, false), 100);
    EXPECT_TRUE(e->IsDying());
    EXPECT_EQ(e->AnimationName(), "die");
    EXPECT_EQ(e->DoBeAttacked(100, false), 0) << "a dying unit takes nothing";
    EXPECT_EQ(panel->enemyBattleUnitItemList.size(), 1u) << "it stays in its list while dying";
    // The dying enemy is still sorted as the nearest, but with no blood left it is passed over as
    // a target.
    h->SortEnemyBattleUnitItemList();
    EXPECT_TRUE(h->GetAttackTargetList().empty());
    Seconds(1.1);  // the built-in figure's death lasts 1 s
    EXPECT_TRUE(panel->enemyBattleUnitItemList.empty());
    EXPECT_EQ(panel->killedEnemySumCount, 1);
    EXPECT_FALSE(panel->IsOver()) << "one enemy of the level is still to come";
}

TEST_F(CombatTest, DamageBuffThatEmptiesTheBloodKillsLikeALethalHit) {
    PlaceHero(kMeleeHero, 0);
    DungeonsData& d = GameDatas::dungenonsDatas.at(kHeroDungeon);
    AddWave(d.enemyDataList, enBattleType::Dungeons, kMeleeEnemy, 0.0f, 1.0f, 1, 1);
    // An almost standing enemy stays away from the hero, so the buff alone changes its blood.
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1.0f;
    Start(enBattleType::Dungeons, kHeroDungeon);
    // The wave's enemy enters during these steps; the buff can be given only once it is in the
    // list.
    Steps(2);
    ASSERT_EQ(panel->enemyBattleUnitItemList.size(), 1u);
    PreBattleUnitItem* e = panel->enemyBattleUnitItemList[0];
    GiveBuff(e, enBuffType::Damage, 30.0f);
    Steps(3);
    // Three passes take 3 x 30 from 100 and leave 10, so the unit must still be alive here.
    EXPECT_EQ(e->battleUnitBase->currentBlood, 10) << "one pass per step";
    EXPECT_FALSE(e->IsDying());
    Steps(1);
    EXPECT_TRUE(e->IsDying()) << "blood 100 - 4 x 30 is clamped at 0";
    EXPECT_EQ(e->battleUnitBase->currentBlood, 0);
    // The death animation lasts one second, so 1.2 s is enough for the unit to leave its list and
    // for the battle to notice that nobody is left.
    Seconds(1.2);
    EXPECT_TRUE(panel->enemyBattleUnitItemList.empty());
    EXPECT_TRUE(panel->IsOver()) << "the dungeon battle ends with its last enemy";
    EXPECT_EQ(panel->battleResultData.battleStar, 0);
}

// Same course as the Damage buff test, but the blood is lost through a negative cure. Both ways
// must end in the same death, removal and end of battle.
TEST_F(CombatTest, CureDebuffThatEmptiesTheBloodKillsLikeALethalHit) {
    PlaceHero(kMeleeHero, 0);
    DungeonsData& d = GameDatas::dungenonsDatas.at(kHeroDungeon);
    AddWave(d.enemyDataList, enBattleType::Dungeons, kMeleeEnemy, 0.0f, 1.0f, 1, 1);
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1.0f;
    Start(enBattleType::Dungeons, kHeroDungeon);
    Steps(2);
    ASSERT_EQ(panel->enemyBattleUnitItemList.size(), 1u);
    PreBattleUnitItem* e = panel->enemyBattleUnitItemList[0];
    GiveBuff(e, enBuffType::Cure, -30.0f);  // a debuff: blood lost every pass
    Steps(3);
    EXPECT_EQ(e->battleUnitBase->currentBlood, 10);
    EXPECT_FALSE(e->IsDying());
    Steps(1);
    EXPECT_TRUE(e->IsDying()) << "a unit left at 0 blood or less would stay on the field for ever";
    EXPECT_EQ(e->battleUnitBase->currentBlood, 0);
    Seconds(1.2);
    EXPECT_TRUE(panel->enemyBattleUnitItemList.empty());
    EXPECT_TRUE(panel->IsOver());
}

TEST_F(CombatTest, CureDebuffRespectsInvincibleAndRevive) {
    Start();
    PreBattleUnitItem* a = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* b = SpawnHero(kMeleeHero, {0, 300, 0});
    GiveBuff(a, enBuffType::Invincible, 1.0f);
    GiveBuff(a, enBuffType::Cure, -600.0f);
    GiveBuff(b, enBuffType::Revive, 1.0f);
    GiveBuff(b, enBuffType::Cure, -600.0f);
    // The number of steps matters: a third pass would take the revived hero from 1000 down to 400
    // again.
    Steps(2);  // 1000 - 600, then 400 - 600
    EXPECT_EQ(a->battleUnitBase->currentBlood, 1);
    EXPECT_FALSE(a->IsDying());
    EXPECT_EQ(b->battleUnitBase->currentBlood, 1000) << "revived on the second pass";
    EXPECT_FALSE(b->IsDying());
}

TEST_F(CombatTest, NegativeCureThatEmptiesTheBloodIsResolvedAsALethalHit) {
    Start();
    struct Case {
        enBuffType guard;  // NULL_: none
        int blood;
        bool dying;
    };
    // Each case spawns a new hero, so neither a guard buff nor a dying state carries over to the
    // next one.
    for (const Case& c : {Case{enBuffType::NULL_, 0, true}, Case{enBuffType::Invincible, 1, false},
                          Case{enBuffType::Revive, 1000, false}}) {
        PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
        h->StopAllUnitRoutines();
        if (c.guard != enBuffType::NULL_) GiveBuff(h, c.guard, 1.0f);
        // No step is run after this call, so death, the last point of blood or the revival must be
        // settled inside it.
        h->DoBeCured(-5000);
        EXPECT_EQ(h->battleUnitBase->currentBlood, c.blood) << static_cast<int>(c.guard);
        EXPECT_EQ(h->IsDying(), c.dying) << static_cast<int>(c.guard);
    }
}

TEST_F(CombatTest, DamageBuffRespectsInvincible) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    GiveBuff(h, enBuffType::Invincible, 1.0f);
    GiveBuff(h, enBuffType::Damage, 600.0f);
    // The blood goes 1000, 400, 1, and the third pass finds the hero at 1 and leaves it there.
    Steps(3);
    EXPECT_EQ(h->battleUnitBase->currentBlood, 1);
    EXPECT_FALSE(h->IsDying());
}

TEST_F(CombatTest, BasicAttackStealsLifeAndSkillHitsDoNot) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {60, 0, 0});
    Tough(e);
    GiveBuff(h, enBuffType::Attack, 1.0f);    // attack 200
    GiveBuff(h, enBuffType::Restore, 0.1f);
    // Starting below the maximum of 1000 leaves room for the stolen blood to show.
    h->battleUnitBase->currentBlood = 500;
    // A basic attack of 200 gives back a tenth, so 500 becomes 520.
    h->DoAttack(e, "x", -1);
    EXPECT_EQ(h->battleUnitBase->currentBlood, 520);
    // The same 200 passed as an explicit value counts as a skill hit. If it stole life too, the
    // hero would stand at 540.
    h->DoAttack(e, "x", 200);
    EXPECT_EQ(h->battleUnitBase->currentBlood, 520);
}

TEST_F(CombatTest, AttackHitsHalfASecondAfterItStartsOnTheHeadOfTheList) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {100, 0, 0});
    Tough(e);
    GameDatas::enemyDatas.at(kMeleeEnemy).attackDistance = 1;  // it does not strike back
    // The gap between the edges is 100 - 60 = 40, and at this speed the enemy does not close it
    // during the test.
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1;
    int hitStep = -1;
    panel->onShowNumber.AddListener([&](PreBattleUnitItem& u, const std::string&, enBattleTextType) {
        // Only the first number shown over the enemy is kept, so the second attack cannot
        // overwrite the step.
        if (&u == e && hitStep < 0) hitStep = static_cast<int>(panel->StepCount());
    });
    Steps(1);
    EXPECT_EQ(h->Stats().attacks, 1);
    EXPECT_EQ(h->AnimationName(), "attack");
    Steps(60);
    // The attack starts in step 1 and the hit follows 30 steps later, in step 31. The next attack
    // starts in step 61, the last one run here.
    EXPECT_EQ(hitStep, 31);
    EXPECT_EQ(h->Stats().attacks, 2) << "one attack per second";
}

TEST_F(CombatTest, AttackOnADyingNearestEnemyHitsNothing) {
    Start();
    GameDatas::enemyDatas.at(kMeleeEnemy).attackDistance = 1;
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1;
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* dying = SpawnEnemy(kMeleeEnemy, {100, 0, 0});
    PreBattleUnitItem* far = SpawnEnemy(kMeleeEnemy, {600, 0, 0});
    Tough(far);
    // The enemy is killed before the first step, so the hero meets it already dying when it looks
    // for a target.
    dying->DoBeAttacked(1000, false);
    ASSERT_TRUE(dying->IsDying());
    Steps(1);
    EXPECT_EQ(h->Stats().attacks, 1) << "the dying enemy is still the nearest, and in reach";
    EXPECT_EQ(panel->enemyBattleUnitItemList.front(), dying);
    // This reaches step 41, past the hit due in step 31 but before the one-second death ends. The
    // dying enemy is therefore still the head of the list when the hit lands.
    Steps(40);
    EXPECT_EQ(far->battleUnitBase->currentBlood, 10000) << "the hit goes to the head of the list only";
    EXPECT_EQ(h->Stats().damage, 0);
}

TEST_F(CombatTest, AnimationReplacingTheAttackEndsTheAttackWaitAtItsOwnCompletion) {
    Start();
    GameDatas::enemyDatas.at(kMeleeEnemy).attackDistance = 1;
    GameDatas::enemyDatas.at(kMeleeEnemy).moveSpeed = 1;
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {100, 0, 0});
    Tough(e);
    Steps(1);
    ASSERT_EQ(h->Stats().attacks, 1);
    Steps(9);
    // Step 10 has been run: the attack is under way, but its hit, due in step 31, has not landed
    // yet.
    h->ChangeAnimation(std::string(GameDatas::ZhanJiSkillAnimationName), false, nullptr);
    Steps(25);
    EXPECT_LT(e->battleUnitBase->currentBlood, 10000) << "the hit still lands half a second after the start";
    Steps(30);  // step 65: the attack's own animation would have ended by now, but it was replaced
    // Without the replacement a second attack would have started in step 61.
    EXPECT_EQ(h->Stats().attacks, 1);
    Steps(10);  // step 75: the replacing animation (one second from step 10) has completed
    EXPECT_EQ(h->Stats().attacks, 2);
}

TEST_F(CombatTest, HeroWithoutEnemiesWalksHomeFastAndTurnsRight) {
    Start();
    PreBattleUnitItem* h = SpawnHero(kMeleeHero, {0, 0, 0});
    const engine::Vec3 home = panel->areaList[0];
    Steps(1);
    EXPECT_LT(h->Position().x, 0.0f);
    // Walking home uses five times the speed of 120, which is 600 a second or 10 in one step.
    EXPECT_NEAR(engine::Vec3::Distance(h->Position(), {0, 0, 0}), 120.0f * 5.0f / 60.0f, 1e-3);
    Seconds(2.0);
    // The comparison is exact, so the walk must end on the home point itself and not merely close
    // to it.
    EXPECT_EQ(h->Position(), home);
    EXPECT_EQ(h->AnimationName(), "idle");
    // Home lies to the left, so the hero walked there facing left and has to be turned round on
    // arrival.
    EXPECT_GT(h->Facing(), 0.0f);
}

TEST_F(CombatTest, StunCostsOneStepPerPass) {
    Start();
    PreBattleUnitItem* a = SpawnHero(kMeleeHero, {0, 300, 0});
    PreBattleUnitItem* b = SpawnHero(kMeleeHero, {0, -300, 0});
    GiveBuff(b, enBuffType::Stun, 1.0f);
    Steps(12);
    // The lost frame only shifts the pass within the step: the stunned unit still walks every step.
    const float da = engine::Vec3::Distance(a->Position(), {0, 300, 0});
    const float db = engine::Vec3::Distance(b->Position(), {0, -300, 0});
    const float oneStep = 120.0f * 5.0f / 60.0f;
    // The free hero covers about 12 x 10 = 120. The stunned one must be within 10 of that, so a
    // stun that cost every second step, leaving about 60, would fail here.
    EXPECT_GT(db, 10.0f * oneStep);
    EXPECT_NEAR(da, db, oneStep + 1e-3f);
}

TEST_F(CombatTest, EnemiesWithoutHeroesWalkToTheTower) {
    Start();
    PreBattleUnitItem* e = SpawnEnemy(kMeleeEnemy, {400, 0, 0});
    // With no hero on the field the enemy still moves left, towards the tower, instead of waiting
    // for a target.
    Seconds(1.0);
    EXPECT_LT(e->Position().x, 400.0f - 90.0f);
    EXPECT_LT(e->Facing(), 0.0f);
}

// ---- projectiles ----

TEST_F(CombatTest, ProjectileHitsItsOwnTargetEvenWhenAnotherEnemyIsTouchedFirst) {
    Start();
    PreBattleUnitItem* shooter = SpawnHero(kLongHero, {0, 0, 0});
    // The blocker stands 60 beside the straight line to the target, near enough to be touched on
    // the way but not the unit aimed at.
    PreBattleUnitItem* blocker = SpawnEnemy(kMeleeEnemy, {150, 60, 0});
    PreBattleUnitItem* target = SpawnEnemy(kMeleeEnemy, {350, 0, 0});
    Tough(blocker);
    Tough(target);
    // With the routines stopped nobody walks or attacks, so the 100 lost by the target can only
    // come from this one shot.
    for (PreBattleUnitItem* u : {shooter, blocker, target}) u->StopAllUnitRoutines();
    panel->LaunchProjectile(shooter, target);
    Seconds(0.6);
    EXPECT_EQ(panel->ActiveProjectiles(), 0u);
    EXPECT_EQ(blocker->battleUnitBase->currentBlood, 10000);
    EXPECT_EQ(target->battleUnitBase->currentBlood, 10000 - 100);
}

TEST_F(CombatTest, ProjectilePassesThroughTheShootersSide) {
    Start();
    PreBattleUnitItem* shooter = SpawnHero(kLongHero, {0, 0, 0});
    PreBattleUnitItem* mate = SpawnHero(kMeleeHero, {100, 40, 0});
    PreBattleUnitItem* target = SpawnEnemy(kMeleeEnemy, {400, 0, 0});
    Tough(target);
    for (PreBattleUnitItem* u : {shooter, mate, target}) u->StopAllUnitRoutines();
    panel->LaunchProjectile(shooter, target);
    // After 8 steps the shot has met the teammate but not yet the target at 400, so it must still
    // be in the air.
    Steps(8);
    EXPECT_EQ(panel->ActiveProjectiles(), 1u) << "touching a teammate does not end the flight";
    Seconds(1.0);
    EXPECT_EQ(panel->ActiveProjectiles(), 0u);
    EXPECT_EQ(mate->battleUnitBase->currentBlood, 1000);
    EXPECT_EQ(target->battleUnitBase->currentBlood, 10000 - 100);
}

TEST_F(CombatTest, ProjectileRemembersAContactWhenTheSideThatCountsChanges) {
    // An enemy's shot at a hero flies over another enemy (its shooter's side: no hit). Once the
    // shooter and its target are gone the enemies' side counts, but the contact it is in does not
    // start anew; the next enemy it reaches ends the flight (with nobody to deal the hit).
    Start();
    PreBattleUnitItem* shooter = SpawnEnemy(kLongEnemy, {600, 0, 0});
    PreBattleUnitItem* target = SpawnHero(kMeleeHero, {0, 0, 0});
    PreBattleUnitItem* under = SpawnEnemy(kMeleeEnemy, {540, 60, 0});
    PreBattleUnitItem* next = SpawnEnemy(kMeleeEnemy, {300, 20, 0});
    for (PreBattleUnitItem* u : {shooter, target, under, next}) u->StopAllUnitRoutines();
    panel->LaunchProjectile(shooter, target);
    Steps(3);  // over `under` from the third step on
    // The removal takes effect at the end of a step, so both units are checked for being gone only
    // after more steps have run.
    panel->RemoveAtStepEnd(shooter);
    panel->RemoveAtStepEnd(target);
    Steps(4);
    ASSERT_TRUE(shooter->IsGone() && target->IsGone());
    EXPECT_EQ(panel->ActiveProjectiles(), 1u) << "the contact with the unit below goes on";
    // This makes 30 steps since the launch. The next enemy stands at 300, half of the way from 600
    // to 0.
    Steps(23);
    EXPECT_EQ(panel->ActiveProjectiles(), 0u) << "the next enemy ends the flight, well before its end";
    // The shooter is gone, so the contact ends the flight without taking any blood.
    EXPECT_EQ(next->battleUnitBase->currentBlood, next->battleUnitBase->GetBattleUnitMaxBlood());
    EXPECT_EQ(under->battleUnitBase->currentBlood, under->battleUnitBase->GetBattleUnitMaxBlood());
}

TEST_F(CombatTest, ProjectileWhoseTargetDiesFliesOnAndIsLost) {
    Start();
    PreBattleUnitItem* shooter = SpawnHero(kLongHero, {0, 0, 0});
    PreBattleUnitItem* target = SpawnEnemy(kMeleeEnemy, {600, 0, 0});
    // The other enemy is 600 away from the flight line, so it could be hit only if the shot chose
    // a new target.
    PreBattleUnitItem* other = SpawnEnemy(kMeleeEnemy, {600, -600, 0});
    Tough(other);
    for (PreBattleUnitItem* u : {shooter, target, other}) u->StopAllUnitRoutines();
    panel->LaunchProjectile(shooter, target);
    Steps(10);
    // The target dies in mid-flight, 10 steps after the launch.
    target->DoBeAttacked(1000, false);
    const engine::Vec3 last = target->Position();
    // The wait outlasts both the rest of the flight and the one-second death, so the shot must be
    // gone without having hit anyone.
    Seconds(1.5);
    EXPECT_EQ(panel->ActiveProjectiles(), 0u);
    EXPECT_EQ(other->battleUnitBase->currentBlood, 10000);
    (void)last;
}

}  // namespace
}  // namespace bt
