// The equipment operations of a piece's detail, whichever screen shows it: one use of each with the
// stone chosen in the prop-use window, the lock bookkeeping for washes, the in-place refresh and the
// dismantle with its confirmation. What differs between the storeroom and the hero detail is the host's.
#include <algorithm>
#include <cmath>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/inventory/PreEquipDetail.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"

namespace {

constexpr const char* kDataError = "数据出错，请联系管理员！";
constexpr const char* kNoStableOre = "锁定词条需要消耗稳定矿石，请获取稳定矿石！";
constexpr const char* kNotEnoughOre = "及以上级别数量不足！";

// Folds three cases into null: no entry for the item, an empty pointer, and a stack with a count
// of 0. Callers need just one test.
std::shared_ptr<PlayerItemData> OwnedStack(int itemId) {
    const auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    return s != nullptr && *s && (*s)->itemCount() > 0 ? *s : nullptr;
}

// Asks for a stable ore of any value. The lock checks call it before CoveringOre so that a player
// with no ore at all reads a different prompt from one whose ores cover too few locks.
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
        // The whole part of itemValue is the number of locks an ore covers. For n = 2 an ore of
        // value 1.9 counts as 1 and is passed over, while 2 or 3 will do. Table order decides
        // among those, not the closest fit.
        if (item->itemType != enItemType::LockEquipmentEntry || static_cast<int>(std::trunc(item->itemValue)) < n) continue;
        // Set before ownership is tested, so a failed search still leaves the caller a name for
        // its prompt.
        name = item->itemName;
        if (auto stack = OwnedStack(id)) return stack;
    }
    return nullptr;
}

// Removes the last occurrence only; a position not in the list changes nothing. The step through
// next and base turns the reverse iterator into a forward one on the same element: {2, 5, 2} with
// position 2 becomes {2, 5}.
void RemoveOne(std::vector<int>& list, int position) {
    const auto it = std::find(list.rbegin(), list.rend(), position);
    if (it != list.rend()) list.erase(std::next(it).base());
}

// The lock list may hold a position twice, but it must count as one lock: {3, 1, 3} gives {3, 1},
// so two locks. The order of first appearance is kept.
std::vector<int> Distinct(const std::vector<int>& list) {
    std::vector<int> out;
    for (int p : list) {
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    return out;
}

}  // namespace

// Translates the item type into the window's use and reports whether the window is shown
// afterwards. A type outside the five returns false before anything is opened.
bool EquipDetailHost::OpenPropUseWindow(enItemType type) {
    enPropUseType use;
    switch (type) {
        case enItemType::UpgradeEquipmentLevel: use = enPropUseType::UpgradeEquipmentLevel; break;
        case enItemType::UpgradeEquipmentStar: use = enPropUseType::UpgradeEquipmentStar; break;
        case enItemType::NewEquipmentEntryPosition: use = enPropUseType::NewEquipmentEntry; break;
        case enItemType::EquipmentWashing: use = enPropUseType::EquipmentWashing; break;
        case enItemType::LockEquipmentEntry: use = enPropUseType::LockEquipmentEntry; break;
        default: return false;
    }
    OpenEquipPropWindow(use);
    PropUseWindow* window = EquipPropWindow();
    if (window == nullptr) return false;
    if (use == enPropUseType::LockEquipmentEntry) window->CloseImage()->SetActive(false);
    return window->Shown();
}

// One round of a possibly repeated use; the result tells whether to go on. AfterEquipmentUse
// follows only a true result. LockEquipmentEntry has no round of its own: it falls to the default
// and returns false with the selection left as it was.
bool EquipDetailHost::EquipmentUseRound(enPropUseType type) {
    bool used = false;
    switch (type) {
        case enPropUseType::UpgradeEquipmentLevel: used = UpgradingEquipLevel(); break;
        case enPropUseType::UpgradeEquipmentStar: used = UpgradingEquipStarLevel(); break;
        case enPropUseType::NewEquipmentEntry: used = PunchingEquip(); break;
        case enPropUseType::EquipmentWashing: used = EntryRefinement(); break;
        default: return false;
    }
    if (!used) {
        // The selected prop is gone or the use was refused: the selection display is cleared and the
        // repetition ends.
        if (PropUseWindow* window = EquipPropWindow()) window->HideSelection();
        return false;
    }
    AfterEquipmentUse(type);
    return true;
}

void EquipDetailHost::SynchronousRefreshEquipDetailForEquipmentRefinement() {
    PreEquipDetail* view = EquipDetail();
    // The view must be active and hold the very piece this host works on. Pointers are compared,
    // so another piece with equal values counts as a mismatch too.
    if (view == nullptr || !view->GetNode().ActiveSelf() || view->playerEquipmentData != playerEquipmentData) {
        PromptPanel::Show(kDataError, true);
        return;
    }
    view->RedrawHeader();
    view->RefillEntries();
    view->ShowButtons();
}

// Only asks: the piece stays untouched until the confirm answer arrives. The shared pointer in the
// callback keeps the piece alive meanwhile, whereas the host is held as a plain pointer and has to
// outlive the question.
void EquipDetailHost::AskDismantle(const std::shared_ptr<PlayerEquipmentData>& piece) {
    SelectPanel* select = FindPanel<SelectPanel>();
    if (select == nullptr || !piece) return;
    const std::string prompt = "分解该装备可以获得【" + CommonFunctions::GetEnumDescription(enItemType::EquipmentEssence) +
                               "x" + std::to_string(piece->GetDismantleEquipmentEssenceCount()) + "】，确定分解？";
    // The answer works on the piece and the host: the view may be gone by then.
    select->ShowPanel(prompt, "取  消", "确  定", [piece, this](int index) {
        // Answers follow the order of the button texts: 1 is the second one, the confirmation.
        // Everything else leaves the piece alone.
        if (index != 1) return;
        const auto& list = PlayerDatas::playerEquipmentDataList;
        if (std::find(list.begin(), list.end(), piece) == list.end()) return;  // dismantled already
        GameCore::DoDismantleEquipment(piece);
        PromptPanel::Show("分解装备成功", false);
        // The view is looked up again at answer time and hidden only if it still shows this piece.
        // One that has moved on to another piece stays open.
        if (PreEquipDetail* view = EquipDetail(); view != nullptr && view->playerEquipmentData == piece) {
            view->GetNode().SetActive(false);
        }
        AfterDismantle(piece);
    }, false);
}

// Expects entryPosition to be in lockEntryPositionList already, and takes it out again on each
// refusal. At least one entry must stay unlocked: with 4 entries, 4 distinct locks leave 0 and are
// refused, while 3 leave 1 and go on to the ore check. Without a piece the entry count is 0, so
// the lock is refused.
bool EquipDetailHost::judgeStableStoneBeforeLocking(int entryPosition) {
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
        // The ore is only remembered here. It is handed over when EntryRefinement calls
        // ResetEquipmentEntry.
        lockPlayerItemData = ore;
        PromptPanel::Show("锁定成功，洗练成功后将同时消耗弹窗中的被选中的稳定矿石！", false);
        return true;
    }
    PromptPanel::Show(name + kNotEnoughOre, true);
    RemoveOne(lockEntryPositionList, entryPosition);
    return false;
}

// The mirror of the locking check: entryPosition has already left the list, n counts the locks
// that remain, and a refusal puts the position back at the end. The ore is chosen anew because
// fewer locks may be covered by a different one.
bool EquipDetailHost::judgeStableStoneBeforeUnlocking(int entryPosition) {
    const int n = static_cast<int>(Distinct(lockEntryPositionList).size());
    // With no lock left, lockPlayerItemData keeps its old value. That has no effect on a wash,
    // since EntryRefinement passes null when there are no locks.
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

// Repeated before each wash, because the ore picked at locking time may have been used up since.
// On success lockPlayerItemData points to a stack that still has items. Unlike the two checks
// above, a refusal leaves the lock list as it is.
bool EquipDetailHost::judgeStableStoneBeforeResetingEquipmentEntry() {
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

bool EquipDetailHost::UpgradingEquipLevel() {
    // The stone is asked for at each use, so a hold ends once EquipStone has none to give. The
    // false result also makes EquipmentUseRound clear the selection.
    auto stone = EquipStone();
    if (!stone || !playerEquipmentData) return false;
    // Tested before GameCore is called, so at the top level no upgrade is attempted. Code -3 below
    // leads to the same text.
    if (playerEquipmentData->equipmentLevel() >= GameDatas::MaxEquipmentLevel) {
        SoundController::PlayButtonSound(enSoundType::Cj009);
        PromptPanel::Show("已达到最高级！", true);
        return false;  // a hold stops at the top level
    }
    const int code = GameCore::UpgradeEquipmentLevel(playerEquipmentData, stone);
    // Only a success has its own sound; a failure by chance and every refusal share the other.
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

bool EquipDetailHost::UpgradingEquipStarLevel() {
    auto stone = EquipStone();
    if (!stone || !playerEquipmentData) return false;
    if (playerEquipmentData->equipmentStar() >= GameDatas::MaxEquipmentStar) {
        PromptPanel::Show(StarCapPrompt(), true);
        return false;  // a hold stops at the top star
    }
    // A successful star upgrade can change itemId on this same object, so the old value has to be
    // kept to notice the change afterwards.
    const int itemBefore = playerEquipmentData->itemId;
    const int code = GameCore::UpgradeEquipmentStar(playerEquipmentData, stone);
    switch (code) {
        case 0:
            // Reads the star after the upgrade: reaching 10 plays Cj014, reaching 11 plays Cj018.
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
        // The piece became the next quality's item with fresh entries: locks on the entries it no
        // longer has would lock whatever is drawn there next (its cell is redrawn after the use).
        lockEntryPositionList.clear();
    }
    SynchronousRefreshEquipDetail();
    return code == 0;  // a refusal ends a hold
}

bool EquipDetailHost::PunchingEquip() {
    auto stone = EquipStone();
    if (!stone || !playerEquipmentData) return false;
    // Code 1 is an attempt that failed, while the negative codes name what prevented one. Only a
    // success plays a sound.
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

bool EquipDetailHost::EntryRefinement() {
    auto stone = EquipStone();
    if (!stone || !playerEquipmentData) return false;
    // Must come before the wash: besides checking the locks it sets lockPlayerItemData, which is
    // passed on below.
    if (!judgeStableStoneBeforeResetingEquipmentEntry()) return true;
    const std::vector<int> locks = Distinct(lockEntryPositionList);
    // Doubled locks are merged first, and the ore goes along only if a lock exists: a list of {2,
    // 2} sends {2} with the ore, an empty list sends no positions and null.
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
