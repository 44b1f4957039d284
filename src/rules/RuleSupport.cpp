/*
 * Answers what the rules ask before they spend or grant: whether an object belongs to the player,
 * how many of an item there are, and whether a random draw can succeed. Ownership goes by shared
 * pointer and not by id, so a copy, or a stack that has left the inventory, fails. Nothing here
 * changes player data or tables.
 */
#include "rules/RuleSupport.h"

#include <algorithm>
#include <vector>

namespace rules {

bool IsOwnedHero(const std::shared_ptr<PlayerHeroData>& hero) {
    if (!hero) return false;
    const auto& list = PlayerDatas::playerHeroDataList;
    return std::find(list.begin(), list.end(), hero) != list.end();
}

bool IsOwnedPiece(const std::shared_ptr<PlayerEquipmentData>& piece) {
    if (!piece) return false;
    const auto& list = PlayerDatas::playerEquipmentDataList;
    return std::find(list.begin(), list.end(), piece) != list.end();
}

bool IsOwned(const std::shared_ptr<PlayerItemData>& stack) {
    if (!stack) return false;
    // Equipment and heroes are kept in lists of their own, so their real type must be settled
    // before the lookup among ordinary items.
    if (auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(stack)) return IsOwnedPiece(piece);
    if (auto hero = std::dynamic_pointer_cast<PlayerHeroData>(stack)) return IsOwnedHero(hero);
    const auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(stack->itemId);
    return slot && *slot == stack;
}

bool IsOwnedStackOfType(const std::shared_ptr<PlayerItemData>& stack, enItemType type) {
    if (!IsOwned(stack)) return false;
    const ItemData* item = ItemOf(*stack);
    return item && item->itemType == type;
}

int StackCount(int itemId) {
    const auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    if (!slot || !*slot) return 0;
    return (*slot)->itemCount();
}

bool WarSkillDrawPossible() {
    // Replays the weighted pick's bounds: a quality can come up when its bound grows, and the
    // first quality also when the bounds end below the top of the draw.
    std::vector<int> drawable;
    std::int64_t bound = 0;
    double last = 0;
    int index = 0;
    for (const auto& [quality, rate] : GameDatas::zhanJiRates) {
        // Rates of 0.25 and 0.75 give the bounds 250000 and 1000000, so both qualities are
        // drawable. With 0.25 and 0.5 the bounds end at 750000 and index 0 is added again, which
        // only repeats its check.
        const double x = rate * 1000000.0 + static_cast<double>(bound);
        if (x > static_cast<double>(bound) && bound < 1000000) drawable.push_back(index);
        bound = static_cast<std::int64_t>(x);
        last = x;
        ++index;
    }
    if (last < 1000000.0) drawable.push_back(0);
    for (int q : drawable) {
        const bool any = std::any_of(GameDatas::skillDatas.begin(), GameDatas::skillDatas.end(), [q](const auto& e) {
            return e.second.skillType == enSkillType::ZhanJi && static_cast<int>(e.second.skillQuality) == q;
        });
        if (!any) return false;
    }
    return true;
}

bool HasEntryCandidates(const EquipmentData& equipment) {
    float sum = 0;
    for (const auto& [id, entry] : GameDatas::equipmentEntryDatas) {
        // Both ends of the quality range count, and candidates without any weight are not enough.
        if (entry.quality >= equipment.minTermQuality && entry.quality <= equipment.maxTermQuality) {
            sum += entry.randomProb;
        }
    }
    return sum > 0;
}

}  // namespace rules
