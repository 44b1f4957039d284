#include "screens/hub/HubRedDots.h"

#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"

namespace hub {

bool IsCallHeroReady() {
    const auto& call = PlayerDatas::playerCallHeroData;
    return call.has_value() && (call->isCallOneEnable || call->isCallTenEnable);
}

bool IsAnyTaskReached() {
    if (!PlayerDatas::playerTaskData) return false;
    for (const auto& [taskId, status] : PlayerDatas::playerTaskData->taskStatuss) {
        if (status == enTaskStatus::Reach) return true;
    }
    return false;
}

bool ShowRedPointOnStartGamePanel() {
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        if (!hero) continue;
        if (hero->IsUpgradeHeroLevel() || hero->IsUpgradeHeroStart() || hero->IsAddNewHeroZhanJi()) return true;
        if (!hero->IsEquipEquipment().empty() || !hero->IsUpgradeEquipmentLevel().empty() ||
            !hero->IsUpgradeEquipmentStar().empty() || !hero->IsUnlockEquipmentEntryPosition().empty() ||
            !hero->IsChangeEquipment().empty()) {
            return true;
        }
    }
    return false;
}

bool HasTalentPointsToSpend() { return GameCore::GetPlayerTalentPoint() > 9; }

bool IsAnyDungeonEnabled() {
    for (const auto& [type, dungeon] : PlayerDatas::playerDungonsDatas) {
        if (dungeon.isEnable()) return true;
    }
    return false;
}

bool IsAnyShopPrompting() {
    if (!PlayerDatas::playerShopData) return false;
    for (const auto& [type, prompt] : PlayerDatas::playerShopData->shopIsPrompts) {
        if (prompt) return true;
    }
    return false;
}

bool IsShowWeChatButton() {
    const InterfaceManager* bridge = InterfaceManager::interfaceManagerInsta;
    const enChannelId channel = bridge != nullptr ? bridge->channelId : enChannelId::Steam;
    if (bridge != nullptr && bridge->IsInternationalVersion()) return false;
    if (!PlayerDatas::userDatas || PlayerDatas::userDatas->isClaimWeChat) return false;
    return GameDatas::serverConfigData.IsShowWeChat(channel);
}

}  // namespace hub
