/*
 * Runs one unit of the battle. SetData gives it stats, body and lists and starts UnitRoutine,
 * which applies the buffs and then attacks or walks, pass after pass. Strikes arrive through
 * DoBeAttacked, and blood that reaches zero goes to ResolveLethal, where Invincible or Revive can
 * still save the unit. Otherwise StartDying stops its routines and plays the death animation,
 * whose completion calls HandleDie to take the unit out of the field. Build has to come before
 * SetData, which uses field_.
 */
#include "battle/PreBattleUnitItem.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/PreBallistic.h"
#include "battle/SkillController.h"
#include "data/GameDatas.h"
#include "engine/media/AnimationData.h"
#include "player/PlayerRecords.h"

using engine::Vec3;

namespace {

const std::string kIdle(GameDatas::IdleAnimationName);
const std::string kMove(GameDatas::MoveAnimationName);
const std::string kAttack(GameDatas::AttackAnimationName);
const std::string kDie(GameDatas::DieAnimationName);

float Length3(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

PreBattleUnitItem::PreBattleUnitItem() {
    animatedUnit_ = this;
    // Looked up once, so the frequent switches compare ints instead of names. The keys are taken
    // before SetSkeleton and used after it, so they must outlast a change of skeleton.
    idleKey_ = animation_.Key(kIdle);
    moveKey_ = animation_.Key(kMove);
    attackKey_ = animation_.Key(kAttack);
}

// The routines work on this object's members, so they have to stop before it goes.
PreBattleUnitItem::~PreBattleUnitItem() { StopAllUnitRoutines(); }

void PreBattleUnitItem::Build(BattleField* field) {
    field_ = field;
    JoinBattle(field);
}

// Gives a shared throwaway entry while the unit has no row of its own, so callers can add to it
// without a check. The unit keeps an index because unitTotals grows as units enter.
PreBattleUnitItem::Totals& PreBattleUnitItem::Stats() {
    static Totals scratch;
    if (!field_ || statsIndex_ < 0 || static_cast<std::size_t>(statsIndex_) >= field_->unitTotals.size())
        return scratch;
    return field_->unitTotals[static_cast<std::size_t>(statsIndex_)];
}

// The side keeps its own copy of the places, which the projectiles' contact test reads. Writing
// position_ directly would leave that copy stale.
void PreBattleUnitItem::SetPosition(Vec3 p) {
    position_ = p;
    if (side_) side_->Moved(*this, sideIndex_, p);
}

void PreBattleUnitItem::SetData(std::unique_ptr<BattleUnitBase> controller, BattleSide* teammates,
                                BattleSide* enemies) {
    battleUnitBase = std::move(controller);
    teammateBattleUnitItemList = teammates;
    enemyBattleUnitItemList = enemies;
    BattleUnitBase& base = *battleUnitBase;
    // Taken before the push_back, so it is the index of the entry added next.
    statsIndex_ = static_cast<int>(field_->unitTotals.size());
    field_->unitTotals.push_back({base.isHero(), base.GetBattleUnitId(), base.GetBattleUnitName()});

    // Body: the unit's animation data when it has some, else the built-in figure (a boss's is larger).
    const std::string path = base.GetSkeletonData();
    auto skeleton = engine::LoadAnimationSkeleton(path);
    float figureSize = 1.0f;
    if (skeleton) {
        dataPath_ = path;
    } else {
        skeleton = engine::DefaultFigureSkeleton();
        dataPath_.clear();
        if (base.isEnemy() && static_cast<EnemyBattleUnitController&>(base).isEnemyBoss()) figureSize = 1.8f;
    }
    const float figureHeight = (skeleton ? skeleton->Height() : 0.0f) * figureSize;
    animation_.SetSkeleton(std::move(skeleton));

    baseScale_ = 1.0f;
    if (base.isEnemy()) {
        auto* enemy = static_cast<EnemyBattleUnitController*>(&base);
        // The two id conditions exclude each other, so an enemy's scale ends as 2, 0.5 or 1.
        if (field_->IsDungeons() && field_->GetDungeonsType() == enDungeonsType::HeroDungeons &&
            enemy->GetBattleUnitId() > 24) {
            baseScale_ *= 2.0f;
        }
        if (enemy->isEnemyBoss() && (enemy->GetBattleUnitId() == 12 || enemy->GetBattleUnitId() == 16)) {
            baseScale_ *= 0.5f;
        }
        // True faces +x, so heroes start facing right and enemies left.
        SkeletonFlipByX(false);
    } else {
        SkeletonFlipByX(true);
    }

    ChangeOwnAnimation(idleKey_, true);
    RefreshBloodValue();

    halfWidth_ = base.GetHalfWidth();
    // Small figures still get a body of 40 to hit: a height of 60 at scale 0.5 gives 30 and is
    // raised to 40.
    bodyHeight_ = std::max(40.0f, figureHeight * baseScale_);
    // Comes after both sizes are set, because the side holds copies of them for the contact test.
    if (side_) side_->BodyChanged(*this);
    StartUnitRoutine(UnitRoutine());
    ChangeOwnAnimation(moveKey_, true);
    field_->onUnitEntered.Invoke(*this);
}

// Divides as floats, so 30 of 120 gives 0.25 rather than 0.
float PreBattleUnitItem::BloodShare() const {
    if (!battleUnitBase) return 0.0f;
    return static_cast<float>(battleUnitBase->currentBlood) / static_cast<float>(battleUnitBase->MaxBlood());
}

// ---- routines ----

engine::RoutineHandle PreBattleUnitItem::StartUnitRoutine(engine::Routine routine) {
    // A dying unit gets an empty handle, so nothing can start again after StartDying has stopped
    // its routines.
    if (!field_ || dying_) return {};
    return field_->Scheduler().Start(std::move(routine), nullptr, &host_);
}

void PreBattleUnitItem::StopAllUnitRoutines() {
    if (field_) field_->Scheduler().StopAllOn(&host_);
}

// One pass of the loop is one decision: buffs first, then the tower or formation when no enemy is
// listed, else the attack or the walk. Waits inside a pass hold back the whole unit, so it neither
// walks nor strikes during them.
engine::Routine PreBattleUnitItem::UnitRoutine() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (dying_ || field_->IsOver()) co_return;
        BattleUnitBase& base = *battleUnitBase;
        const Vec3 at = position_;  // the tower's distance is taken from here, when it is needed
        const float dAttack = base.GetBattleUnitAttackDistance();

        // (Most units carry no buff at all: the three looks below are one.)
        if (!buffDict.empty()) {
            if (const auto* stuns = buffDict.find(enBuffType::Stun)) {
                // Each stored stun costs the pass one frame, so two cost two. The count is copied
                // because the buffs may change during the waits, and the pointer isn't used after
                // the first.
                const std::size_t n = stuns->size();
                for (std::size_t i = 0; i < n; ++i) co_await engine::NextFrame();
            }

            if (const auto* damages = buffDict.find(enBuffType::Damage)) {
                // Death is judged after the whole list: blood 5 with buffs of 3 and 4 goes to 2,
                // then 0, and ResolveLethal runs once.
                for (const auto& b : *damages) {
                    base.currentBlood = std::max(0, base.currentBlood - BattleTruncate(b->buffValue));
                }
                RefreshBloodValue();
                if (base.currentBlood <= 0) {
                    ResolveLethal();
                    // ResolveLethal may have saved the unit, and then the pass goes on with its
                    // new blood.
                    if (dying_) co_return;
                }
            }
            if (const auto* cures = buffDict.find(enBuffType::Cure)) {
                for (const auto& b : *cures) {
                    // A negative value (a debuff) takes blood like a Damage buff: never below 0.
                    base.currentBlood = std::max(0, base.currentBlood + BattleTruncate(b->buffValue));
                    // The limit holds after each buff, so order counts: 90 of 100 with +20 and
                    // then -5 ends at 95, not 100.
                    const int max = base.GetBattleUnitMaxBlood();
                    if (base.currentBlood > max) base.currentBlood = max;
                }
                RefreshBloodValue();
                if (base.currentBlood <= 0) {
                    ResolveLethal();
                    if (dying_) co_return;
                }
            }
        }

        if (enemyBattleUnitItemList->empty()) {
            if (base.isHero()) {
                auto* hero = static_cast<HeroBattleUnitController*>(&base);
                const int slot = hero->FormationPosition();
                if (!field_->areaList.empty()) {
                    // Slots beyond the areas wrap round: slot 7 of 5 areas takes area 2, and a
                    // negative slot takes area 0.
                    const std::size_t index = static_cast<std::size_t>(std::max(0, slot)) % field_->areaList.size();
                    MoveToTarget(field_->areaList[index], true, true);
                }
            } else if (Distance3(field_->towerPosition, at) <= dAttack) {
                AttackToDefenseTower();
            } else {
                MoveToTarget(field_->towerPosition, false, false);
            }
            continue;
        }

        // The call also reorders the list, and the walk below heads for its front entry.
        const int m = SortEnemyBattleUnitItemList();
        if (dAttack >= static_cast<float>(m)) {
            const double now = field_->Now();
            // The attack speed is the number of seconds between attacks, so a smaller one is
            // faster. The 1e-6 lets an interval that rounding left a hair short still count.
            if (now - base.lastAttackTime + 1e-6 >= static_cast<double>(base.GetBattleUnitAttackSpeed())) {
                field_->PlaySound(enSoundType::Ptgj);
                base.lastAttackTime = now;
                // Cleared before the animation starts, since AttackEnded sets it and the wait at
                // the end of the attack depends on it.
                isAttackOver_ = false;
                ++Stats().attacks;
                ChangeAnimationUntilAttackEnds(attackKey_);
                co_await engine::WaitSeconds(0.5f);
                // Targets are picked after the half second, so the strike goes by the enemy list
                // as it is then, not as it was when the swing began.
                if (base.isAlive() && !dying_) AttackToTargetList(GetAttackTargetList());
                if (dying_) co_return;
                co_await engine::EndOfFrameWhen(isAttackOver_);
            }
        } else {
            MoveToTarget(enemyBattleUnitItemList->front()->Position(), false, false);
        }
    }
}

// ---- animation and facing ----

void PreBattleUnitItem::ChangeAnimation(const std::string& name, bool loop, std::function<void()> callback) {
    const int key = animation_.Key(name);
    if (animation_.CurrentKey() == key) return;
    animation_.Play(key, loop);
    if (callback) completionCallbacks_.push_back({std::move(callback), false});
}

void PreBattleUnitItem::ChangeAnimationUntilAttackEnds(int key) {
    if (animation_.CurrentKey() == key) return;
    animation_.Play(key, false);
    // The attack's end is the same call whoever registered it, and running it twice in a row does
    // nothing the first run did not: a run of them at the end of the list is kept as one.
    if (!completionCallbacks_.empty() && completionCallbacks_.back().attackEnd) return;
    completionCallbacks_.push_back({nullptr, true});
}

// A unit no longer alive isn't sent back to idle, which would cut off its death animation.
void PreBattleUnitItem::AttackEnded() {
    isAttackOver_ = true;
    if (battleUnitBase && battleUnitBase->isAlive()) ChangeOwnAnimation(idleKey_, true);
}

void PreBattleUnitItem::RunCompletionCallbacks() {
    // Callbacks registered during this run wait for the next completion. Entries are not removed
    // here, so a callback has to bear being run again, as HandleDie does by checking leaving_.
    const std::size_t count = completionCallbacks_.size();
    for (std::size_t i = 0; i < count && i < completionCallbacks_.size(); ++i) {
        if (completionCallbacks_[i].attackEnd) {
            AttackEnded();
        } else {
            // A copy: the callback may register another one (the list may grow under it).
            auto fn = completionCallbacks_[i].fn;
            fn();
        }
    }
}

// At equal x the unit keeps the way it was facing.
void PreBattleUnitItem::FaceToEnemy(const PreBattleUnitItem* target) {
    if (!target) return;
    if (target->position_.x > position_.x)
        SkeletonFlipByX(true);
    else if (target->position_.x < position_.x)
        SkeletonFlipByX(false);
}


// ---- targets ----

float PreBattleUnitItem::CentreDistance(const PreBattleUnitItem& other) const {
    return Distance3(position_, other.position_);
}

// The gap between the two bodies: centres 130.7 apart with half widths 40 and 50 give 130 - 90 =
// 40. Overlapping bodies give a negative number.
int PreBattleUnitItem::EdgeDistance(const PreBattleUnitItem& other) const {
    return static_cast<int>(CentreDistance(other)) - halfWidth_ - other.halfWidth_;
}

int PreBattleUnitItem::SortEnemyBattleUnitItemList() { return enemyBattleUnitItemList->SortBy(*this); }

// MulTarget buffs replace the single target instead of adding to it: values 2 and 3 make 5
// targets. The result is a reused member, overwritten by the next call.
const BattleUnitList& PreBattleUnitItem::GetAttackTargetList() const {
    int n = 1;
    if (const auto* multi = buffDict.find(enBuffType::MulTarget)) {
        n = 0;
        for (const auto& b : *multi) n += BattleTruncate(b->buffValue);
    }
    BattleUnitList& out = attackTargets_;
    enemyBattleUnitItemList->First(n, out);  // (clears it first)
    // The dead are dropped after the first n are taken and nobody further back moves up, so fewer
    // than n may remain.
    std::erase_if(out, [](const PreBattleUnitItem* u) { return u->battleUnitBase->isDie(); });
    return out;
}

// A Long unit's damage comes later, when the projectile touches and calls DoAttack itself; other
// types hit at once. With several targets the unit ends up facing the last living one.
void PreBattleUnitItem::AttackToTargetList(const BattleUnitList& targets) {
    for (PreBattleUnitItem* t : targets) {
        if (!t->battleUnitBase->isAlive()) continue;
        FaceToEnemy(t);
        if (battleUnitBase->GetBattleUnitType() == enBattleUnitType::Long) {
            field_->LaunchProjectile(this, t);
        } else {
            DoAttack(t, "近战普通攻击", -1);
        }
    }
}

// Shares lastAttackTime with the attacks on units, so changing from one to the other gives no
// extra strike. Returns false while the interval is still running.
bool PreBattleUnitItem::AttackToDefenseTower() {
    BattleUnitBase& base = *battleUnitBase;
    const double now = field_->Now();
    if (now - base.lastAttackTime + 1e-6 < static_cast<double>(base.GetBattleUnitAttackSpeed())) return false;
    field_->PlaySound(enSoundType::Ptgj);
    base.lastAttackTime = now;
    ++Stats().towerHits;
    if (field_->defenseTowerGo) field_->defenseTowerGo->DoBeAttacked();
    return true;
}

void PreBattleUnitItem::MoveToTarget(Vec3 place, bool speedUp, bool isFormationArea) {
    // Within 100 of its formation place the unit is set right on it, so it comes to rest there
    // instead of stepping back and forth.
    if (isFormationArea && Distance3(place, position_) <= 100.0f) {
        SetPosition(place);
        SkeletonFlipByX(true);
        ChangeOwnAnimation(idleKey_, true);
        return;
    }
    float v = battleUnitBase->GetBattleUnitMoveSpeed();
    Vec3 dir{};
    const Vec3 to = place - position_;
    const float len = Length3(to);
    if (len > 1e-5f) dir = to * (1.0f / len);
    dir = teammateBattleUnitItemList->AddSeparation(*this, separationDistance, separationStrength, dir, scratch_);
    ChangeOwnAnimation(moveKey_, true);
    // Facing follows the destination, not the separated direction, so being pushed aside by
    // teammates doesn't turn the unit.
    SkeletonFlipByX(place.x > position_.x);
    if (speedUp) v *= moveSpeedScale;
    const float dl = Length3(dir);
    // Also keeps the division below from a zero length. Dividing by dl holds the speed at v
    // however much the separation lengthened or shortened dir.
    if (dl < 1e-5f) return;
    SetPosition(position_ + dir * (v * BattleField::kStep / dl));
}

// ---- hits and heals ----

void PreBattleUnitItem::DoAttack(PreBattleUnitItem* target, std::string_view /*label*/, int damage) {
    BattleUnitBase& base = *battleUnitBase;
    if (base.isDie() || !target) return;
    const bool basic = damage == -1;
    if (basic) damage = base.GetBattleUnitAttack();
    const bool critical = field_->RandomHit(static_cast<double>(base.GetBattleUnitCriticalProb()));
    if (critical) {
        damage += BattleTruncate(base.GetBattleUnitCriticalDamage() * static_cast<float>(damage));
    }
    const int taken = target->DoBeAttacked(damage, critical);
    Stats().damage += taken;
    if (basic) {
        const float factor = base.BuffSum(enBuffType::Restore) + base.GetBattleUnitAttackRestoreBlood();
        const int heal = BattleTruncate(factor * static_cast<float>(taken));
        if (heal > 0) {
            // The totals count blood really gained: a heal of 20 at 95 of 100 adds 5.
            const int before = base.currentBlood;
            DoBeCured(heal);
            Stats().healing += base.currentBlood - before;
        }
    }
}

// Returns the damage after reductions, not the blood lost: 80 against a unit with 30 left still
// returns 80. A unit already at zero takes nothing and returns 0.
int PreBattleUnitItem::DoBeAttacked(int damage, bool critical) {
    BattleUnitBase& base = *battleUnitBase;
    if (base.currentBlood <= 0) return 0;
    if (const auto* reductions = buffDict.find(enBuffType::DecreasesDamage)) {
        for (const auto& b : *reductions) {
            // Reductions compound: 100 with two of 0.5 becomes 50, then 25. A hit never falls
            // below 1 through them.
            damage = std::max(1, damage - BattleTruncate(b->buffValue * static_cast<float>(damage)));
        }
    }
    if (base.isEnemy()) hasBeenHit_ = true;
    base.currentBlood -= damage;
    RefreshBloodValue();
    if (IsShown() && field_->ShowsNumbers()) {
        field_->ShowNumberText(*this, "-" + std::to_string(damage),
                               critical ? enBattleTextType::CriticalDamage : enBattleTextType::Damage);
    }
    // Blood 20 hit for 50 drops to -30 and is set to 1, though the number shown and returned stays
    // 50.
    if (base.HasBuff(enBuffType::Invincible)) {
        if (base.currentBlood < 1) base.currentBlood = 1;
        RefreshBloodValue();
    } else if (base.currentBlood <= 0) {
        ResolveLethal();
    }
    return damage;
}

// Invincible is looked at first, so a unit with both buffs is held at 1 blood and Revive doesn't
// refill it.
void PreBattleUnitItem::ResolveLethal() {
    BattleUnitBase& base = *battleUnitBase;
    if (base.HasBuff(enBuffType::Invincible)) {
        if (base.currentBlood < 1) base.currentBlood = 1;
        RefreshBloodValue();
        return;
    }
    if (base.currentBlood > 0) return;
    if (base.HasBuff(enBuffType::Revive)) {
        base.currentBlood = base.GetBattleUnitMaxBlood();
        RefreshBloodValue();
        return;
    }
    StartDying();
}

void PreBattleUnitItem::StartDying() {
    if (dying_) return;
    // Set before the routines stop, so StartUnitRoutine refuses new ones from here on. Buff timers
    // run on the same host and stop too.
    dying_ = true;
    StopAllUnitRoutines();
    ChangeAnimation(kDie, false, [this] { HandleDie(); });
}

void PreBattleUnitItem::DoBeCured(int amount) {
    BattleUnitBase& base = *battleUnitBase;
    // A unit at zero can't be healed, so a late cure doesn't undo a death.
    if (base.currentBlood <= 0) return;
    base.currentBlood += amount;
    const int max = base.GetBattleUnitMaxBlood();
    if (base.currentBlood > max) base.currentBlood = max;
    if (IsShown() && field_->ShowsNumbers()) field_->ShowNumberText(*this, "+" + std::to_string(amount), enBattleTextType::Cure);
    RefreshBloodValue();
    // A negative amount (a cure turned against its bearer) that empties the blood is a lethal hit.
    if (base.currentBlood <= 0) {
        base.currentBlood = 0;
        ResolveLethal();
    }
}

void PreBattleUnitItem::HandleDie() {
    if (!dying_ || leaving_ || gone_) return;
    BattleField* field = field_;
    leaving_ = true;
    Stats().died = true;
    // Off the list before the event, so listeners already find the side without this unit.
    teammateBattleUnitItemList->Remove(this);
    field->onUnitDied.Invoke(*this);
    if (battleUnitBase->isEnemy()) field->OnEnemyKilled(*this);
    // This runs inside the unit's own completion callback, so its removal waits for the end of the
    // step.
    field->RemoveAtStepEnd(this);
}

// ---- bar ----

void PreBattleUnitItem::RefreshBloodValue() {
    if (battleUnitBase) battleUnitBase->ClampBloodToMax();
}
