// The six equipment slots of the hero detail, driven by taps: the chooser for an empty position, the
// wear and take-off buttons of the detail view, a piece replacing another, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeroScreenFixture.h"
#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroEquipment.h"
#include "screens/hero/PlayerHeroDetailPanel.h"

namespace herotest {
namespace {

// Works through taps on node paths below this prefix, then checks two sides of each step: the
// wearer recorded in the piece's playerHeroBagPosnr and what the slot, the chooser and the detail
// view show. A hero is given first, the detail opened on it, and the slot's wear button or worn
// cell tapped before any button inside the chooser or worn-item window can be reached. Where a
// test changes equipment through GameCore while the panel is open, it calls RefreshPanel before
// reading the nodes again.
const std::string kDetail = "PlayerHeroDetailPanel/";

class HeroEquipmentTest : public HeroScreenTest {
protected:
    PlayerHeroDetailPanel* Open(const std::shared_ptr<PlayerHeroData>& hero) {
        Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
        app->RunFrame();
        return Stack().Find<PlayerHeroDetailPanel>();
    }
    // The lowest item id of each position, and another of the same position.
    static std::vector<std::vector<int>> KindsByPosition() {
        // Indexed by the position's enum value, which must stay within 0 to 5. Tests treat element
        // 0 as a lower id than element 1, which relies on gameItemDatas being walked in ascending
        // id order.
        std::vector<std::vector<int>> kinds(6);
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            // The cast gives null for items that are not equipment, so those are skipped.
            if (const auto* e = dynamic_cast<const EquipmentData*>(item.get())) {
                kinds[static_cast<std::size_t>(EnumValue(e->position))].push_back(id);
            }
        }
        return kinds;
    }
    std::shared_ptr<PlayerEquipmentData> GivePiece(int itemId) {
        // Gives null if the item is not equipment; callers use the result unchecked, so pass only
        // ids from KindsByPosition.
        return std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(itemId, 1));
    }
    std::vector<int> ChooserIds(PlayerHeroDetailPanel* detail) {
        std::vector<int> ids;
        for (const auto& child : detail->StoreroomGridNode()->Children()) {
            // Ids come out in child order, so comparing the result checks the display order as
            // well as the contents.
            if (auto* cell = child->GetComponent<PreStoreroomCellOfHeroDetail>()) ids.push_back(cell->ped->itemId);
        }
        return ids;
    }
};

TEST_F(HeroEquipmentTest, EachSlotTakesAPieceFromTheChooserAndGivesItBack) {
    auto hero = GiveHero(kHeroA, 10);
    const auto kinds = KindsByPosition();
    PlayerHeroDetailPanel* detail = Open(hero);
    for (int position = 0; position < 6; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        ASSERT_FALSE(kinds[static_cast<std::size_t>(position)].empty());
        // Added after the detail was opened, so the chooser has to collect its pieces when the
        // wear button is tapped.
        auto piece = GivePiece(kinds[static_cast<std::size_t>(position)][0]);
        const std::string slot = kDetail + "Equipment/Slot" + std::to_string(position);
        ASSERT_TRUE(Tap(slot + "/WearButton"));
        ASSERT_TRUE(Shown(kDetail + "StoreroomPanel"));
        // Pieces taken off in earlier rounds are still owned and unworn: at position 2 those of
        // positions 0 and 1 exist too, and only the position filter keeps the list to one id.
        EXPECT_EQ(ChooserIds(detail), std::vector<int>{piece->itemId});
        ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
        ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/DetailInterface/EquipDetail/WearButton"));
        EXPECT_EQ(piece->playerHeroBagPosnr, hero->bagPosnr);
        EXPECT_FALSE(Shown(kDetail + "StoreroomPanel"));
        EXPECT_TRUE(Shown(slot + "/WearedEquipmentCell"));
        EXPECT_FALSE(Shown(slot + "/WearButton"));
        EXPECT_EQ(TextAt(slot + "/WearedEquipmentCell/Level"), "强：1");

        ASSERT_TRUE(Tap(slot + "/WearedEquipmentCell"));
        ASSERT_TRUE(Shown(kDetail + "EquipUnloadPanel"));
        EXPECT_TRUE(detail->lockEntryPositionList.empty());
        ASSERT_TRUE(Tap(kDetail + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/TakeoffButton"));
        // -1 marks a piece nobody wears; a worn one holds its hero's bagPosnr.
        EXPECT_EQ(piece->playerHeroBagPosnr, -1);
        EXPECT_FALSE(Shown(kDetail + "EquipUnloadPanel"));
        EXPECT_TRUE(Shown(slot + "/WearButton"));
    }
}

TEST_F(HeroEquipmentTest, TheChooserListsOnlyUnwornPiecesOfItsPositionByItemIdAndAPieceReplacesTheWornOne) {
    auto hero = GiveHero(kHeroA, 10);
    auto other = GiveHero(kHeroB, 10);
    const auto rings = KindsByPosition()[EnumValue(enEquipmentPosition::Ring)];
    ASSERT_GE(rings.size(), 2u);
    // The higher id is given first, so the ascending list expected below cannot simply be the
    // order of giving.
    auto high = GivePiece(rings[1]);
    auto low = GivePiece(rings[0]);
    // Same item id as low; were worn pieces listed, rings[0] would appear twice.
    auto wornElsewhere = GivePiece(rings[0]);
    GivePiece(KindsByPosition()[0][0]);  // a weapon: never listed for the ring
    GameCore::EquipEquipment(wornElsewhere, other);
    PlayerHeroDetailPanel* detail = Open(hero);
    // Slot numbers follow the position's enum value, and the ring's is 3.
    const std::string slot = kDetail + "Equipment/Slot3";
    ASSERT_TRUE(Tap(slot + "/WearButton"));
    EXPECT_EQ(ChooserIds(detail), (std::vector<int>{rings[0], rings[1]}));
    // The player's list itself is left in item-id order.
    for (std::size_t i = 1; i < PlayerDatas::playerEquipmentDataList.size(); ++i) {
        EXPECT_LE(PlayerDatas::playerEquipmentDataList[i - 1]->itemId, PlayerDatas::playerEquipmentDataList[i]->itemId);
    }
    // Both cells share this path; the tap reaches the first, which holds low.
    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/DetailInterface/EquipDetail/WearButton"));
    EXPECT_EQ(low->playerHeroBagPosnr, hero->bagPosnr);

    // Wearing the other ring sends the first back to the storeroom.
    GameCore::EquipEquipment(high, hero);
    // The rules call above bypasses the panel, so the slot is redrawn here before its cell is
    // read.
    detail->RefreshPanel(hero);
    EXPECT_EQ(low->playerHeroBagPosnr, -1);
    auto* cell = app->FindPath(slot + "/WearedEquipmentCell")->GetComponent<PreWearedEquipmentCell>();
    EXPECT_EQ(cell->ped, high);
    EXPECT_EQ(hero->GetHeroBattleValue(), std::stoi(TextAt(kDetail + "HeroArea/AttackValue")));
}

TEST_F(HeroEquipmentTest, NoFittingPieceShowsAPromptAndKeepsTheChooserClosed) {
    auto hero = GiveHero(kHeroA, 10);
    Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot5/WearButton"));
    EXPECT_FALSE(Shown(kDetail + "StoreroomPanel"));
    EXPECT_EQ(LastPrompt(), "无可佩戴的装备！");
}

TEST_F(HeroEquipmentTest, AWornPieceLevelsUpThroughThePropWindowOnTheRight) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = GivePiece(KindsByPosition()[0][0]);
    GameCore::EquipEquipment(piece, hero);
    Give(92, 3);  // 完美强化石: always succeeds
    PlayerHeroDetailPanel* detail = Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    ASSERT_TRUE(Tap(kDetail + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/EquipQualityAndLevel/UpgradeButton"));
    ASSERT_TRUE(detail->PropWindowShown());
    EXPECT_GT(app->FindPath(kDetail + "PropUsePanel/PropDisplayInterface")->AnchoredPosition().x, 0.0f);
    // One hold spends all three stones, one level each: 1 + 3 = 4, with none left. A shorter hold
    // might end before the third use.
    ASSERT_TRUE(app->HoldPath(kDetail + "PropUsePanel/PropDisplayInterface/PropArea/UseButton", 1.0f));
    EXPECT_EQ(piece->equipmentLevel(), 4);
    EXPECT_EQ(Owned(92), 0);
    EXPECT_EQ(TextAt(kDetail + "Equipment/Slot0/WearedEquipmentCell/Level"), "强：4");
    // The open detail view must follow the new level too, without being reopened.
    EXPECT_NE(TextAt(kDetail + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/NameAndLevel").find("<b>+4</b>"),
              std::string::npos);
}

}  // namespace
}  // namespace herotest
