// GameCore: summons, duplicates, hero level, star, war-skills and composing heroes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "rules/RuleSupport.h"

using rules::DataError;
using rules::Guarded;
using rules::Now;

// Looks the fragment item up and reads the hero id from its itemValue, a float that the cast cuts
// to a whole number. -1 means the item is unknown. The item type is not tested here, so a caller
// must make sure that it holds a HeroFragments item, as UpgradeHeroStart and ComposeCheck do.
int GameCore::GetHeroIdBySuiPianId(int fragmentItemId) {
    const ItemData* item = GameDatas::FindItemData(fragmentItemId);
    if (!item) return -1;
    return static_cast<int>(item->itemValue);
}

// The reverse of GetHeroIdBySuiPianId: walks the whole item table and returns the first
// HeroFragments item whose value equals the hero id, or -1. The float comparison is exact for ids
// up to 16777216; above that, neighbouring ids can become equal.
int GameCore::GetSuiPianIdByHeroId(int heroId) {
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item && item->itemType == enItemType::HeroFragments && item->itemValue == static_cast<float>(heroId)) {
            return id;
        }
    }
    return -1;
}

namespace {

// The id that comes out of a draw while the guide has not reached End. GetOneRandomHero returns it
// and PoolUsable checks it, so both have to keep using the same condition and constant.
constexpr int kTutorialHeroId = 125;

// The pool entry and the item of a summon result; nullptr when the pool cannot grant it.
const CallProbData* PoolEntry(int itemId) {
    const CallProbData* entry = GameDatas::heroCallProbDatas.find(itemId);
    if (!entry || !GameDatas::FindItemData(itemId)) return nullptr;
    return entry;
}

// Whether an entry can always be granted: its item exists, and a hero has fragments for the
// case that it is owned already.
bool Grantable(int itemId) {
    const ItemData* item = GameDatas::FindItemData(itemId);
    if (!item) return false;
    // A hero's item id doubles as its hero id, so it goes straight into the fragment lookup.
    return item->itemType != enItemType::Hero || GameCore::GetSuiPianIdByHeroId(itemId) != -1;
}

// Whether a draw can be granted at all: the pool has weight and every entry can be granted.
bool PoolUsable() {
    // Until the guide ends only the fixed hero can come up, so the other entries and the weights
    // do not matter yet.
    if (PlayerDatas::currentGuide != enGuide::End) {
        return PoolEntry(kTutorialHeroId) != nullptr && Grantable(kTutorialHeroId);
    }
    double sum = 0;
    for (const auto& [itemId, entry] : GameDatas::heroCallProbDatas) {
        // One entry that cannot be granted closes the whole pool, even if its weight is 0. That
        // way a series of ten draws is refused at the start and not broken off in the middle.
        if (!Grantable(itemId)) return false;
        sum += entry.prob;
    }
    return sum > 0;
}

// Draws an id and adds that item in the amount its pool entry names. The result is nullptr when
// the id, such as the -1 of an empty pool, has no usable entry; callers run PoolUsable first to
// rule this out.
std::shared_ptr<PlayerItemData> GrantOneDraw() {
    const int id = GameCore::GetOneRandomHero();
    const CallProbData* entry = PoolEntry(id);
    if (!entry) {
        DataError("DoCallOneHero", "召唤池中没有物品: " + std::to_string(id));
        return nullptr;
    }
    return GameCore::AddPlayerItem(id, entry->count);
}

// Compares by id, so it answers whether the player has this hero at all. rules::IsOwnedHero
// instead asks whether one particular object is in the list.
bool OwnsHero(int heroId) {
    return std::any_of(PlayerDatas::playerHeroDataList.begin(), PlayerDatas::playerHeroDataList.end(),
                       [heroId](const auto& hero) { return hero && hero->itemId == heroId; });
}

// The lowest slot from 0 to count - 1 without a war-skill; -1 when all are taken.
int FreeZhanJiSlot(const PlayerHeroData& hero, int count) {
    // With slots 0 and 2 taken and a count of 3, the loop returns 1: gaps are filled before higher
    // slots.
    for (int slot = 0; slot < count; ++slot) {
        if (!hero.zhanJiList.contains(slot)) return slot;
    }
    return -1;
}

}  // namespace

// Makes a weighted pick over the summon pool, or returns the fixed hero while the guide is
// running. It returns -1 when the weights do not add up to more than 0; nothing is granted here.
int GameCore::GetOneRandomHero() {
    if (PlayerDatas::currentGuide != enGuide::End) return kTutorialHeroId;
    std::vector<double> probs;
    std::vector<int> ids;
    probs.reserve(GameDatas::heroCallProbDatas.size());
    double sum = 0;
    for (const auto& [itemId, entry] : GameDatas::heroCallProbDatas) sum += entry.prob;
    // Written as a negation so that a NaN sum is refused as well as 0, before the sum is used as a
    // divisor.
    if (!(sum > 0)) {
        DataError("GetOneRandomHero", "召唤池为空");
        return -1;
    }
    for (const auto& [itemId, entry] : GameDatas::heroCallProbDatas) {
        // Weights need not add up to 1: 1 and 3 become 0.25 and 0.75.
        probs.push_back(entry.prob / sum);
        ids.push_back(itemId);
    }
    const int index = CommonFunctions::RandomHit(std::span<const double>(probs));
    // ids and probs were filled in the same pass, so a position in one fits the other. The index
    // is used as it comes, so it has to lie inside the list.
    return ids[static_cast<std::size_t>(index)];
}

// Performs the single draw if its flag is set, then uses the flag up and records the time. Every
// refusal happens before the grant, so the flag, the time and the counter stay as they were.
std::shared_ptr<PlayerItemData> GameCore::DoCallOneHero() {
    return Guarded<std::shared_ptr<PlayerItemData>>("DoCallOneHero", nullptr, []() -> std::shared_ptr<PlayerItemData> {
        if (!PlayerDatas::playerCallHeroData || !PlayerDatas::playerStatisticsData) {
            DataError("DoCallOneHero", "玩家数据尚未读取");
            return nullptr;
        }
        PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
        // A used-up draw is a normal state, not a data error, so it is refused without a log
        // entry.
        if (!call.isCallOneEnable) return nullptr;
        if (!PoolUsable()) {
            DataError("DoCallOneHero", "召唤池数据不完整");
            return nullptr;
        }
        std::shared_ptr<PlayerItemData> result = GrantOneDraw();
        call.isCallOneEnable = false;
        call.lastEnableCallOneHeroTime = Now();
        rules::Save(&PlayerDatas::SavePlayerCallHeroData);
        // The counter has to rise before CheckTaskReach, which compares this very value with the
        // task targets.
        PlayerDatas::playerStatisticsData->cellHeroCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::CellHeroCount);
        return result;
    });
}

// Ten draws behind a flag and a time of their own, independent of the single draw. The pool is
// checked once for all ten, and the same hero may come up several times; during the guide all ten
// ask for the fixed hero.
std::vector<std::shared_ptr<PlayerItemData>> GameCore::DoCallTenHero() {
    using Results = std::vector<std::shared_ptr<PlayerItemData>>;
    return Guarded<Results>("DoCallTenHero", Results{}, []() -> Results {
        if (!PlayerDatas::playerCallHeroData || !PlayerDatas::playerStatisticsData) {
            DataError("DoCallTenHero", "玩家数据尚未读取");
            return {};
        }
        PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
        if (!call.isCallTenEnable) return {};
        if (!PoolUsable()) {
            DataError("DoCallTenHero", "召唤池数据不完整");
            return {};
        }
        Results results;
        results.reserve(10);
        // A failed draw still adds its nullptr, so the list has ten places and the reader must
        // expect null entries.
        for (int i = 0; i < 10; ++i) results.push_back(GrantOneDraw());
        call.isCallTenEnable = false;
        call.lastEnableCallTenHeroTime = Now();
        rules::Save(&PlayerDatas::SavePlayerCallHeroData);
        // Both kinds of draw share this counter: from 0, one call is enough for a task that asks
        // for 10.
        PlayerDatas::playerStatisticsData->cellHeroCountToday += 10;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::CellHeroCount);
        return results;
    });
}

// Makes the single draw available again in return for an ad. 0 means done, -1 that the draw is
// available already, -2 that no ad uses are left. The -1 test comes first so that no use is lost
// on a draw that is still open.
int GameCore::ShowAdToSetCallOneEnable() {
    return Guarded("ShowAdToSetCallOneEnable", DataErrorCode, [] {
        if (!PlayerDatas::playerCallHeroData) {
            DataError("ShowAdToSetCallOneEnable", "玩家数据尚未读取");
            return DataErrorCode;
        }
        PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
        if (call.isCallOneEnable) return -1;
        if (call.adEnableCallOneHeroCount <= 0) return -2;
        call.isCallOneEnable = true;
        // With one use left, this call brings it to 0; once that draw is spent, the next call
        // returns -2 until the count is raised again.
        call.adEnableCallOneHeroCount -= 1;
        rules::Save(&PlayerDatas::SavePlayerCallHeroData);
        DoShowAdStatistics();
        return 0;
    });
}

// Turns a hero the player already has into fragments. false means the hero is not owned and
// nothing was changed; true means it is owned, whether or not a fragment item was found.
bool GameCore::DoSameHeroCheck(int heroId) {
    return Guarded("DoSameHeroCheck", false, [heroId] {
        if (!OwnsHero(heroId)) return false;
        const int fragmentId = GetSuiPianIdByHeroId(heroId);
        if (fragmentId == -1) {
            DataError("DoSameHeroCheck", "英雄没有碎片物品: " + std::to_string(heroId));
            return true;  // owned all the same; nothing could be granted
        }
        AddPlayerItem(fragmentId, GameDatas::HeroDecomposeSuiPianCount);
        return true;
    });
}

// Spends one potion and the gold price to give a hero experience. 1 means at least one level was
// gained, 0 only experience; -1 is an empty potion stack, -2 a hero already at the commander's
// level, -3 too little gold.
int GameCore::UpgradeHeroLevel(const std::shared_ptr<PlayerHeroData>& hero,
                               const std::shared_ptr<PlayerItemData>& potion) {
    return Guarded("UpgradeHeroLevel", DataErrorCode, [&] {
        if (!rules::IsOwnedHero(hero) || !potion || !PlayerDatas::playerStatisticsData) {
            DataError("UpgradeHeroLevel", "英雄或经验药水无效");
            return DataErrorCode;
        }
        const ItemData* potionItem = rules::ItemOf(*potion);
        if (!potionItem || potionItem->itemType != enItemType::ExpPotion) {
            DataError("UpgradeHeroLevel", "不是经验药水: " + std::to_string(potion->itemId));
            return DataErrorCode;
        }
        const int commanderLevel = PlayerDatas::playerLevel();
        if (hero->heroLevel() >= commanderLevel) return -2;
        // Tested before ownership, because a stack that was just used up may have left the
        // inventory; it should count as empty and not as a data error.
        if (potion->itemCount() <= 0) return -1;
        const std::optional<int> price = rules::GoldPrice(enGoldConsumeType::HeroUpgrade);
        if (!price) {
            DataError("UpgradeHeroLevel", "缺少金币价格");
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -3;
        if (!rules::IsOwnedStackOfType(potion, enItemType::ExpPotion)) {
            DataError("UpgradeHeroLevel", "经验药水不属于玩家");
            return DataErrorCode;
        }

        // The fraction is dropped: an itemValue of 50.9 gives 50 experience.
        const int gained = static_cast<int>(potionItem->itemValue);
        ConsumePlayerItem(potion, 1);
        ConsumePlayerGold(*price);
        hero->set_currentExp(hero->currentExp() + gained);
        // Levels stop at the commander level, and never go past the top hero level.
        const int top = std::min(commanderLevel, GameDatas::MaxHeroLevel);
        int level = hero->heroLevel();
        int exp = hero->currentExp();
        int need = hero->GetUpgradeNeedExp();
        bool levelled = false;
        // One potion can give several levels. With 250 experience and needs of 100 and then 120,
        // two levels are gained and 30 is left over.
        while (level < top && exp >= need) {
            level += 1;
            exp -= need;
            levelled = true;
            hero->set_heroLevel(level);
            // The need belongs to the hero's present level, so it must be asked for again after
            // set_heroLevel and not before.
            need = hero->GetUpgradeNeedExp();
        }
        // Stores what the levels did not use up. If the top level ended the loop, the surplus is
        // kept too.
        hero->set_currentExp(exp);
        rules::Save(&PlayerDatas::SavePlayerHeroDatas);
        // Checking BattleValue also uploads the player summary, so it waits until level and
        // experience are final.
        CheckTaskReach(enTaskConditionType::BattleValue);
        PlayerDatas::playerStatisticsData->upgradeHeroLevelCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::UpgradeHeroLevelCount);
        return levelled ? 1 : 0;
    });
}

// Raises a hero by one star for materials and gold. 0 means done, -1 too few materials, -2 already
// at the top star, -3 the wrong kind of item, -4 fragments of another hero, -5 too little gold.
// Both payments follow the last check, so a refusal costs nothing.
int GameCore::UpgradeHeroStart(const std::shared_ptr<PlayerHeroData>& hero,
                               const std::shared_ptr<PlayerItemData>& stack) {
    return Guarded("UpgradeHeroStart", DataErrorCode, [&] {
        if (!rules::IsOwnedHero(hero) || !stack || !PlayerDatas::playerStatisticsData) {
            DataError("UpgradeHeroStart", "英雄或材料无效");
            return DataErrorCode;
        }
        const int star = hero->heroStar();
        if (star >= GameDatas::MaxHeroStar) return -2;
        const std::optional<int> price = rules::GoldPrice(enGoldConsumeType::HeroStar);
        if (!price) {
            DataError("UpgradeHeroStart", "缺少金币价格");
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -5;
        const ItemData* item = rules::ItemOf(*stack);
        if (!item || (item->itemType != enItemType::UpgradeHeroStar && item->itemType != enItemType::HeroFragments)) {
            return -3;
        }
        // Only fragments are tied to a hero; an UpgradeHeroStar item is accepted for any of them.
        if (item->itemType == enItemType::HeroFragments && GetHeroIdBySuiPianId(stack->itemId) != hero->itemId) {
            return -4;
        }
        // The same amount is asked for whichever of the two materials is used.
        const int need = hero->GetUpgradeHeroStartNeedCount();
        if (stack->itemCount() < need) return -1;
        if (!rules::IsOwned(stack)) {
            DataError("UpgradeHeroStart", "材料不属于玩家");
            return DataErrorCode;
        }
        ConsumePlayerItem(stack, need);
        ConsumePlayerGold(*price);
        hero->set_heroStar(star + 1);
        rules::Save(&PlayerDatas::SavePlayerHeroDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
        PlayerDatas::playerStatisticsData->upgradeHeroStarCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::UpgradeHeroStarCount);
        return 0;
    });
}

// Spends one stone, and no gold, on a random war-skill in the lowest free slot. 0 means done, -1
// no stone left, -2 that all slots are in use.
int GameCore::AddNewHeroZhanJi(const std::shared_ptr<PlayerHeroData>& hero,
                               const std::shared_ptr<PlayerItemData>& stone) {
    return Guarded("AddNewHeroZhanJi", DataErrorCode, [&] {
        if (!rules::IsOwnedHero(hero) || !stone) {
            DataError("AddNewHeroZhanJi", "英雄或战技石无效");
            return DataErrorCode;
        }
        const int slots = hero->GetMaxZhanJiCount();
        if (static_cast<int>(hero->zhanJiList.size()) >= slots) return -2;
        if (stone->itemCount() <= 0) return -1;
        if (!rules::IsOwnedStackOfType(stone, enItemType::HeroGainSkills)) {
            DataError("AddNewHeroZhanJi", "不是玩家的战技石");
            return DataErrorCode;
        }
        // With fewer skills than slots, at least one number from 0 to slots - 1 must be free, so
        // the -1 branch below is only a backstop.
        const int slot = FreeZhanJiSlot(*hero, slots);
        if (slot == -1) {
            DataError("AddNewHeroZhanJi", "战技位置数据错误");
            return DataErrorCode;
        }
        // Asked before the stone is spent: the quality is random, so each one that can come up
        // must have a skill to give.
        if (!rules::WarSkillDrawPossible()) {
            DataError("AddNewHeroZhanJi", "有品质没有战技");
            return DataErrorCode;
        }
        ConsumePlayerItem(stone, 1);
        if (!hero->RandomNewZhanJi(slot)) {
            // Ruled out by the check above; a failure here still changes nothing on disk.
            throw std::runtime_error("抽到的品质没有战技");
        }
        CheckTaskReach(enTaskConditionType::BattleValue);
        return 0;
    });
}

// Tries to replace the war-skill in one occupied slot, for a stone and gold. 0 means a new skill
// was drawn, 1 that the chance missed, -1 no stone left, -2 too little gold.
int GameCore::ResetHeroZhanJi(const std::shared_ptr<PlayerHeroData>& hero,
                              const std::shared_ptr<PlayerItemData>& stone, int slot) {
    return Guarded("ResetHeroZhanJi", DataErrorCode, [&] {
        if (!rules::IsOwnedHero(hero) || !stone) {
            DataError("ResetHeroZhanJi", "英雄或洗练石无效");
            return DataErrorCode;
        }
        if (!hero->zhanJiList.contains(slot)) {
            DataError("ResetHeroZhanJi", "该位置没有战技: " + std::to_string(slot));
            return DataErrorCode;
        }
        if (stone->itemCount() <= 0) return -1;
        const std::optional<int> price = rules::GoldPrice(enGoldConsumeType::HeroResetZhanJi);
        if (!price) {
            DataError("ResetHeroZhanJi", "缺少金币价格");
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -2;
        if (!rules::IsOwnedStackOfType(stone, enItemType::WashingSkill)) {
            DataError("ResetHeroZhanJi", "不是玩家的洗练石");
            return DataErrorCode;
        }
        if (!rules::WarSkillDrawPossible()) {
            DataError("ResetHeroZhanJi", "有品质没有战技");
            return DataErrorCode;
        }
        // ItemOf cannot give null here, since IsOwnedStackOfType has already found the item. The
        // chance is read while the stack is still untouched.
        const float chance = rules::ItemOf(*stone)->itemValue;
        ConsumePlayerItem(stone, 1);
        ConsumePlayerGold(*price);
        // The roll comes after both payments, so a miss returns 1 with stone and gold spent and
        // the old skill still in place.
        if (!CommonFunctions::RandomHit(static_cast<double>(chance))) return 1;
        if (!hero->RandomNewZhanJi(slot)) throw std::runtime_error("抽到的品质没有战技");
        CheckTaskReach(enTaskConditionType::BattleValue);
        return 0;
    });
}

namespace {

// The checks of composing a hero: 0 when it can be done, else the refusal code.
int ComposeCheck(const std::shared_ptr<PlayerItemData>& fragments, int* heroIdOut, int* needOut) {
    const ItemData* item = fragments ? rules::ItemOf(*fragments) : nullptr;
    if (!item || item->itemType != enItemType::HeroFragments) return GameCore::DataErrorCode;
    // The number of fragments depends on the quality of the fragment item, not on the single hero.
    const int* need = GameDatas::heroComposeDatas.find(item->itemQuality);
    const int heroId = GameCore::GetHeroIdBySuiPianId(fragments->itemId);
    if (!need || !GameDatas::FindHeroData(heroId)) return GameCore::DataErrorCode;
    // A stack used up a moment ago has left the inventory: it is simply too few.
    if (fragments->itemCount() < *need) return -2;
    // Comes after the count, so a player who owns the hero and also has too few fragments gets -2,
    // not -1.
    if (OwnsHero(heroId)) return -1;
    if (!rules::IsOwned(fragments)) return GameCore::DataErrorCode;
    // The outputs are written only on success and may be null when the caller just wants the
    // verdict.
    if (heroIdOut) *heroIdOut = heroId;
    if (needOut) *needOut = *need;
    return 0;
}

}  // namespace

// Composes a hero from fragments and passes on the codes of ComposeCheck: -2 for too few, -1 for a
// hero already owned. Only bad data is logged, and it is logged here because ComposeCheck itself
// stays silent.
int GameCore::DoComposeHero(const std::shared_ptr<PlayerItemData>& fragments) {
    return Guarded("DoComposeHero", DataErrorCode, [&] {
        int heroId = 0;
        int need = 0;
        const int check = ComposeCheck(fragments, &heroId, &need);
        if (check == DataErrorCode) DataError("DoComposeHero", "碎片或英雄数据无效");
        if (check != 0) return check;
        // The parameter is a reference and may be the inventory's own pointer. This copy keeps the
        // stack alive while the two calls below change the player's items.
        const std::shared_ptr<PlayerItemData> keep = fragments;
        AddPlayerItem(heroId, 1);
        if (need > 0) ConsumePlayerItem(keep, need);
        return 0;
    });
}

// Runs the same checks as DoComposeHero, so the answer cannot drift from the real rule. It changes
// and logs nothing, which lets IsShowStoreRoomPrompt call it for stack after stack.
bool GameCore::IsCanHeroCompose(const std::shared_ptr<PlayerItemData>& fragments) {
    return ComposeCheck(fragments, nullptr, nullptr) == 0;
}
