// One fighter on the battle field, hero or enemy: its animated body, blood bar, buff flags and the
// unit routine that walks, attacks and waits. Hits (critical, damage reduction, invincibility,
// revival, death) and heals are resolved here.
//
// Positions are the unit's place in the unit layer (layout units); the unit keeps its own copy and
// writes it to its node, so the battle logic never depends on drawing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleStepped.h"
#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class AnimationView;
class Image;
class Node;
}  // namespace engine

class BattleUnitBase;
class BuffController;
class BattlePanel;
class PreBattleUnitItem;

using BattleUnitList = std::vector<PreBattleUnitItem*>;

class PreBattleUnitItem : public BattleStepped {
public:
    PreBattleUnitItem();
    ~PreBattleUnitItem() override;

    static constexpr int buffWidth = 20;
    static constexpr int buffHeight = 20;
    static constexpr float moveSpeedScale = 5.0f;
    static constexpr float separationDistance = 150.0f;
    static constexpr float separationStrength = 100.0f;

    engine::AnimationView* skeletonView = nullptr;
    engine::Image* bloodValue = nullptr;
    engine::Node* bloodBar = nullptr;  // the bar object (parent of bloodValue), in the blood layer
    engine::Node* buffGridTransform = nullptr;
    std::unique_ptr<BattleUnitBase> battleUnitBase;
    BattleUnitList* teammateBattleUnitItemList = nullptr;
    BattleUnitList* enemyBattleUnitItemList = nullptr;
    OrderedMap<enBuffType, std::vector<std::shared_ptr<BuffController>>> buffDict;

    // ---- set-up ----
    // Builds the body, bar and flag row under the owner node (called once by the field).
    void Build(BattlePanel* panel);
    void SetData(std::unique_ptr<BattleUnitBase> controller, BattleUnitList* teammates, BattleUnitList* enemies);

    // ---- place ----
    engine::Vec3 Position() const { return position_; }
    void SetPosition(engine::Vec3 p);
    float Facing() const;  // +1 right, -1 left

    // ---- behaviour ----
    void ChangeAnimation(const std::string& name, bool loop, std::function<void()> callback);
    void SkeletonFlipByX(bool right);
    void FaceToEnemy(const PreBattleUnitItem* target);
    int SortEnemyBattleUnitItemList();
    BattleUnitList GetAttackTargetList() const;
    void AttackToTargetList(const BattleUnitList& targets);
    bool AttackToDefenseTower();
    void MoveToTarget(engine::Vec3 place, bool speedUp, bool isFormationArea);
    void DoAttack(PreBattleUnitItem* target, const std::string& label, int damage);
    int DoBeAttacked(int damage, bool critical);
    void DoBeCured(int amount);
    void HandleDie();
    void RefreshBloodValue();
    void RefreshBuffFlg();

    // Edge distance: truncated centre distance minus both half widths.
    int EdgeDistance(const PreBattleUnitItem& other) const;
    float CentreDistance(const PreBattleUnitItem& other) const;

    // Starts a routine that belongs to this unit (stops when it dies or leaves the field).
    engine::RoutineHandle StartUnitRoutine(engine::Routine routine);
    void StopAllUnitRoutines();

    bool IsDying() const { return dying_; }
    // Half width (30, 100 for a boss) and body height, fixed once the unit has its controller.
    int HalfWidth() const { return halfWidth_; }
    float BodyHeight() const { return bodyHeight_; }
    bool IsShown() const;
    BattlePanel* Panel() const { return panel_; }
    const std::string& AnimationName() const;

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

    void StepAnimation(float dt) override;
    const char* TypeName() const override { return "PreBattleUnitItem"; }

private:
    engine::Routine UnitRoutine();
    void StartDying();
    // The same resolution as a lethal hit: Invincible keeps 1 blood, Revive restores it, else death.
    void ResolveLethal();

    BattlePanel* panel_ = nullptr;
    engine::Vec3 position_{};
    engine::RoutineHost host_;
    bool dying_ = false;
    bool isAttackOver_ = true;
    bool hasBeenHit_ = false;
    float baseScale_ = 1.0f;
    engine::Vec2 barOffset_{};
    std::vector<std::pair<int, PreBattleUnitItem*>> sortScratch_;
    int statsIndex_ = -1;
    int halfWidth_ = 30;
    float bodyHeight_ = 150.0f;
    // Completion callbacks: registered for the unit's life, all run at every completion of any of its
    // animations (those added while they run join from the next completion on).
    std::vector<std::function<void()>> completionCallbacks_;
    bool completionHooked_ = false;
    void RunCompletionCallbacks();
};
