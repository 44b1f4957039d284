// Timed buffs (and debuffs, a negative value) and the player's defence tower, in the simulation.
#pragma once

#include <memory>

#include "data/Enums.h"
#include "engine/Routine.h"

class PreBattleUnitItem;
class BattleField;

class BuffController : public std::enable_shared_from_this<BuffController> {
public:
    BuffController(float value, float duration, enBuffType type, PreBattleUnitItem* bearer);

    // Makes the buff and starts its timer on the bearer: after `duration` seconds of battle clock it
    // removes itself from the bearer (a buff that was never stored changes nothing then). A MaxBlood
    // buff lowers the bearer's blood to its maximum at once when above.
    static std::shared_ptr<BuffController> Create(float value, float duration, enBuffType type,
                                                  PreBattleUnitItem* bearer);

    float buffValue = 0;
    float buffDuration = 0;
    enBuffType buffType = enBuffType::NULL_;
    PreBattleUnitItem* battleUnitItem = nullptr;
    engine::RoutineHandle timer;

private:
    void Start();
};

// The tower enemies strike when no hero is left to fight; ten strikes bring it down.
class DefenseTower {
public:
    static constexpr int kMaxCount = 10;
    int remainingCount = kMaxCount;
    int maxCount = kMaxCount;
    int towerSkinId = 0;  // the active tower skin (the view shows its picture)
    BattleField* field = nullptr;

    // Ten strikes left, the skin of the active tower.
    void ResetTower(int skinId);
    // One strike; the tenth ends the battle.
    void DoBeAttacked();
    float Fill() const { return static_cast<float>(remainingCount) / static_cast<float>(maxCount); }
};
