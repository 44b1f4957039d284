/*
 * Runs a buff's lifetime as a routine on its bearer, which removes the buff when the time is up,
 * and counts down the strikes a tower can still take.
 */
#include "battle/BuffController.h"

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"

BuffController::BuffController(float value, float duration, enBuffType type, PreBattleUnitItem* bearer)
    : buffValue(value), buffDuration(duration), buffType(type), battleUnitItem(bearer) {}

std::shared_ptr<BuffController> BuffController::Create(float value, float duration, enBuffType type,
                                                       PreBattleUnitItem* bearer) {
    auto buff = std::make_shared<BuffController>(value, duration, type, bearer);
    // Start calls shared_from_this, which needs an owning shared_ptr, so it can't run in the
    // constructor.
    buff->Start();
    return buff;
}

namespace {
// Taking the shared_ptr by value keeps the buff alive while the timer waits, even if the bearer
// has dropped it.
engine::Routine BuffTimer(std::shared_ptr<BuffController> buff) {
    co_await engine::WaitSeconds(buff->buffDuration);
    if (buff->battleUnitItem && buff->battleUnitItem->battleUnitBase) {
        buff->battleUnitItem->battleUnitBase->RemoveBuff(buff.get());
    }
}
}  // namespace

void BuffController::Start() {
    PreBattleUnitItem* bearer = battleUnitItem;
    if (!bearer || !bearer->IsShown() || bearer->IsDying()) return;
    timer = bearer->StartUnitRoutine(BuffTimer(shared_from_this()));
    if (buffType == enBuffType::MaxBlood && bearer->battleUnitBase) bearer->RefreshBloodValue();
}

// ---- tower ----

void DefenseTower::ResetTower(int skinId) {
    remainingCount = maxCount;
    towerSkinId = skinId;
}

void DefenseTower::DoBeAttacked() {
    // Strikes at zero are ignored, so the count can't go negative or end the battle again.
    if (remainingCount <= 0 || (field && field->IsOver())) return;
    remainingCount -= 1;
    if (remainingCount == 0 && field) {
        field->PlaySound(field->IsGameLevel() ? enSoundType::Cj007 : enSoundType::Cj005);
        field->DoGameOver();
    }
}
