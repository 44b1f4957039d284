// The storeroom's equipment operations: one use of each with the prop chosen in the prop-use window,
// the lock bookkeeping for washes and the redraws of the equipment view.
#include <algorithm>
#include <cmath>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/inventory/PreEquipDetail.h"
#include "screens/inventory/StoreroomPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

namespace {

constexpr const char* kDataError = "数据出错，请联系管理员！";
constexpr const char* kNoStableOre = "锁定词条需要消耗稳定矿石，请获取稳定矿石！";
constexpr const char* kNotEnoughOre = "及以上级别数量不足！";

std::shared_ptr<PlayerItemData> OwnedStack(int itemId) {
    const auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    return s != nullptr && *s && (*s)->itemCount() > 0 ? *s : nullptr;
}

bool OwnsAnyStableOre() {
    for (const auto& [id, stack] : PlayerDatas::playerOrdinaryItemDatas) {
        const ItemData* item = GameDatas::FindItemData(id);
        if (stack && stack->itemCount() > 0 && item != nullptr && item->itemType == enItemType::LockEquipmentEntry) return true;
    }
    return false;
}

// The first owned stable ore, in item-table order, that covers n locks; `name` is the last covering
// record's name (empty when none covers).
std::shared_ptr<PlayerItemData> CoveringOre(int n, std::string& name) {
    name.clear();
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType != enItemType::LockEquipmentEntry || static_cast<int>(std::trunc(item->itemValue)) < n) continue;
        name = item->itemName;
        if (auto stack = OwnedStack(id)) return stack;
    }
    return nullptr;
}

void RemoveOne(std::vector<int>& list, int position) {
    const auto it = std::find(list.rbegin(), list.rend(), position);
    if (it != list.rend()) list.erase(std::next(it).base());
}

std::vector<int> Distinct(const std::vector<int>& list) {
    std::vector<int> out;
    for (int p : list) {
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    return out;
}

}  // namespace

bool StoreroomPanel::OpenPropUseWindow(enItemType type) {
    enPropUseType use;
    switch (type) {
        case enItemType::UpgradeEquipmentLevel: use = enPropUseType::UpgradeEquipmentLevel; break;
        case enItemType::UpgradeEquipmentStar: use = enPropUseType::UpgradeEquipmentStar; break;
        case enItemType::NewEquipmentEntryPosition: use = enPropUseType::NewEquipmentEntry; break;
        case enItemType::EquipmentWashing: use = enPropUseType::EquipmentWashing; break;
        case enItemType::LockEquipmentEntry: use = enPropUseType::LockEquipmentEntry; break;
        default: return false;
    }
    RefreshPropUseInterface(use);
    // While entries are being locked the window does not close on a tap beside it, so the entries
    // of the view stay within reach.
    if (use == enPropUseType::LockEquipmentEntry) propUseWindow_->CloseImage()->SetActive(false);
    return propUseWindow_->Shown();
}

void StoreroomPanel::RefreshPropUseInterface(enPropUseType type) { propUseWindow_->RefreshPropUseInterface(type); }

bool StoreroomPanel::PropUseServes(enPropUseType type) const {
    const int t = EnumValue(type);
    return t >= EnumValue(enPropUseType::UpgradeEquipmentLevel) && t <= EnumValue(enPropUseType::SpecifyHeroInstance);
}

PropUseCellBase* StoreroomPanel::AddPropUseCell(engine::Node& node) {
    return node.AddComponent<PrePropUseCellOfStoreroom>();
}

bool StoreroomPanel::PropUseRound(enPropUseType type) {
    bool used = false;
    switch (type) {
        case enPropUseType::UpgradeEquipmentLevel: used = UpgradingEquipLevel(); break;
        case enPropUseType::UpgradeEquipmentStar: used = UpgradingEquipStarLevel(); break;
        case enPropUseType::NewEquipmentEntry: used = PunchingEquip(); break;
        case enPropUseType::EquipmentWashing: used = EntryRefinement(); break;
        default: return false;
    }
    if (!used) {
        // The selected prop is gone: the selection display is cleared and the repetition ends.
        propUseWindow_->HideSelection();
        return false;
    }
    // The operation redrew the equipment view (in place after a wash); the list shows the new counts.
    SynchronousRefreshStoreroomPanel();
    RefreshPropUseInterface(type);
    return true;
}

void StoreroomPanel::PropSingleUse(enPropUseType type) {
    if (type != enPropUseType::SpecifyHeroInstance) return;
    SoundController::PlayButtonSound();
    SecondConfirmation();
}

void StoreroomPanel::OnCover() { propUseWindow_->StopUseRepetition(); }

void StoreroomPanel::OnExit() { propUseWindow_->Hide(); }

void StoreroomPanel::OnPropUseWindowClosed() {
    if (PreEquipDetail* view = EquipDetail()) view->SetUpgradeButtonsPressable(true);
}

PreEquipDetail* StoreroomPanel::EquipDetail() const {
    if (detailInterface == nullptr) return nullptr;
    for (const auto& c : detailInterface->Children()) {
        if (c->IsDestroyed()) continue;
        if (auto* d = c->GetComponent<PreEquipDetail>()) return d;
    }
    return nullptr;
}

void StoreroomPanel::ShowEquipDetail(const std::shared_ptr<PlayerEquipmentData>& piece) {
    detailInterface->DestroyAllChildren(true);
    if (!piece) return;
    detailInterface->SetActive(true);
    engine::Node* node = preEquipDetailGo->Instantiate(detailInterface);
    node->SetName("PreEquipDetail");
    node->SetActive(true);
    auto* view = node->GetComponent<PreEquipDetail>();
    if (view == nullptr) view = node->AddComponent<PreEquipDetail>();
    view->panel = this;
    view->SetPreEquipDetail(piece);
}

void StoreroomPanel::SynchronousRefreshEquipDetail() { ShowEquipDetail(playerEquipmentData); }

void StoreroomPanel::SynchronousRefreshEquipDetailForEquipmentRefinement() {
    PreEquipDetail* view = EquipDetail();
    if (view == nullptr || !view->GetNode().ActiveSelf() || view->playerEquipmentData != playerEquipmentData) {
        PromptPanel::Show(kDataError, true);
        return;
    }
    view->RedrawHeader();
    view->RefillEntries();
    view->takeoffButton->SetActive(playerEquipmentData->IsEquip());
}

bool StoreroomPanel::judgeStableStoneBeforeLocking(int entryPosition) {
    const int n = static_cast<int>(Distinct(lockEntryPositionList).size());
    const int m = playerEquipmentData ? static_cast<int>(playerEquipmentData->entryDatas.size()) : 0;
    if (m - n <= 0) {
        PromptPanel::Show("词条不能被全锁定，至少保留一条词条不锁定！", true);
        RemoveOne(lockEntryPositionList, entryPosition);
        return false;
    }
    if (!OwnsAnyStableOre()) {
        PromptPanel::Show(kNoStableOre, true);
        RemoveOne(lockEntryPositionList, entryPosition);
        return false;
    }
    std::string name;
    if (auto ore = CoveringOre(n, name)) {
        lockPlayerItemData = ore;
        PromptPanel::Show("锁定成功，洗练成功后将同时消耗弹窗中的被选中的稳定矿石！", false);
        return true;
    }
    PromptPanel::Show(name + kNotEnoughOre, true);
    RemoveOne(lockEntryPositionList, entryPosition);
    return false;
}

bool StoreroomPanel::judgeStableStoneBeforeUnlocking(int entryPosition) {
    const int n = static_cast<int>(Distinct(lockEntryPositionList).size());
    if (n == 0) {
        PromptPanel::Show("解锁成功，不需要消耗稳定矿石！", false);
        return true;
    }
    if (!OwnsAnyStableOre()) {
        PromptPanel::Show(kNoStableOre, true);
        lockEntryPositionList.push_back(entryPosition);
        return false;
    }
    std::string name;
    if (auto ore = CoveringOre(n, name)) {
        lockPlayerItemData = ore;
        PromptPanel::Show("解锁成功，洗练成功后将同时消耗弹窗中的被选中的稳定矿石！", false);
        return true;
    }
    PromptPanel::Show(name + kNotEnoughOre, true);
    lockEntryPositionList.push_back(entryPosition);
    return false;
}

bool StoreroomPanel::judgeStableStoneBeforeResetingEquipmentEntry() {
    const int n = static_cast<int>(Distinct(lockEntryPositionList).size());
    if (n == 0) return true;
    if (!OwnsAnyStableOre()) {
        PromptPanel::Show(kNoStableOre, true);
        return false;
    }
    std::string name;
    if (auto ore = CoveringOre(n, name)) {
        lockPlayerItemData = ore;
        return true;
    }
    PromptPanel::Show(kNotEnoughOre, true);
    return false;
}

bool StoreroomPanel::UpgradingEquipLevel() {
    auto stone = OwnedStack(usedPropId);
    if (!stone || !playerEquipmentData) return false;
    if (playerEquipmentData->equipmentLevel() >= GameDatas::MaxEquipmentLevel) {
        SoundController::PlayButtonSound(enSoundType::Cj009);
        PromptPanel::Show("已达到最高级！", true);
        return false;  // a hold stops at the top level
    }
    const int code = GameCore::UpgradeEquipmentLevel(playerEquipmentData, stone);
    SoundController::PlayButtonSound(code == 0 ? enSoundType::Cj010 : enSoundType::Cj009);
    switch (code) {
        case 0: PromptPanel::Show("装备强化成功!", false); break;
        case 1: PromptPanel::Show("装备强化失败！", true); break;
        case -1: PromptPanel::Show("装备强化石数量不足！", true); break;
        case -2: PromptPanel::Show("金币不足！", true); break;
        case -3: PromptPanel::Show("已达到最高级！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
    SynchronousRefreshEquipDetail();
    // A refusal (no stone, no gold, the top level) ends a hold; a use that failed by chance goes on.
    return code == 0 || code == 1;
}

bool StoreroomPanel::UpgradingEquipStarLevel() {
    auto stone = OwnedStack(usedPropId);
    if (!stone || !playerEquipmentData) return false;
    if (playerEquipmentData->equipmentStar() >= GameDatas::MaxEquipmentStar) {
        PromptPanel::Show("已达到最高级！", true);
        return false;  // a hold stops at the top star
    }
    const int itemBefore = playerEquipmentData->itemId;
    const int code = GameCore::UpgradeEquipmentStar(playerEquipmentData, stone);
    switch (code) {
        case 0:
            SoundController::PlayButtonSound(playerEquipmentData->equipmentStar() % 10 == 0 ? enSoundType::Cj014
                                                                                           : enSoundType::Cj018);
            PromptPanel::Show("装备升星成功!", false);
            break;
        case -1: PromptPanel::Show("装备升星石数量不足！", true); break;
        case -2: PromptPanel::Show("装备升星石的品质低于了装备的品质！", true); break;
        case -3: PromptPanel::Show("装备已达最大星级！", true); break;
        case -4: PromptPanel::Show("金币不足！", true); break;
        case -5: PromptPanel::Show("装备升品石不足！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
    if (code == 0 && playerEquipmentData->itemId != itemBefore) {
        // The piece became the next quality's item with fresh entries: its cell changes, and locks on
        // the entries it no longer has would lock whatever is drawn there next.
        SynchronousRefreshStoreroomPanel();
        lockEntryPositionList.clear();
    }
    SynchronousRefreshEquipDetail();
    return code == 0;  // a refusal ends a hold
}

bool StoreroomPanel::PunchingEquip() {
    auto stone = OwnedStack(usedPropId);
    if (!stone || !playerEquipmentData) return false;
    switch (GameCore::UnlockEquipmentEntryPosition(playerEquipmentData, stone)) {
        case 0:
            SoundController::PlayButtonSound(enSoundType::Cj002);
            PromptPanel::Show("装备打孔成功！", false);
            break;
        case 1: PromptPanel::Show("装备打孔失败!", true); break;
        case -1: PromptPanel::Show("装备打孔石数量不足！", true); break;
        case -2: PromptPanel::Show("装备词条数量已达最大值！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
    SynchronousRefreshEquipDetail();
    return true;
}

bool StoreroomPanel::EntryRefinement() {
    auto stone = OwnedStack(usedPropId);
    if (!stone || !playerEquipmentData) return false;
    if (!judgeStableStoneBeforeResetingEquipmentEntry()) return true;
    const std::vector<int> locks = Distinct(lockEntryPositionList);
    const int code = GameCore::ResetEquipmentEntry(playerEquipmentData, stone, locks,
                                                   locks.empty() ? nullptr : lockPlayerItemData);
    switch (code) {
        case 0:
            SoundController::PlayButtonSound(enSoundType::Cj015);
            PromptPanel::Show("装备词条重置成功！", false);
            break;
        case -1: PromptPanel::Show("装备洗练石数量不足！", true); break;
        case -2: PromptPanel::Show("洗练石品质和装备品质不匹配！", true); break;
        case -3: PromptPanel::Show("金币不足！", true); break;
        case -4: PromptPanel::Show("锁定词条时必须传消耗的稳定矿石！", true); break;
        case -5: PromptPanel::Show("锁定词条数量超过了稳定矿石上限！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
    // The locks stay in force for the next wash.
    SynchronousRefreshEquipDetailForEquipmentRefinement();
    return true;
}
