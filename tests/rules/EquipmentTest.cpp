// Wearing, level, star and quality steps, entry positions, washing, the entry draw, dismantling.
#include <gtest/gtest.h>

#include <vector>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Exercises the equipment rules on pieces, stones and gold handed out by the fixture, and compares
// return codes, stack counts, gold and daily counters with the expected cost. Code 0 is success, 1
// is an attempt that was paid for but missed, and negative codes are refusals that take nothing.
// Stacks returned by Give stay live, so later grants and costs show through the same pointer.
// Several tests end with ReloadFromDisk, after which the player's lists must be read again because
// the old pointers no longer stand for the loaded state.
class EquipmentTest : public RulesTest {
protected:
    // The entries of a piece as (position, entry id, value text) for comparing.
    static std::vector<std::tuple<int, int, std::string>> Entries(const PlayerEquipmentData& piece) {
        // Compares the value as its text, so two entries are equal just when position, id and
        // written value all match, with no float tolerance involved.
        std::vector<std::tuple<int, int, std::string>> out;
        for (const auto& [position, entry] : piece.entryDatas) out.emplace_back(position, entry.entryId, entry.entryValue_.text());
        return out;
    }
};

// The two weapons compete for one slot while the helmet has its own. Putting on the second weapon
// pushes the first back to -1, the mark for a piece nobody wears, and leaves the helmet in place.
TEST_F(EquipmentTest, ASlotHoldsOnePiece) {
    auto hero = GiveHero(kTutorialHero);
    auto other = GiveHero(kLongHero);
    auto first = GivePiece(kWeaponN);
    auto second = GivePiece(kWeaponR);
    auto helmet = GivePiece(kHelmetN);
    GameCore::EquipEquipment(first, hero);
    GameCore::EquipEquipment(helmet, hero);
    GameCore::EquipEquipment(second, hero);
    EXPECT_EQ(first->playerHeroBagPosnr, -1);
    EXPECT_EQ(second->playerHeroBagPosnr, hero->bagPosnr);
    EXPECT_EQ(helmet->playerHeroBagPosnr, hero->bagPosnr);
    EXPECT_EQ(hero->GetPlayerEquipmentDataList().size(), 2u);
    GameCore::EquipEquipment(second, other);  // moves over
    EXPECT_EQ(second->playerHeroBagPosnr, other->bagPosnr);
    EXPECT_EQ(hero->GetPlayerEquipmentDataList().size(), 1u);
    GameCore::TakeOffEquipment(helmet);
    EXPECT_FALSE(helmet->IsEquip());
    ReloadFromDisk();
    // Of the three pieces the first weapon was pushed out and the helmet taken off, which leaves
    // the second weapon on the other hero as the one worn piece in the save.
    int worn = 0;
    for (const auto& piece : PlayerDatas::playerEquipmentDataList) worn += piece->IsEquip() ? 1 : 0;
    EXPECT_EQ(worn, 1);
}

// An attempt costs one stone and 100 gold whether it hits or misses, but the daily counter moves
// on a hit alone. The 300 gold thus goes to 200 after the miss, to 100 after the hit, and stays at
// 100 when the top level is refused.
TEST_F(EquipmentTest, LevelAttempts) {
    auto piece = GivePiece(kWeaponN);
    auto sure = Give(kLevelStoneSure, 5);
    auto never = Give(kLevelStoneNever, 1);
    // There is no gold yet either, so getting -1 here and not -2 shows that the empty stone stack
    // is noticed before the gold.
    EXPECT_EQ(GameCore::UpgradeEquipmentLevel(piece, std::make_shared<PlayerItemData>(kLevelStoneSure, 0)), -1);
    EXPECT_EQ(GameCore::UpgradeEquipmentLevel(piece, sure), -2);
    Give(kGold, 300);
    EXPECT_EQ(GameCore::UpgradeEquipmentLevel(piece, never), 1);  // paid, missed
    EXPECT_EQ(piece->equipmentLevel(), 1);
    EXPECT_EQ(Count(kLevelStoneNever), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 200);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeEquipmentLevelCountToday, 0);
    EXPECT_EQ(GameCore::UpgradeEquipmentLevel(piece, sure), 0);
    EXPECT_EQ(piece->equipmentLevel(), 2);
    EXPECT_EQ(Count(kLevelStoneSure), 4);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeEquipmentLevelCountToday, 1);
    piece->set_equipmentLevel(GameDatas::MaxEquipmentLevel);
    EXPECT_EQ(GameCore::UpgradeEquipmentLevel(piece, sure), -3);
    EXPECT_EQ(Count(kLevelStoneSure), 4);
    ReloadFromDisk();
    EXPECT_EQ(GameCore::GetPlayerGold(), 100);
}

// Rows that break more than one condition fix the order of the checks: star 50 with no gold gives
// -3, and 99 gold with 17 stones, one short of the 18 needed, gives -4. Changing the order in the
// rule changes these codes.
TEST_F(EquipmentTest, StarCodesInOrder) {
    auto piece = GivePiece(kWeaponN);
    auto stonesN = Give(kStarStoneN, 17);
    auto stonesR = Give(kStarStoneR, 100);
    struct Case {
        const char* what;
        int star;
        int gold;
        std::shared_ptr<PlayerItemData> stones;
        int expected;
    };
    const std::vector<Case> cases = {
        {"top star before gold", 50, 0, stonesN, -3},
        {"gold short", 0, 99, stonesN, -4},
        {"the quality step costs more gold", 9, 499, stonesN, -4},
        {"stones of another quality", 0, 100, stonesR, -2},
        {"too few stones", 0, 100, stonesN, -1},
        {"essence short at the quality step", 9, 500, stonesN, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        piece->set_equipmentStar(c.star);
        // Gold is removed and granted anew for each row, because Give adds to what is there and
        // the rows need exact amounts such as 99 or 499.
        PlayerDatas::playerOrdinaryItemDatas.erase(kGold);
        if (c.gold > 0) Give(kGold, c.gold);
        // The step from star 9 needs 54 stones. Topping the stack up from 17 to 54 leaves the
        // essence as the one thing missing.
        if (c.expected == -5) Give(kStarStoneN, 54 - Count(kStarStoneN));
        EXPECT_EQ(GameCore::UpgradeEquipmentStar(piece, c.stones), c.expected);
        EXPECT_EQ(piece->equipmentStar(), c.star);
        EXPECT_EQ(piece->itemId, kWeaponN);
    }
    PlayerDatas::playerOrdinaryItemDatas.erase(kGold);
    Give(kGold, 100);
    piece->set_equipmentStar(0);
    EXPECT_EQ(GameCore::UpgradeEquipmentStar(piece, stonesN), 0);  // 18 stones at star 0
    EXPECT_EQ(piece->equipmentStar(), 1);
    EXPECT_EQ(Count(kStarStoneN), 54 - 18);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeEquipmentStarCountToday, 1);
}

// The step changes the item id on the same piece object instead of creating a new piece. Level,
// base attack bonus and wearer carry over, while the open entry positions grow from one to two and
// the new position receives an entry. The stones, essence and gold are granted in the exact price,
// so all three end at 0.
TEST_F(EquipmentTest, TheTenthStarStepsIntoTheNextQuality) {
    auto hero = GiveHero(kTutorialHero);
    auto piece = GivePiece(kWeaponN);
    GameCore::EquipEquipment(piece, hero);
    piece->set_equipmentStar(9);
    piece->set_equipmentLevel(7);
    // Read before the step, since the rule changes this same object and the old value could not be
    // recovered afterwards.
    const float baseAttack = piece->initAttackBonusRate();
    auto stones = Give(kStarStoneN, 54);
    Give(kEssence, 10);
    Give(kGold, 500);
    EXPECT_EQ(GameCore::UpgradeEquipmentStar(piece, stones), 0);
    EXPECT_EQ(piece->itemId, kWeaponR);
    EXPECT_EQ(piece->equipmentStar(), 10);
    EXPECT_EQ(piece->equipmentLevel(), 7);
    EXPECT_EQ(piece->initAttackBonusRate(), baseAttack);
    EXPECT_EQ(piece->unlockEntryPositionCount, 2);
    EXPECT_EQ(piece->entryDatas.size(), 2u);
    EXPECT_EQ(piece->playerHeroBagPosnr, hero->bagPosnr);
    EXPECT_EQ(Count(kStarStoneN), 0);
    EXPECT_EQ(Count(kEssence), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    // The next star of the quality-1 piece needs 4 x 0 - 1 + 18 = 17 stones of quality 1.
    EXPECT_EQ(piece->GetConsumeUpgradeStarItemCount(), 17);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList[0]->itemId, kWeaponR);
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList[0]->equipmentStar(), 10);
}

// The full price of the quality step is at hand, so the refusal can come from the missing next
// item alone. Star, stones, essence and gold must all survive it.
TEST_F(EquipmentTest, AQualityStepWithoutANextItemIsADataError) {
    auto piece = GivePiece(kArmourN);
    piece->set_equipmentStar(9);
    auto stones = Give(kStarStoneN, 54);
    Give(kEssence, 10);
    Give(kGold, 500);
    EXPECT_EQ(GameCore::UpgradeEquipmentStar(piece, stones), GameCore::DataErrorCode);
    EXPECT_EQ(piece->equipmentStar(), 9);
    EXPECT_EQ(Count(kStarStoneN), 54);
    EXPECT_EQ(Count(kEssence), 10);
    EXPECT_EQ(GameCore::GetPlayerGold(), 500);
}

// The piece goes from one position to three with two sure stones, and a new entry comes with each
// opening. The third sure stone is refused with -2 and not consumed, so 3 of the 5 remain; the
// missed attempt does cost its stone.
TEST_F(EquipmentTest, OpeningEntryPositions) {
    auto piece = GivePiece(kWeaponN);  // 1 of at most 3
    auto never = Give(kEntryStoneNever, 1);
    auto sure = Give(kEntryStoneSure, 5);
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, std::make_shared<PlayerItemData>(kEntryStoneSure, 0)), -1);
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, never), 1);
    EXPECT_EQ(piece->unlockEntryPositionCount, 1);
    EXPECT_EQ(Count(kEntryStoneNever), 0);
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, sure), 0);
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, sure), 0);
    EXPECT_EQ(piece->unlockEntryPositionCount, 3);
    EXPECT_EQ(piece->entryDatas.size(), 3u);
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, sure), -2);
    EXPECT_EQ(Count(kEntryStoneSure), 3);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList[0]->entryDatas.size(), 3u);
}

// The first five rows have no gold at all and still return other codes, so the gold check must
// come last. The piece and the stacks are shared by all rows, which works because a refusal
// consumes nothing; the two counts after the loop confirm that.
TEST_F(EquipmentTest, WashingCodesInOrder) {
    auto piece = GivePiece(kWeaponN);
    auto washN = Give(kWashEquipN, 5);
    auto washR = Give(kWashEquipR, 5);
    auto lock1 = Give(kLockStone1, 5);
    const auto noStone = std::shared_ptr<PlayerItemData>();
    struct Case {
        const char* what;
        std::shared_ptr<PlayerItemData> wash;
        std::vector<int> locked;
        std::shared_ptr<PlayerItemData> lock;
        int gold;
        int expected;
    };
    const std::vector<Case> cases = {
        {"locks without a lock stone", washN, {0}, noStone, 0, -4},
        {"a lock stone the player does not own", washN, {0}, std::make_shared<PlayerItemData>(kLockStone1, 0), 0, -4},
        {"more locks than the stone allows", washN, {0, 1}, lock1, 0, -5},
        {"no washing stone", std::make_shared<PlayerItemData>(kWashEquipN, 0), {}, noStone, 0, -1},
        {"washing stone of another quality", washR, {}, noStone, 0, -2},
        {"gold short for one lock", washN, {0}, lock1, 149, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerDatas::playerOrdinaryItemDatas.erase(kGold);
        if (c.gold > 0) Give(kGold, c.gold);
        EXPECT_EQ(GameCore::ResetEquipmentEntry(piece, c.wash, c.locked, c.lock), c.expected);
    }
    EXPECT_EQ(Count(kWashEquipN), 5);
    EXPECT_EQ(Count(kLockStone1), 5);
}

// The repeated position is dropped before the locks are counted: {1, 0, 1} means positions 0 and
// 1, and 200 gold is enough. With nothing left to redraw the rule still succeeds and takes the
// washing stone, the lock stone and the gold.
TEST_F(EquipmentTest, WashingWithEveryPositionLockedOnlyCosts) {
    auto piece = GivePiece(kWeaponR);  // two open positions
    auto wash = Give(kWashEquipR, 1);
    auto lock = Give(kLockStone3, 1);
    Give(kGold, 200);  // the price with two locks
    const auto before = Entries(*piece);
    EXPECT_EQ(GameCore::ResetEquipmentEntry(piece, wash, {1, 0, 1}, lock), 0);  // 1 twice counts once
    EXPECT_EQ(Entries(*piece), before);
    EXPECT_EQ(Count(kWashEquipR), 0);
    EXPECT_EQ(Count(kLockStone3), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    ReloadFromDisk();
    EXPECT_EQ(Count(kLockStone3), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
}

TEST_F(EquipmentTest, WashingRedrawsTheUnlockedPositionsOnly) {
    auto piece = GivePiece(kWeaponR);
    auto wash = Give(kWashEquipR, 20);
    auto lock = Give(kLockStone1, 20);
    Give(kGold, 100000);
    const auto kept = piece->entryDatas.at(0).entryValue_.text();
    // A redraw may happen to give the same entry again, so a single round proves nothing. One
    // change in ten rounds is enough, while the locked entry must match in all of them.
    bool secondChanged = false;
    for (int i = 0; i < 10; ++i) {
        const auto second = Entries(*piece)[1];
        EXPECT_EQ(GameCore::ResetEquipmentEntry(piece, wash, {0}, lock), 0);
        EXPECT_EQ(piece->entryDatas.at(0).entryValue_.text(), kept);
        secondChanged = secondChanged || Entries(*piece)[1] != second;
    }
    EXPECT_TRUE(secondChanged);
    EXPECT_EQ(GameCore::ResetEquipmentEntry(piece, wash, {}, nullptr), 0);  // no lock, no lock stone
    // Ten rounds with a lock and one without: 20 - 10 = 10 lock stones and 20 - 11 = 9 washing
    // stones remain.
    EXPECT_EQ(Count(kLockStone1), 10);
    EXPECT_EQ(Count(kWashEquipR), 9);
}

TEST_F(EquipmentTest, EntryDraws) {
    auto piece = GivePiece(kWeaponN);
    // Points at the table row itself. The draw looks up the quality range when it runs, so
    // changing the row here steers the following draws for a piece that already exists.
    auto* equipment = GameDatas::FindEquipmentData(kWeaponN);
    // Only the entry with range 0 to 0: the value becomes 0.0001.
    equipment->minTermQuality = 3;
    equipment->maxTermQuality = 3;
    for (int i = 0; i < 5; ++i) {
        auto entry = GameCore::RandomOneEntry(*piece);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->entryId, 3);
        EXPECT_FLOAT_EQ(entry->entryValue(), 0.0001f);
    }
    // Entries below the top quality draw from [min, max).
    equipment->minTermQuality = 1;
    equipment->maxTermQuality = 2;
    for (int i = 0; i < 2000; ++i) {
        auto entry = GameCore::RandomOneEntry(*piece);
        ASSERT_TRUE(entry.has_value());
        const EquipmentEntryData& kind = GameDatas::equipmentEntryDatas.at(entry->entryId);
        EXPECT_GE(entry->entryValue(), kind.minValue - 1e-6f);
        // The margin is subtracted from the maximum, so a value equal to the maximum fails. Adding
        // it instead, as in the inclusive check further down, would hide a draw that reaches the
        // upper end.
        EXPECT_LT(entry->entryValue(), kind.maxValue - 1e-6f);
    }
    // The top entry quality includes its maximum.
    equipment->minTermQuality = 7;
    equipment->maxTermQuality = 7;
    bool sawMax = false;
    // The maximum is one value among many between 0.1 and 0.2, so a large number of draws is
    // needed for it to turn up; a single sighting suffices.
    for (int i = 0; i < 20000; ++i) {
        const float v = GameCore::RandomOneEntry(*piece)->entryValue();
        EXPECT_GE(v, 0.1f - 1e-6f);
        EXPECT_LE(v, 0.2f + 1e-6f);
        sawMax = sawMax || v >= 0.2f - 1e-6f;
    }
    EXPECT_TRUE(sawMax);
    // No entry in the range: nothing to draw.
    equipment->minTermQuality = 5;
    equipment->maxTermQuality = 6;
    EXPECT_FALSE(GameCore::RandomOneEntry(*piece).has_value());
    auto stone = Give(kEntryStoneSure, 1);
    // With no entry to put into the new position the rule refuses as a whole, so the stone is
    // still there although it would have succeeded.
    EXPECT_EQ(GameCore::UnlockEquipmentEntryPosition(piece, stone), GameCore::DataErrorCode);
    EXPECT_EQ(Count(kEntryStoneSure), 1);
}

// Dismantling does not require taking the piece off first. It must vanish from the player's list
// and from the hero's worn pieces alike, and the 12 essence must reach the save together with the
// removal.
TEST_F(EquipmentTest, DismantlingAWornPieceGivesEssence) {
    auto hero = GiveHero(kTutorialHero);
    auto piece = GivePiece(kWeaponR);
    GameCore::EquipEquipment(piece, hero);
    GameCore::DoDismantleEquipment(piece);
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    EXPECT_EQ(Count(kEssence), 12);
    EXPECT_TRUE(hero->GetPlayerEquipmentDataList().empty());
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    EXPECT_EQ(Count(kEssence), 12);
}

// A worn piece that is dismantled takes its bonuses from the formation: the battle value is
// checked again and the player summary uploaded. A piece nobody wears changes no hero.
TEST_F(EquipmentTest, DismantlingAWornPieceRechecksTheBattleValue) {
    auto services = std::make_shared<RecordingServices>();
    for (const bool worn : {true, false}) {
        SCOPED_TRACE(worn ? "worn" : "in the storeroom");
        auto hero = GiveHero(kTutorialHero);
        GameCore::SetArrayingPositionId(hero, 0);
        auto piece = GivePiece(kWeaponR);
        if (worn) GameCore::EquipEquipment(piece, hero);
        // Attached after the piece was put on, so an upload caused by wearing it is not counted.
        // The recorder serves both rounds, which is why its count is also set back to 0.
        GameCore::SetServices(services);
        services->uploads = 0;
        GameCore::DoDismantleEquipment(piece);
        GameCore::SetServices(nullptr);
        EXPECT_EQ(services->uploads, worn ? 1 : 0);
        GameCore::ConsumePlayerItem(hero, 1);
    }
}

}  // namespace
}  // namespace fx
