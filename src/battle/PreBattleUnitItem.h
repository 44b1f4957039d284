// One fighter of the battle simulation, hero or enemy: its place, facing, animation clock, buffs and
// the unit routine that walks, attacks and waits. Hits (critical, damage reduction, invincibility,
// revival, death) and heals are resolved here. It knows nothing of drawing: the battle view
// (BattleUnitView) shows it, and the field's events tell the view and the HUD what happened.
//
// Positions are the unit's place in the unit layer (layout units).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/BattleSide.h"
#include "battle/BattleStepped.h"
#include "battle/UnitAnimation.h"
#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "engine/Math.h"
#include "engine/Routine.h"

class BattleUnitBase;
class BuffController;
class BattleField;
class PreBattleUnitItem;

using BattleUnitList = std::vector<PreBattleUnitItem*>;  // a list of units handed out (targets, ranges)

class PreBattleUnitItem : public BattleStepped {
public:
    PreBattleUnitItem();
    ~PreBattleUnitItem() override;

    static constexpr int buffWidth = 20;
    static constexpr int buffHeight = 20;
    static constexpr float moveSpeedScale = 5.0f;
    static constexpr float separationDistance = 150.0f;
    static constexpr float separationStrength = 100.0f;

    std::unique_ptr<BattleUnitBase> battleUnitBase;
    BattleSide* teammateBattleUnitItemList = nullptr;
    BattleSide* enemyBattleUnitItemList = nullptr;
    OrderedMap<enBuffType, std::vector<std::shared_ptr<BuffController>>> buffDict;

    // ---- set-up ----
    // Joins the field's steps (called once by the field when it creates the unit).
    void Build(BattleField* field);
    void SetData(std::unique_ptr<BattleUnitBase> controller, BattleSide* teammates, BattleSide* enemies);

    // ---- place ----
    engine::Vec3 Position() const { return position_; }
    void SetPosition(engine::Vec3 p);
    float Facing() const { return facingRight_ ? 1.0f : -1.0f; }  // +1 right, -1 left

    // ---- behaviour ----
    void ChangeAnimation(const std::string& name, bool loop, std::function<void()> callback);
    void SkeletonFlipByX(bool right) { facingRight_ = right; }
    void FaceToEnemy(const PreBattleUnitItem* target);
    int SortEnemyBattleUnitItemList();
    // The units the next attack goes to. The list lives in the unit (an attack every second or so
    // allocates nothing) and holds until the next call; attacking the units never asks for it.
    const BattleUnitList& GetAttackTargetList() const;
    void AttackToTargetList(const BattleUnitList& targets);
    bool AttackToDefenseTower();
    void MoveToTarget(engine::Vec3 place, bool speedUp, bool isFormationArea);
    // `label` names the attack (a basic attack, or the skill's name).
    void DoAttack(PreBattleUnitItem* target, std::string_view label, int damage);
    int DoBeAttacked(int damage, bool critical);
    void DoBeCured(int amount);
    void HandleDie();
    // Keeps the blood within the effective maximum (called when the maximum may have dropped).
    void RefreshBloodValue();
    // Counts a change of the stored buffs (views redraw their flags when it moves).
    void RefreshBuffFlg() { ++buffRevision_; }

    // Edge distance: truncated centre distance minus both half widths.
    int EdgeDistance(const PreBattleUnitItem& other) const;
    float CentreDistance(const PreBattleUnitItem& other) const;

    // Starts a routine that belongs to this unit (stops when it dies or leaves the field).
    engine::RoutineHandle StartUnitRoutine(engine::Routine routine);
    void StopAllUnitRoutines();

    bool IsDying() const { return dying_; }
    // Left the field: died (its death completed) and removed at the end of that step, or cleared.
    bool IsGone() const { return gone_; }
    // The unit is on the field (not gone yet).
    bool IsShown() const { return field_ && !gone_; }
    // Half width (30, 100 for a boss) and body height, fixed once the unit has its controller.
    int HalfWidth() const { return halfWidth_; }
    float BodyHeight() const { return bodyHeight_; }
    // Drawing scale of the body (2 for the hero dungeon's big enemies, 0.5 for two bosses).
    float BodyScale() const { return baseScale_; }
    // Animation data of the body ("" when it uses the built-in figure).
    const std::string& SkeletonDataPath() const { return dataPath_; }
    // An enemy's blood bar shows once it has been hit.
    bool HasBeenHit() const { return hasBeenHit_; }
    std::uint64_t BuffRevision() const { return buffRevision_; }
    BattleField* Panel() const { return field_; }
    const UnitAnimation& Animation() const { return animation_; }
    const std::string& AnimationName() const { return animation_.Current(); }
    // Blood as a share of the effective maximum (what the bar shows).
    float BloodShare() const;

    // Totals for tools (kept by the field, so they outlive the unit): damage dealt to units (after
    // reduction), healing given by own attacks and skills, strikes on the tower.
    struct Totals {
        bool isHero = false;
        int unitId = 0;
        std::string name;
        long long damage = 0;
        long long healing = 0;
        int towerHits = 0;
        int attacks = 0;
        bool died = false;
    };
    Totals& Stats();

    // Moves the animation clock on (the field calls it every step; a unit that is gone has left the
    // field's steps and is not called).
    void StepAnimation(float dt) {
        animation_.Advance(
            dt, [](void* self) { static_cast<PreBattleUnitItem*>(self)->RunCompletionCallbacks(); }, this);
    }

private:
    friend class BattleField;
    friend class BattleSide;
    engine::Routine UnitRoutine();
    void StartDying();
    // The same resolution as a lethal hit: Invincible keeps 1 blood, Revive restores it, else death.
    void ResolveLethal();
    void RunCompletionCallbacks();
    // Plays a basic attack's animation (a key of animation_); each completion from then on marks the
    // attack over and goes back to the idle animation (while the unit lives).
    void ChangeAnimationUntilAttackEnds(int key);
    void AttackEnded();
    // ChangeAnimation without a callback, for the unit's own animations (keys of animation_).
    void ChangeOwnAnimation(int key, bool loop) {
        if (animation_.CurrentKey() != key) animation_.Play(key, loop);
    }

    BattleField* field_ = nullptr;
    engine::Vec3 position_{};
    engine::RoutineHost host_;
    bool facingRight_ = true;
    bool dying_ = false;
    bool leaving_ = false;  // death completed; gone at the end of the step
    bool gone_ = false;
    bool isAttackOver_ = true;
    bool hasBeenHit_ = false;
    float baseScale_ = 1.0f;
    std::string dataPath_;
    UnitAnimation animation_;
    // The keys of the animations the unit plays by itself.
    int idleKey_ = 0, moveKey_ = 0, attackKey_ = 0;
    std::uint64_t buffRevision_ = 0;
    BattleUnitList scratch_;
    mutable BattleUnitList attackTargets_;  // GetAttackTargetList's answer
    // The unit's entry in its side (BattleSide): list rank, the sorts it missed, grid cell, this step's moves.
    BattleSide* side_ = nullptr;
    std::uint64_t sideRank_ = 0;
    int sideJoin_ = 0;
    int sideCellX_ = 0, sideCellY_ = 0;
    std::size_t sideCellIndex_ = 0;
    bool sideInGrid_ = false;
    std::vector<std::pair<std::uint64_t, engine::Vec3>> sideMoves_;
    std::uint32_t sideSlot_ = 0;    // the unit's number on its side (never reused while the side lasts)
    std::uint32_t sideIndex_ = 0;   // the unit's position in a small side's list (see BattleSide)
    // The nearest unit of the large side this unit sorted last (side identity and number): its edge
    // distance bounds the next search.
    std::uint64_t nearestSide_ = 0;
    std::uint32_t nearestSlot_ = 0;
    engine::Vec3 sideStepStart_{};
    int statsIndex_ = -1;
    int halfWidth_ = 30;
    float bodyHeight_ = 150.0f;
    // Completion callbacks: registered for the unit's life, all run at every completion of any of its
    // animations (those added while they run join from the next completion on).
    struct CompletionCallback {
        std::function<void()> fn;
        bool attackEnd = false;  // AttackEnded rather than fn
    };
    std::vector<CompletionCallback> completionCallbacks_;
};
