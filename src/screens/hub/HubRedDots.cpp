/*
 * Answers the hub's red-dot questions by reading the player data held in PlayerDatas and changing
 * none of it. The hero check is the costly one, so HeroRedDotScan keeps state between calls: Full
 * searches from the first hero, and Step resumes from the stored cursor. Player data that has not
 * arrived counts as nothing to show.
 */
#include "screens/hub/HubRedDots.h"

#include <algorithm>

#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroScreenCommon.h"
#include "screens/hero/PlayerHeroPanel.h"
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

// The hero list owns the rule of its red dot; the hub asks it.
bool HeroRedDotScan::HasSomethingToDo(const PlayerHeroData& hero) { return herosc::HasSomethingToImprove(hero); }

bool ShowRedPointOnStartGamePanel() { return PlayerHeroPanel::ShowRedPointOnStartGamePanel(); }

bool HeroRedDotScan::Full() {
    // Forgets the earlier scan entirely, so the next Step starts again at the first hero if no
    // witness is found here.
    witness_.reset();
    cursor_ = 0;
    foundInPass_ = false;
    shown_ = false;
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        if (hero && HasSomethingToDo(*hero)) {
            witness_ = hero;
            shown_ = true;
            break;
        }
    }
    return shown_;
}

bool HeroRedDotScan::Step() {
    const auto& heroes = PlayerDatas::playerHeroDataList;
    // The hero that lit the dot: still owned and still with something to do keeps it lit.
    if (const auto witness = witness_.lock()) {
        // The weak pointer only proves that the hero object still exists somewhere; the search in
        // the owned list proves that the player still has it. While both tests hold, the cursor
        // stays where it is.
        if (HasSomethingToDo(*witness) && std::find(heroes.begin(), heroes.end(), witness) != heroes.end()) {
            shown_ = true;
            return shown_;
        }
        witness_.reset();
    }
    for (std::size_t n = 0; n < kHeroesPerStep; ++n) {
        // The end of a pass is noticed at the next lookup. With 40 heroes, the third step checks
        // indices 32 to 39, settles the dot here, then goes on with 0 to 7.
        if (cursor_ >= heroes.size()) {
            // A whole pass without a hero to show: the dot goes out.
            if (!foundInPass_) shown_ = false;
            cursor_ = 0;
            foundInPass_ = false;
            // Without this exit the index below would read from an empty list.
            if (heroes.empty()) break;
        }
        const auto& hero = heroes[cursor_++];
        if (hero && HasSomethingToDo(*hero)) {
            witness_ = hero;
            foundInPass_ = true;
            shown_ = true;
            break;
        }
    }
    return shown_;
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
    // Without an interface manager the channel falls back to Steam and the international check is
    // skipped.
    const enChannelId channel = bridge != nullptr ? bridge->channelId : enChannelId::Steam;
    if (bridge != nullptr && bridge->IsInternationalVersion()) return false;
    if (!PlayerDatas::userDatas || PlayerDatas::userDatas->isClaimWeChat) return false;
    return GameDatas::serverConfigData.IsShowWeChat(channel);
}

}  // namespace hub
