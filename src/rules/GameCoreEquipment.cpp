// GameCore: wearing, level, star and quality steps, entry positions, washing, the entry draw and
// dismantling.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "rules/RuleSupport.h"

using rules::DataError;
using rules::Guarded;
using rules::GuardedVoid;

namespace {

// Only picks which random helper rolls the value in RandomOneEntry; it does not limit which
// entries can be drawn.
constexpr int kTopEntryQuality = 7;

// The result can be null, so each use in the functions below either tests it or comes after a test
// on the same piece.
const EquipmentData* EquipmentOf(const PlayerEquipmentData& piece) {
    return GameDatas::FindEquipmentData(piece.itemId);
}

}  // namespace

// Puts the piece on the hero and clears whatever that hero wore in the same position. A piece worn
// by another hero moves over directly, because playerHeroBagPosnr holds one wearer and is simply
// overwritten.
void GameCore::EquipEquipment(const std::shared_ptr<PlayerEquipmentData>& piece,
                              const std::shared_ptr<PlayerHeroData>& hero) {
    GuardedVoid("EquipEquipment", [&] {
        if (!rules::IsOwnedPiece(piece) || !rules::IsOwnedHero(hero) || !EquipmentOf(*piece)) {
            DataError("EquipEquipment", "装备或英雄无效");
            return;
        }
        const enEquipmentPosition slot = EquipmentOf(*piece)->position;
        for (const auto& other : PlayerDatas::playerEquipmentDataList) {
            // The piece itself is skipped, so equipping it again on the same hero changes nothing.
            // The loop runs to the end, so if several pieces share the slot on this hero, all of
            // them come off.
            if (!other || other == piece || other->playerHeroBagPosnr != hero->bagPosnr) continue;
            const EquipmentData* data = EquipmentOf(*other);
            if (data && data->position == slot) other->playerHeroBagPosnr = -1;
        }
        piece->playerHeroBagPosnr = hero->bagPosnr;
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
    });
}

// -1 means worn by nobody. The equipment table is not consulted here, so a piece whose itemId has
// no table row can still be taken off.
void GameCore::TakeOffEquipment(const std::shared_ptr<PlayerEquipmentData>& piece) {
    GuardedVoid("TakeOffEquipment", [&] {
        if (!rules::IsOwnedPiece(piece)) {
            DataError("TakeOffEquipment", "装备无效");
            return;
        }
        piece->playerHeroBagPosnr = -1;
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
    });
}

// Returns 0 when the level rose, 1 when the roll missed, -1 for an empty stone stack, -2 for too
// little gold, -3 at the level cap and DataErrorCode for bad data. Negative codes come before
// anything is spent, while a miss costs both the stone and the gold.
int GameCore::UpgradeEquipmentLevel(const std::shared_ptr<PlayerEquipmentData>& piece,
                                    const std::shared_ptr<PlayerItemData>& stone) {
    return Guarded("UpgradeEquipmentLevel", DataErrorCode, [&] {
        if (!rules::IsOwnedPiece(piece) || !stone || !EquipmentOf(*piece) || !PlayerDatas::playerStatisticsData) {
            DataError("UpgradeEquipmentLevel", "装备或强化石无效");
            return DataErrorCode;
        }
        if (stone->itemCount() <= 0) return -1;
        const std::optional<int> price = rules::GoldPrice(enGoldConsumeType::EquipmentUpgrade);
        if (!price) {
            DataError("UpgradeEquipmentLevel", "缺少金币价格");
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -2;
        if (piece->equipmentLevel() >= GameDatas::MaxEquipmentLevel) return -3;
        if (!rules::IsOwnedStackOfType(stone, enItemType::UpgradeEquipmentLevel)) {
            DataError("UpgradeEquipmentLevel", "不是玩家的强化石");
            return DataErrorCode;
        }
        // Read before the stone is consumed, so the roll does not depend on what is left of the
        // stack afterwards.
        const float chance = rules::ItemOf(*stone)->itemValue;
        ConsumePlayerItem(stone, 1);
        ConsumePlayerGold(*price);
        if (!CommonFunctions::RandomHit(static_cast<double>(chance))) return 1;
        piece->set_equipmentLevel(piece->equipmentLevel() + 1);
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
        // Reached only after a successful roll, so misses do not count towards the daily figure.
        // The count is raised and saved before the task check that follows it.
        PlayerDatas::playerStatisticsData->upgradeEquipmentLevelCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::UpgradeEquipmentLevelCount);
        return 0;
    });
}

// There is no success roll here: once all checks pass, the star rises. Returns 0 on success, -1
// for too few stones, -2 for a stone of the wrong quality, -3 at the star cap, -4 for too little
// gold, -5 for too little essence and DataErrorCode for bad data.
int GameCore::UpgradeEquipmentStar(const std::shared_ptr<PlayerEquipmentData>& piece,
                                   const std::shared_ptr<PlayerItemData>& stone) {
    return Guarded("UpgradeEquipmentStar", DataErrorCode, [&] {
        if (!rules::IsOwnedPiece(piece) || !stone || !EquipmentOf(*piece) || !PlayerDatas::playerStatisticsData) {
            DataError("UpgradeEquipmentStar", "装备或升星石无效");
            return DataErrorCode;
        }
        const int q = piece->Quality();
        const int s = piece->equipmentStar();
        if (s >= GameDatas::MaxEquipmentStar) return -3;
        // Chooses the price row and whether essence is needed, while stepsUp further down decides
        // whether the item itself is swapped. If the star count per quality is 10, stars 9 and 19
        // take the dearer path and star 14 does not.
        const bool qualityStep = s % GameDatas::UpgradeEquipmentQualityStarCount == 9;
        const std::optional<int> price = rules::GoldPrice(qualityStep ? enGoldConsumeType::EquipmentQuliaty
                                                                      : enGoldConsumeType::EquipmentStar);
        if (!price) {
            DataError("UpgradeEquipmentStar", "缺少金币价格");
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -4;
        const ItemData* stoneItem = rules::ItemOf(*stone);
        if (!stoneItem || stoneItem->itemType != enItemType::UpgradeEquipmentStar) {
            DataError("UpgradeEquipmentStar", "不是升星石: " + std::to_string(stone->itemId));
            return DataErrorCode;
        }
        // The stone must match the quality the piece has now, not the one it is about to reach.
        if (static_cast<int>(stoneItem->itemQuality) != q) return -2;
        const int stonesNeeded = piece->GetConsumeUpgradeStarItemCount();
        if (stone->itemCount() < stonesNeeded) return -1;
        int essenceNeeded = 0;
        if (qualityStep) {
            const int* essence = GameDatas::consumeEquipmentEssenceDatas.find(EquipmentOf(*piece)->itemQuality);
            if (!essence) {
                DataError("UpgradeEquipmentStar", "缺少装备精华消耗数据");
                return DataErrorCode;
            }
            essenceNeeded = *essence;
        }
        if (essenceNeeded > 0 && rules::StackCount(GameDatas::equipmentEssenceId) < essenceNeeded) return -5;

        // The step into the next quality needs the next item of the slot and entries to draw.
        const int nextStar = s + 1;
        // Dividing the star by the stars per quality gives the quality that star belongs to. With
        // 10 stars per quality, a piece of quality 0 going from star 9 to 10 gives 10 / 10 = 1,
        // which differs from 0, so it steps up; going from 4 to 5 gives 0 and only the star
        // changes.
        const bool stepsUp = q != nextStar / GameDatas::UpgradeEquipmentQualityStarCount;
        const EquipmentData* next = nullptr;
        if (stepsUp) {
            next = GameDatas::FindEquipmentData(piece->GetNextQualityItemId());
            if (!next || (next->defaultTermNum > 0 && !rules::HasEntryCandidates(*next))) {
                DataError("UpgradeEquipmentStar", "没有下一品质的装备: " + std::to_string(piece->itemId));
                return DataErrorCode;
            }
        }
        // Last gate before payment. A stone count of zero or less is treated as bad data, not as a
        // free upgrade.
        if (!rules::IsOwned(stone) || stonesNeeded <= 0) {
            DataError("UpgradeEquipmentStar", "升星石数据无效");
            return DataErrorCode;
        }

        ConsumePlayerItem(stone, stonesNeeded);
        ConsumePlayerGold(*price);
        if (essenceNeeded > 0) {
            // The dereference relies on the StackCount check above having found enough essence.
            const std::shared_ptr<PlayerItemData> essence = *PlayerDatas::playerOrdinaryItemDatas.find(GameDatas::equipmentEssenceId);
            ConsumePlayerItem(essence, essenceNeeded);
        }
        piece->set_equipmentStar(nextStar);
        if (stepsUp) {
            // The itemId has to change before any entry is drawn, because RandomOneEntry looks up
            // the allowed entry qualities through it.
            piece->itemId = next->itemId;
            piece->entryDatas.clear();
            // Starting from zero makes DoUnlockEquipmentEntry fill positions 0, 1 and so on up to
            // the new item's default. Old entries and extra opened positions are not carried over:
            // a piece with 4 open positions whose next item has a default of 2 ends with 2 new
            // entries.
            piece->unlockEntryPositionCount = 0;
            while (piece->unlockEntryPositionCount < next->defaultTermNum) DoUnlockEquipmentEntry(piece);
        }
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
        PlayerDatas::playerStatisticsData->upgradeEquipmentStarCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::UpgradeEquipmentStarCount);
        return 0;
    });
}

// Returns 0 when a position opened, 1 when the roll missed and the stone is gone, -1 for an empty
// stack, -2 when the item's maxTermNum is already reached and DataErrorCode for bad data. No gold
// is charged.
int GameCore::UnlockEquipmentEntryPosition(const std::shared_ptr<PlayerEquipmentData>& piece,
                                           const std::shared_ptr<PlayerItemData>& stone) {
    return Guarded("UnlockEquipmentEntryPosition", DataErrorCode, [&] {
        if (!rules::IsOwnedPiece(piece) || !stone || !EquipmentOf(*piece)) {
            DataError("UnlockEquipmentEntryPosition", "装备或打孔石无效");
            return DataErrorCode;
        }
        const EquipmentData& data = *EquipmentOf(*piece);
        if (piece->unlockEntryPositionCount >= data.maxTermNum) return -2;
        if (stone->itemCount() <= 0) return -1;
        // Candidates are checked before the stone is consumed, so a piece with nothing to draw is
        // refused at no cost.
        if (!rules::IsOwnedStackOfType(stone, enItemType::NewEquipmentEntryPosition) ||
            !rules::HasEntryCandidates(data)) {
            DataError("UnlockEquipmentEntryPosition", "打孔石或词条数据无效");
            return DataErrorCode;
        }
        const float chance = rules::ItemOf(*stone)->itemValue;
        ConsumePlayerItem(stone, 1);
        if (!CommonFunctions::RandomHit(static_cast<double>(chance))) return 1;
        // This call draws the entry, saves the equipment and runs the battle value check itself,
        // so nothing more is needed here.
        DoUnlockEquipmentEntry(piece);
        return 0;
    });
}

// Redraws each open position that is not locked. Returns 0 on success, -1 for no washing stone, -2
// for a washing stone of the wrong quality, -3 for too little gold, -4 for a missing or unsuitable
// lock stone, -5 when the lock stone covers too few positions and DataErrorCode for bad data.
int GameCore::ResetEquipmentEntry(const std::shared_ptr<PlayerEquipmentData>& piece,
                                  const std::shared_ptr<PlayerItemData>& washingStone,
                                  const std::vector<int>& lockedPositions,
                                  const std::shared_ptr<PlayerItemData>& lockStone) {
    return Guarded("ResetEquipmentEntry", DataErrorCode, [&] {
        if (!rules::IsOwnedPiece(piece) || !washingStone || !EquipmentOf(*piece)) {
            DataError("ResetEquipmentEntry", "装备或洗练石无效");
            return DataErrorCode;
        }
        // A position locked twice counts once.
        const std::set<int> locked(lockedPositions.begin(), lockedPositions.end());
        const int lockCount = static_cast<int>(locked.size());
        // With no locked positions the lock stone is neither checked nor consumed, even if one was
        // passed in.
        const ItemData* lockItem = lockStone ? rules::ItemOf(*lockStone) : nullptr;
        if (lockCount > 0) {
            // Locking needs a lock stone the player really has.
            if (!lockItem || lockStone->itemCount() <= 0 ||
                !rules::IsOwnedStackOfType(lockStone, enItemType::LockEquipmentEntry)) {
                return -4;
            }
            // The stone's itemValue is the number of positions it can hold: a value of 2 with 3
            // distinct locked positions returns -5.
            if (static_cast<int>(lockItem->itemValue) < lockCount) return -5;
        }
        if (washingStone->itemCount() <= 0) return -1;
        const ItemData* washItem = rules::ItemOf(*washingStone);
        if (!washItem || !rules::IsOwnedStackOfType(washingStone, enItemType::EquipmentWashing)) {
            DataError("ResetEquipmentEntry", "不是玩家的洗练石");
            return DataErrorCode;
        }
        if (static_cast<int>(washItem->itemQuality) != piece->Quality()) return -2;
        // The price row is found by offset, so the enum values from EquipmentResetEntryLock0 to
        // EquipmentResetEntryLock7 must stay consecutive and in order. Three locks read the row
        // three after Lock0; eight go past Lock7 and end as a data error.
        const int priceRow = static_cast<int>(enGoldConsumeType::EquipmentResetEntryLock0) + lockCount;
        const std::optional<int> price =
            priceRow <= static_cast<int>(enGoldConsumeType::EquipmentResetEntryLock7)
                ? rules::GoldPrice(static_cast<enGoldConsumeType>(priceRow))
                : std::nullopt;
        if (!price) {
            DataError("ResetEquipmentEntry", "锁定数量没有对应的金币价格: " + std::to_string(lockCount));
            return DataErrorCode;
        }
        if (GetPlayerGold() < *price) return -3;
        // When every open position is locked nothing will be drawn, so a lack of candidates does
        // not block the call.
        bool redraws = false;
        for (int position = 0; position < piece->unlockEntryPositionCount; ++position) {
            if (!locked.contains(position)) redraws = true;
        }
        if (redraws && !rules::HasEntryCandidates(*EquipmentOf(*piece))) {
            DataError("ResetEquipmentEntry", "没有可抽取的词条");
            return DataErrorCode;
        }

        // One lock stone is used per wash, however many positions it holds.
        if (lockCount > 0) ConsumePlayerItem(lockStone, 1);
        ConsumePlayerItem(washingStone, 1);
        ConsumePlayerGold(*price);
        for (int position = 0; position < piece->unlockEntryPositionCount; ++position) {
            if (locked.contains(position)) continue;
            // Each draw ignores the entries already on the piece, so the same kind can turn up in
            // several positions.
            std::optional<PlayerEquipmentEntryData> entry = RandomOneEntry(*piece);
            if (!entry) throw std::runtime_error("没有可抽取的词条");
            piece->entryDatas.insert_or_assign(position, *entry);
        }
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
        return 0;
    });
}

// Opens the next position with no cost, roll or maxTermNum check; those belong to the callers.
// UpgradeEquipmentStar uses it for the default positions and UnlockEquipmentEntryPosition for a
// bought one.
void GameCore::DoUnlockEquipmentEntry(const std::shared_ptr<PlayerEquipmentData>& piece) {
    GuardedVoid("DoUnlockEquipmentEntry", [&] {
        if (!piece || !EquipmentOf(*piece)) {
            DataError("DoUnlockEquipmentEntry", "装备无效");
            return;
        }
        // Drawn before the count is raised, so a failed draw leaves the piece unchanged.
        std::optional<PlayerEquipmentEntryData> entry = RandomOneEntry(*piece);
        if (!entry) {
            // Opening a position without an entry would leave it empty for good.
            throw std::runtime_error("没有可抽取的词条: " + std::to_string(piece->itemId));
        }
        // Positions count from zero, so the old count is the index of the new one: with positions
        // 0 and 1 open, the entry goes to 2 and the count becomes 3.
        const int position = piece->unlockEntryPositionCount;
        piece->unlockEntryPositionCount += 1;
        piece->entryDatas.insert_or_assign(position, *entry);
        rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
        CheckTaskReach(enTaskConditionType::BattleValue);
    });
}

// Picks a kind by weight among the table entries within the item's quality range, then rolls its
// value. Returns nullopt when the item is unknown or nothing can be drawn, and leaves storing and
// saving the entry to the caller.
std::optional<PlayerEquipmentEntryData> GameCore::RandomOneEntry(const PlayerEquipmentData& piece) {
    const EquipmentData* equipment = EquipmentOf(piece);
    if (!equipment) return std::nullopt;
    std::vector<const EquipmentEntryData*> candidates;
    float sum = 0;
    for (const auto& [id, entry] : GameDatas::equipmentEntryDatas) {
        // Both ends of the quality range are included.
        if (entry.quality >= equipment->minTermQuality && entry.quality <= equipment->maxTermQuality) {
            candidates.push_back(&entry);
            sum += entry.randomProb;
        }
    }
    // The sum test also protects the division below: candidates whose weights add up to zero count
    // as nothing to draw.
    if (candidates.empty() || !(sum > 0)) return std::nullopt;
    // One weight per table row: the candidates first, then zeros (which never win a draw).
    std::vector<double> weights(GameDatas::equipmentEntryDatas.size(), 0.0);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Turns raw weights into shares of the total: weights 30 and 10 become 0.75 and 0.25.
        const float share = candidates[i]->randomProb / sum;
        weights[i] = static_cast<double>(share);
    }
    std::size_t index = static_cast<std::size_t>(CommonFunctions::RandomHit(std::span<const double>(weights)));
    // Covers a result outside the candidates by falling back to the first one. A negative result
    // is caught too, since the cast to size_t makes it very large.
    if (index >= candidates.size()) index = 0;
    const EquipmentEntryData& kind = *candidates[index];
    // The roll is done in whole ten-thousandths, so values keep at most four decimals: a range of
    // 0.25 to 0.5 becomes 2500 to 5000, and a roll of 3125 gives 0.3125. Equal bounds skip the
    // roll and use that value.
    const int lo = static_cast<int>(kind.minValue * 10000.0f);
    const int hi = static_cast<int>(kind.maxValue * 10000.0f);
    int c = lo;
    if (lo != hi) {
        c = kind.quality == kTopEntryQuality ? CommonFunctions::RandomInt(lo, hi) : CommonFunctions::RandomRange(lo, hi);
    }
    float value = static_cast<float>(c) / 10000.0f;
    // Keeps a rolled value from being zero: a roll of 0 is stored as 0.0001.
    if (std::fabs(value) < 0.0001f) value = 0.0001f;
    return PlayerEquipmentEntryData(kind.entryId, value);
}

// Pays out essence by the quality of the piece and then removes it. Missing table data stops the
// call before anything changes; an essence amount of zero still removes the piece, just without a
// payout.
void GameCore::DoDismantleEquipment(const std::shared_ptr<PlayerEquipmentData>& piece) {
    GuardedVoid("DoDismantleEquipment", [&] {
        if (!rules::IsOwnedPiece(piece) || !EquipmentOf(*piece)) {
            DataError("DoDismantleEquipment", "装备无效");
            return;
        }
        const int* essence = GameDatas::dismantleEquipmentDatas.find(EquipmentOf(*piece)->itemQuality);
        if (!essence || !GameDatas::FindItemData(GameDatas::equipmentEssenceId)) {
            DataError("DoDismantleEquipment", "缺少装备分解数据");
            return;
        }
        // Noted before the piece is removed, so the check at the end does not depend on its state
        // afterwards.
        const bool worn = piece->playerHeroBagPosnr != -1;
        if (*essence > 0) AddPlayerItem(GameDatas::equipmentEssenceId, *essence);
        // The parameter is a reference and may refer to the very pointer held in the player's
        // list. This copy keeps the piece alive while it is being removed from there.
        const std::shared_ptr<PlayerEquipmentData> keep = piece;
        ConsumePlayerItem(keep, 1);
        // Its wearer lost the piece's bonuses.
        if (worn) CheckTaskReach(enTaskConditionType::BattleValue);
    });
}
