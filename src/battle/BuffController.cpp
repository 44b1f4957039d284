#include "battle/BuffController.h"

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "engine/Node.h"
#include "engine/widgets/Image.h"

BuffController::BuffController(float value, float duration, enBuffType type, PreBattleUnitItem* bearer)
    : buffValue(value), buffDuration(duration), buffType(type), battleUnitItem(bearer) {}

std::shared_ptr<BuffController> BuffController::Create(float value, float duration, enBuffType type,
                                                       PreBattleUnitItem* bearer) {
    auto buff = std::make_shared<BuffController>(value, duration, type, bearer);
    buff->Start();
    return buff;
}

namespace {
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
    if (buffType == enBuffType::MaxBlood && bearer->battleUnitBase) {
        BattleUnitBase& b = *bearer->battleUnitBase;
        const int before = b.currentBlood;
        b.GetBattleUnitMaxBlood();  // lowers the blood to the maximum when above
        if (b.currentBlood != before) bearer->RefreshBloodValue();
    }
}

// ---- tower ----

void DefenseTower::ResetTower(int towerSkinId) {
    remainingCount = maxCount;
    if (bloodValue) bloodValue->SetFillAmount(1.0f);
    if (Owner() && panel && panel->drawArt) {
        if (auto* img = GetNode().GetComponent<engine::Image>()) {
            img->SetPicture("BattlePanel/TowerSkin/" + std::to_string(towerSkinId));
        }
    }
}

void DefenseTower::DoBeAttacked() {
    if (remainingCount <= 0 || (panel && panel->IsOver())) return;
    remainingCount -= 1;
    if (bloodValue) bloodValue->SetFillAmount(Fill());
    if (remainingCount == 0 && panel) {
        panel->PlaySound(panel->IsGameLevel() ? enSoundType::Cj007 : enSoundType::Cj005);
        panel->DoGameOver();
    }
}
