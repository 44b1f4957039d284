// GameCore: shop refreshes and purchases, ad statistics, task checks, the task list, claiming
// rewards and the storeroom marker.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "rules/RuleSupport.h"

using rules::DataError;
using rules::Guarded;
using rules::GuardedVoid;
using rules::Now;

namespace {

// Picks out the weapons of the equipment shop, which RefreshShop offers without luck during the
// guide. A good whose item is not in the equipment table does not count.
bool IsTutorialWeapon(const ShopGoodsData& good) {
    if (good.shopType != enShopType::EquipmentShop) return false;
    const EquipmentData* equipment = GameDatas::FindEquipmentData(good.itemId);
    return equipment && equipment->position == enEquipmentPosition::Weapon;
}

}  // namespace

// Replaces the offers of one shop and leaves those of the others alone. Old offers go first, then
// each good of the shop is rolled on its own chance, and if none hits, the most likely one is
// offered.
void GameCore::RefreshShop(enShopType shopType, bool isAdRefresh) {
    GuardedVoid("RefreshShop", [&] {
        if (!PlayerDatas::playerShopData) {
            DataError("RefreshShop", "玩家数据尚未读取");
            return;
        }
        PlayerShopData& shop = *PlayerDatas::playerShopData;
        // The ids are collected first and erased afterwards, so the map is not changed while the
        // loop walks over it.
        std::vector<int> stale;
        for (const auto& [goodsId, offer] : shop.playerShopGoodsDatas) {
            const ShopGoodsData* good = GameDatas::shopGoodsDatas.find(goodsId);
            // An offer whose good left the shop table belongs to no shop any more: drop it too.
            if (!good || good->shopType == shopType) stale.push_back(goodsId);
        }
        for (int goodsId : stale) shop.playerShopGoodsDatas.erase(goodsId);

        const bool tutorial = PlayerDatas::currentGuide != enGuide::End;
        const ShopGoodsData* best = nullptr;
        bool anyOffered = false;
        for (const auto& [goodsId, good] : GameDatas::shopGoodsDatas) {
            if (good.shopType != shopType) continue;
            const bool hit = CommonFunctions::RandomHit(static_cast<double>(good.prop));
            if (hit || (tutorial && IsTutorialWeapon(good))) {
                // The offer is built from the id alone, so a sold mark or ad views from an earlier
                // offer do not carry over.
                shop.playerShopGoodsDatas.insert_or_assign(goodsId, PlayerShopGoodsData(goodsId));
                anyOffered = true;
            }
            // Looks at every good of the shop, hit or not. Only a strictly higher chance replaces
            // the best, so with 0.2, 0.5 and 0.5 the second good wins.
            if (!best || good.prop > best->prop) best = &good;
        }
        // Keeps the shop from standing empty after unlucky rolls; only a shop without a single
        // good in the table gets no offer.
        if (!anyOffered) {
            if (best) {
                shop.playerShopGoodsDatas.insert_or_assign(best->goodsId, PlayerShopGoodsData(best->goodsId));
            } else {
                DataError("RefreshShop", "商店没有商品: " + std::string(EnumName(shopType)));
            }
        }
        if (isAdRefresh) {
            shop.lastAutoRefreshGoodsTime.insert_or_assign(shopType, Now());
            DoShowAdStatistics();
        }
        rules::Save(&PlayerDatas::SavePlayerShopData);
    });
}

// Sells one offer for gold or for ad views already collected. 0 means bought, 1 already sold, 2
// too little gold, 3 too few ad views. All checks precede the payment, so a refusal leaves the
// offer and the gold unchanged.
int GameCore::DoBuyShopGoods(const PlayerShopGoodsData& good) {
    const int goodsId = good.goodsId;  // the argument may be the offer that this rule changes
    return Guarded("DoBuyShopGoods", DataErrorCode, [goodsId] {
        if (!PlayerDatas::playerShopData) {
            DataError("DoBuyShopGoods", "玩家数据尚未读取");
            return DataErrorCode;
        }
        PlayerShopGoodsData* offer = PlayerDatas::playerShopData->playerShopGoodsDatas.find(goodsId);
        const ShopGoodsData* data = GameDatas::shopGoodsDatas.find(goodsId);
        if (!offer || !data || !GameDatas::FindItemData(data->itemId)) {
            DataError("DoBuyShopGoods", "商品不在售: " + std::to_string(goodsId));
            return DataErrorCode;
        }
        const enItemType kind = GameDatas::FindItemData(data->itemId)->itemType;
        // Equipment and heroes pass without a positive sellCount; for other items the count is the
        // amount granted.
        if (kind != enItemType::Equipment && kind != enItemType::Hero && data->sellCount() <= 0) {
            DataError("DoBuyShopGoods", "商品数量无效: " + std::to_string(goodsId));
            return DataErrorCode;  // nothing would be granted for the price
        }
        if (offer->isSold) return 1;
        const bool byGold = data->buyType == enBuyType::Gold;
        if (byGold && GetPlayerGold() < data->buyConsumeCount) return 2;
        // buyConsumeCount is a gold price or a number of ads, depending on buyType. If it is 3, an
        // offer with 2 views is refused, and one more AddViewAdCount lets it through.
        if (!byGold && offer->viewAdCount() < data->buyConsumeCount) return 3;
        // Ad views are not used up by the purchase, and a gold price of 0 skips the payment
        // altogether.
        if (byGold && data->buyConsumeCount > 0) ConsumePlayerGold(data->buyConsumeCount);
        AddPlayerItem(data->itemId, data->sellCount());
        // Granting may not touch the offers, but look the offer up again rather than trust it.
        offer = PlayerDatas::playerShopData->playerShopGoodsDatas.find(goodsId);
        // The sold mark is what makes a second purchase of the same offer return 1.
        if (offer) offer->isSold = true;
        rules::Save(&PlayerDatas::SavePlayerShopData);
        return 0;
    });
}

// Credits one watched ad to an offer; DoBuyShopGoods later compares this count with the price. The
// argument only names the good: the change is made to the stored offer, not to the object passed
// in.
void GameCore::AddViewAdCount(const PlayerShopGoodsData& good) {
    const int goodsId = good.goodsId;
    GuardedVoid("AddViewAdCount", [goodsId] {
        if (!PlayerDatas::playerShopData) {
            DataError("AddViewAdCount", "玩家数据尚未读取");
            return;
        }
        if (PlayerShopGoodsData* offer = PlayerDatas::playerShopData->playerShopGoodsDatas.find(goodsId)) {
            offer->set_viewAdCount(offer->viewAdCount() + 1);
            rules::Save(&PlayerDatas::SavePlayerShopData);
        } else {
            DataError("AddViewAdCount", "商品不在售: " + std::to_string(goodsId));
        }
        DoShowAdStatistics();  // the ad was watched either way
    });
}

// Switches off the prompt mark of a shop. A shop that has no mark yet gets an entry set to false.
void GameCore::OpenShopType(enShopType shopType) {
    GuardedVoid("OpenShopType", [shopType] {
        if (!PlayerDatas::playerShopData) {
            DataError("OpenShopType", "玩家数据尚未读取");
            return;
        }
        PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(shopType, false);
        rules::Save(&PlayerDatas::SavePlayerShopData);
    });
}

// ---- tasks ------------------------------------------------------------------------------------------

void GameCore::DoShowAdStatistics() {
    // The common end of the rules that involve an ad. The count rises first, so that the task
    // check sees it, and the analytics report follows. Without statistics data none of the three
    // steps happens.
    GuardedVoid("DoShowAdStatistics", [] {
        if (!PlayerDatas::playerStatisticsData) {
            DataError("DoShowAdStatistics", "玩家数据尚未读取");
            return;
        }
        PlayerDatas::playerStatisticsData->DoViewAd();
        CheckTaskReach(enTaskConditionType::ViewAdCount);
        Services().ReportRewardedAd();
    });
}

namespace {

// Gives the number that a task's target is compared with. It reads playerStatisticsData without a
// test, so the caller must have checked it. Only ViewAdCount looks at the task type; the other
// counters are the daily ones for any type.
long long TaskProgress(const TaskData& task, std::optional<int>& battleValue) {
    const PlayerStatisticsData& s = *PlayerDatas::playerStatisticsData;
    switch (task.conditionType) {
    case enTaskConditionType::BattleValue:
        // The caller passes the same optional for all tasks of one check, so the battle value is
        // worked out at most once, and only if a task needs it.
        if (!battleValue) battleValue = GameCore::GetPlayerBattleValue();
        return *battleValue;
    case enTaskConditionType::ViewAdCount:
        return task.taskType == enTaskType::EveryDay ? s.viewAdCountToday : s.viewAdCount;
    case enTaskConditionType::PassLevelCount: return s.passLevelCountToday;
    case enTaskConditionType::CellHeroCount: return s.cellHeroCountToday;
    case enTaskConditionType::UpgradeHeroLevelCount: return s.upgradeHeroLevelCountToday;
    case enTaskConditionType::UpgradeHeroStarCount: return s.upgradeHeroStarCountToday;
    case enTaskConditionType::UpgradeEquipmentLevelCount: return s.upgradeEquipmentLevelCountToday;
    case enTaskConditionType::UpgradeEquipmentStarCount: return s.upgradeEquipmentStarCountToday;
    case enTaskConditionType::PlayerLevel: return PlayerDatas::playerLevel();
    // Passing a certain level is not an amount; CheckTaskReach tests it by itself and does not
    // come here for it.
    case enTaskConditionType::PassLevelId: break;
    }
    return 0;
}

}  // namespace

// Marks the open tasks of one condition as reached. Rules call it after they have updated the
// count it reads; called earlier, it would miss the newest step.
void GameCore::CheckTaskReach(enTaskConditionType conditionType) {
    GuardedVoid("CheckTaskReach", [conditionType] {
        if (!PlayerDatas::playerTaskData || !PlayerDatas::playerStatisticsData) {
            DataError("CheckTaskReach", "玩家数据尚未读取");
            return;
        }
        PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
        std::optional<int> battleValue;
        bool changed = false;
        for (const auto& [taskId, task] : GameDatas::taskDatas) {
            if (task.conditionType != conditionType) continue;
            // Only NotReach can move on to Reach. A reached task therefore stays reached even if
            // the value falls again, and a claimed one is not opened a second time.
            if (tasks.GetTaskStatus(taskId) != enTaskStatus::NotReach) continue;
            bool reached = false;
            if (conditionType == enTaskConditionType::PassLevelId) {
                // Here the condition value is a level id, not a count: 12 asks for an entry for
                // level 12, not for twelve levels.
                reached = PlayerDatas::playerLevelDatas.contains(task.conditionValue());
            } else {
                reached = TaskProgress(task, battleValue) >= task.conditionValue();
            }
            if (reached) {
                tasks.taskStatuss.insert_or_assign(taskId, enTaskStatus::Reach);
                changed = true;
            }
        }
        if (changed) rules::Save(&PlayerDatas::SavePlayerTaskData);
        // Not tied to changed: the battle value may have moved without completing a task, and the
        // summary has to go out all the same.
        if (conditionType == enTaskConditionType::BattleValue) Services().UploadPlayerData();
    });
}

// Sorts the tasks to show by type. The pointers lead into GameDatas::taskDatas, so they are valid
// only while that table stays as it is. Claimed daily tasks remain in the list, while claimed
// tasks of the other two types are left out.
OrderedMap<enTaskType, std::vector<const TaskData*>> GameCore::GetShowTaskIdList() {
    OrderedMap<enTaskType, std::vector<const TaskData*>> shown;
    const PlayerTaskData empty;
    // Before the player data is loaded, an empty record takes its place, so the list can still be
    // built.
    const PlayerTaskData& tasks = PlayerDatas::playerTaskData ? *PlayerDatas::playerTaskData : empty;
    std::vector<const TaskData*> independent;
    std::vector<const TaskData*> everyDay;
    std::vector<const TaskData*> successive;
    std::set<int> groupsShown;
    for (const auto& [taskId, task] : GameDatas::taskDatas) {
        const bool claimed = tasks.GetTaskStatus(taskId) == enTaskStatus::Claim;
        switch (task.taskType) {
        case enTaskType::Independent:
            if (!claimed) independent.push_back(&task);
            break;
        case enTaskType::EveryDay:
            everyDay.push_back(&task);
            break;
        case enTaskType::Successive:
            // Shows the first unclaimed task of each group in table order. The claimed test must
            // come first: if tasks 1, 2 and 3 form a group and 1 is claimed, it must not occupy
            // the group, so that 2 is shown.
            if (!claimed && groupsShown.insert(task.taskGroupId).second) successive.push_back(&task);
            break;
        }
    }
    // A type without tasks gets no key at all, so a reader must not count on finding all three.
    if (!independent.empty()) shown.insert(enTaskType::Independent, std::move(independent));
    if (!everyDay.empty()) shown.insert(enTaskType::EveryDay, std::move(everyDay));
    if (!successive.empty()) shown.insert(enTaskType::Successive, std::move(successive));
    return shown;
}

// Pays out a reached task and returns what was granted. nullopt means that nothing was: the task
// is unknown, not reached, claimed already, or names a missing item.
std::optional<OrderedMap<int, int>> GameCore::ClaimTaskReward(int taskId, enTaskRewardType rewardType) {
    using Result = std::optional<OrderedMap<int, int>>;
    return Guarded<Result>("ClaimTaskReward", std::nullopt, [&]() -> Result {
        if (!PlayerDatas::playerTaskData) {
            DataError("ClaimTaskReward", "玩家数据尚未读取");
            return std::nullopt;
        }
        const TaskData* task = GameDatas::taskDatas.find(taskId);
        if (!task) {
            DataError("ClaimTaskReward", "任务不存在: " + std::to_string(taskId));
            return std::nullopt;
        }
        if (PlayerDatas::playerTaskData->GetTaskStatus(taskId) != enTaskStatus::Reach) return std::nullopt;
        OrderedMap<int, int> rewards = task->GetTaskRewards(rewardType);
        // All reward items are checked before the first is added, so a bad entry refuses the claim
        // as a whole and does not leave it half paid.
        for (const auto& [itemId, count] : rewards) {
            if (!GameDatas::FindItemData(itemId)) {
                DataError("ClaimTaskReward", "奖励物品不存在: " + std::to_string(itemId));
                return std::nullopt;
            }
        }
        for (const auto& [itemId, count] : rewards) AddPlayerItem(itemId, count);
        // From here on the status is no longer Reach, which is what turns away a second claim.
        PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(taskId, enTaskStatus::Claim);
        rules::Save(&PlayerDatas::SavePlayerTaskData);
        // Comes after the claim is saved, since counting the ad runs another task check that may
        // change and save the same task data.
        if (rewardType == enTaskRewardType::AdReward) DoShowAdStatistics();
        return rewards;
    });
}

// True as soon as one stack of fragments is enough to compose a hero the player lacks. The cheap
// type test comes first, so the full check runs only for fragments.
bool GameCore::IsShowStoreRoomPrompt() {
    for (const auto& [itemId, stack] : PlayerDatas::playerOrdinaryItemDatas) {
        const ItemData* item = GameDatas::FindItemData(itemId);
        if (stack && item && item->itemType == enItemType::HeroFragments && IsCanHeroCompose(stack)) return true;
    }
    return false;
}
