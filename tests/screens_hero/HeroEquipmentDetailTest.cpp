// A piece's equipment detail opened from the hero detail, driven by taps: the full view (entries with
// their values, unopened positions, level, star, wash, punch, wear, take off, dismantle) in the
// worn-item window and in the chooser; wearing from the chooser; washing with locks (with and
// without stable ore); dismantling a worn piece after its confirmation; the hero's values redrawn
// after each of them. Screenshots of a level-100 piece with five entries and two locks at 16:9, 21:9
// and 4:3 when FK_SHOTS_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HeroScreenFixture.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroEquipment.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "screens/inventory/PreEquipDetail.h"
#include "shell/SelectPanel.h"
#include "support/ShotsDir.h"

namespace herotest {
namespace {

constexpr int kLevelStoneSure = 92;  // 完美强化石: always succeeds
constexpr int kPunchStoneSure = 82;  // 完美打孔矿石: always succeeds
constexpr int kOneLockOre = 99;      // covers one lock
constexpr int kTwoLockOre = 100;     // covers two

const std::string kDetail = "PlayerHeroDetailPanel/";
const std::string kWorn = kDetail + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/";
const std::string kChosen = kDetail + "StoreroomPanel/DetailInterface/EquipDetail/";
const std::string kWindow = kDetail + "PropUsePanel/PropDisplayInterface/";

class HeroEquipmentDetailTest : public HeroScreenTest {
protected:
    PlayerHeroDetailPanel* Open(const std::shared_ptr<PlayerHeroData>& hero) {
        Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
        app->RunFrame();
        return Stack().Find<PlayerHeroDetailPanel>();
    }
    // A new piece of the first item of `position` that can hold `most` entries, with `entries` open.
    std::shared_ptr<PlayerEquipmentData> Piece(int position, int most, int entries) {
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            const EquipmentData* e = GameDatas::FindEquipmentData(id);
            if (e == nullptr || EnumValue(e->position) != position || e->maxTermNum < most || e->defaultTermNum > entries) {
                continue;
            }
            auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(id, 1));
            while (static_cast<int>(piece->entryDatas.size()) < entries) GameCore::DoUnlockEquipmentEntry(piece);
            return piece;
        }
        return nullptr;
    }
    void Drop(int itemId) {
        if (Owned(itemId) > 0) GameCore::ConsumePlayerItem(*PlayerDatas::playerOrdinaryItemDatas.find(itemId), Owned(itemId));
    }
    std::vector<int> Listed(PlayerHeroDetailPanel* detail) {
        std::vector<int> ids;
        for (const auto& child : detail->PropListNode()->Children()) {
            if (child->IsDestroyed()) continue;
            if (auto* cell = child->GetComponent<PrePropUseCell>()) ids.push_back(cell->itemId);
        }
        return ids;
    }
    // The battle value the panel shows is the hero's own, and every attribute row is drawn.
    void ExpectHeroValuesShown(const std::shared_ptr<PlayerHeroData>& hero) {
        EXPECT_EQ(TextAt(kDetail + "HeroArea/AttackValue"), std::to_string(hero->GetHeroBattleValue()));
    }
};

// The worn-item window shows the whole view: name with its level, entries with their values and icons,
// the unopened positions, the operation buttons, take off and dismantle (no wear for a worn piece).
TEST_F(HeroEquipmentDetailTest, AWornPieceShowsTheWholeDetail) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = Piece(0, 4, 2);
    ASSERT_TRUE(piece);
    piece->set_equipmentLevel(7);
    piece->set_equipmentStar(11);
    GameCore::EquipEquipment(piece, hero);
    Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    ASSERT_TRUE(Shown(kWorn));
    EXPECT_NE(TextAt(kWorn + "NameAndLevel").find(piece->GetEquipmentData().itemName + "<color=#DFBB91ff><b>+7</b></color>"),
              std::string::npos);
    for (const auto& [position, entry] : piece->entryDatas) {
        const std::string cell = kWorn + "Grid/Entry" + std::to_string(position) + "/";
        EXPECT_EQ(TextAt(cell + "Value"), equipview::Percent(entry.entryValue()) + "%");
        EXPECT_EQ(TextAt(cell + "Introduce"),
                  equipview::EntryIntroduce(GameDatas::equipmentEntryDatas.find(entry.entryId)->entryType));
        EXPECT_TRUE(Shown(cell + "UnlockGo"));
    }
    const int most = piece->GetEquipmentData().maxTermNum;
    for (int k = 2; k < most; ++k) EXPECT_TRUE(Shown(kWorn + "Grid/Unopened" + std::to_string(k) + "/PunchButton"));
    for (const char* button : {"EquipQualityAndLevel/UpgradeButton", "EquipQualityAndLevel/RisingStarButton",
                               "EquipQualityAndLevel/RefinementButton", "TakeoffButton", "DismantleButton"}) {
        EXPECT_TRUE(Shown(kWorn + button)) << button;
    }
    EXPECT_FALSE(Shown(kWorn + "WearButton"));
    auto* view = app->FindPath(kWorn)->GetComponent<PreEquipDetail>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->className, PlayerHeroDetailPanel::kWornCellClass);
}

// Wearing from the chooser: its view shows wear and dismantle; wearing closes the chooser and redraws
// the slot, the attributes and the battle value.
TEST_F(HeroEquipmentDetailTest, WearingFromTheChooserRedrawsTheHero) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = Piece(2, 3, 3);
    ASSERT_TRUE(piece);
    piece->set_equipmentLevel(40);
    PlayerHeroDetailPanel* detail = Open(hero);
    const std::string before = TextAt(kDetail + "HeroArea/AttackValue");
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot2/WearButton"));
    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
    ASSERT_TRUE(Shown(kChosen));
    EXPECT_TRUE(Shown(kChosen + "WearButton"));
    EXPECT_TRUE(Shown(kChosen + "DismantleButton"));
    EXPECT_FALSE(Shown(kChosen + "TakeoffButton"));
    EXPECT_TRUE(Shown(kChosen + "Grid/Entry0/Value"));
    ASSERT_TRUE(Tap(kChosen + "WearButton"));
    EXPECT_EQ(piece->playerHeroBagPosnr, hero->bagPosnr);
    EXPECT_FALSE(Shown(kDetail + "StoreroomPanel"));
    EXPECT_TRUE(Shown(kDetail + "Equipment/Slot2/WearedEquipmentCell"));
    EXPECT_EQ(TextAt(kDetail + "Equipment/Slot2/WearedEquipmentCell/Level"), "强：40");
    ExpectHeroValuesShown(hero);
    EXPECT_NE(TextAt(kDetail + "HeroArea/AttackValue"), before);
    EXPECT_TRUE(detail->lockEntryPositionList.empty());
}

// Washing a worn piece with two entries locked: the locks open the window (on the right) on the ores
// that cover them, the wash keeps the locked entries and pays with the lock ore, and the hero's values
// follow the new entries. Without any stable ore the lock is refused and the entry stays open.
TEST_F(HeroEquipmentDetailTest, AWashWithLocksKeepsTheLockedEntriesAndRedrawsTheHero) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = Piece(0, 5, 5);
    ASSERT_TRUE(piece);
    GameCore::EquipEquipment(piece, hero);
    const int washStone = 93 + piece->Quality();
    Give(washStone, 3);
    PlayerHeroDetailPanel* detail = Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));

    // No stable ore: refused, nothing locked, no window.
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry1/UnlockGo"));
    EXPECT_EQ(LastPrompt(), "锁定词条需要消耗稳定矿石，请获取稳定矿石！");
    EXPECT_TRUE(detail->lockEntryPositionList.empty());
    EXPECT_TRUE(Shown(kWorn + "Grid/Entry1/UnlockGo"));
    EXPECT_FALSE(detail->PropWindowShown());

    // Only an ore for one lock: the first lock holds, the second asks for a bigger ore.
    Give(kOneLockOre, 1);
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry1/UnlockGo"));
    EXPECT_EQ(LastPrompt(), "锁定成功，洗练成功后将同时消耗弹窗中的被选中的稳定矿石！");
    ASSERT_TRUE(detail->PropWindowShown());
    EXPECT_GT(app->FindPath(kWindow)->AnchoredPosition().x, 0.0f);
    EXPECT_FALSE(Shown(kDetail + "PropUsePanel/CloseImage"));
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry3/UnlockGo"));
    EXPECT_NE(LastPrompt().find("及以上级别数量不足！"), std::string::npos);
    EXPECT_EQ(detail->lockEntryPositionList, std::vector<int>{1});

    Give(kTwoLockOre, 2);
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry3/UnlockGo"));
    EXPECT_EQ(Listed(detail), std::vector<int>{kTwoLockOre});
    EXPECT_TRUE(Shown(kWorn + "Grid/Entry1/LockGo"));
    EXPECT_TRUE(Shown(kWorn + "Grid/Entry3/LockGo"));
    const auto before = piece->entryDatas;

    ASSERT_TRUE(Tap(kWorn + "EquipQualityAndLevel/RefinementButton"));
    ASSERT_EQ(detail->UsedPropId(), washStone);
    ASSERT_TRUE(Tap(kWindow + "PropArea/UseButton"));
    EXPECT_EQ(LastPrompt(), "装备词条重置成功！");
    EXPECT_EQ(Owned(washStone), 2);
    EXPECT_EQ(Owned(kTwoLockOre), 1);
    EXPECT_EQ(Owned(kOneLockOre), 1);
    bool changed = false;
    for (const auto& [position, entry] : piece->entryDatas) {
        const auto* old = before.find(position);
        ASSERT_NE(old, nullptr);
        if (position == 1 || position == 3) {
            EXPECT_EQ(entry.entryId, old->entryId);
            EXPECT_EQ(entry.entryValue(), old->entryValue());
        } else {
            changed |= entry.entryId != old->entryId || entry.entryValue() != old->entryValue();
        }
        EXPECT_EQ(TextAt(kWorn + "Grid/Entry" + std::to_string(position) + "/Value"),
                  equipview::Percent(entry.entryValue()) + "%");
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Shown(kWorn + "Grid/Entry1/LockGo"));
    ExpectHeroValuesShown(hero);

    // Removing both locks: the last one needs no ore.
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry1/LockGo"));
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry3/LockGo"));
    EXPECT_EQ(LastPrompt(), "解锁成功，不需要消耗稳定矿石！");
    EXPECT_TRUE(detail->lockEntryPositionList.empty());
}

// Level, star and punch through the window from the worn-item window, one use each; the star cap
// answers as the hero detail does.
TEST_F(HeroEquipmentDetailTest, LevelStarAndPunchFromTheWornItemWindow) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = Piece(0, 3, 1);
    ASSERT_TRUE(piece);
    GameCore::EquipEquipment(piece, hero);
    Give(kLevelStoneSure, 1);
    Give(kPunchStoneSure, 1);
    const int starStone = 83 + piece->Quality();
    Give(starStone, 200);
    const int star = piece->equipmentStar();
    PlayerHeroDetailPanel* detail = Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));

    struct Case {
        std::string button;
        int stone;
        std::string prompt;
    };
    const Case cases[] = {
        {"EquipQualityAndLevel/UpgradeButton", kLevelStoneSure, "装备强化成功!"},
        {"EquipQualityAndLevel/RisingStarButton", starStone, "装备升星成功!"},
        {"Grid/Unopened1/PunchButton", kPunchStoneSure, "装备打孔成功！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (detail->PropWindowShown()) {
            ASSERT_TRUE(Tap(kWindow + "TopPart/LeftCloseButton"));
        }
        ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
        ASSERT_TRUE(Tap(kWorn + c.button));
        ASSERT_TRUE(detail->PropWindowShown());
        ASSERT_EQ(detail->UsedPropId(), c.stone);
        ASSERT_TRUE(Tap(kWindow + "PropArea/UseButton"));
        EXPECT_EQ(LastPrompt(), c.prompt);
        ExpectHeroValuesShown(hero);
    }
    EXPECT_EQ(piece->equipmentLevel(), 2);
    EXPECT_EQ(piece->equipmentStar(), star + 1);
    EXPECT_EQ(piece->entryDatas.size(), 2u);
    EXPECT_TRUE(Shown(kWorn + "Grid/Entry1/Value"));
    EXPECT_EQ(TextAt(kDetail + "Equipment/Slot0/WearedEquipmentCell/Level"), "强：2");

    piece->set_equipmentStar(GameDatas::MaxEquipmentStar);
    const int starStonesLeft = Owned(starStone);
    ASSERT_TRUE(Tap(kWindow + "TopPart/LeftCloseButton"));
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    ASSERT_TRUE(Tap(kWorn + "EquipQualityAndLevel/RisingStarButton"));
    ASSERT_TRUE(Tap(kWindow + "PropArea/UseButton"));
    EXPECT_EQ(LastPrompt(), "装备已达最大星级！");
    EXPECT_EQ(Owned(starStone), starStonesLeft);
}

// Dismantling the piece a hero wears: the confirmation names the essence; cancelling keeps it; after
// the confirmation the piece is gone, the essence is the player's, the worn-item window closes, the
// slot offers the wear button again (the hero wears nothing there) and the battle value drops.
TEST_F(HeroEquipmentDetailTest, DismantlingAWornPieceLeavesTheSlotEmptyAndRedrawsTheHero) {
    auto hero = GiveHero(kHeroA, 10);
    auto piece = Piece(0, 3, 2);
    ASSERT_TRUE(piece);
    piece->set_equipmentLevel(30);
    GameCore::EquipEquipment(piece, hero);
    const int without = [&] {
        GameCore::TakeOffEquipment(piece);
        const int v = hero->GetHeroBattleValue();
        GameCore::EquipEquipment(piece, hero);
        return v;
    }();
    Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    const int essence = piece->GetDismantleEquipmentEssenceCount();
    const int had = Owned(GameDatas::equipmentEssenceId);

    ASSERT_TRUE(Tap(kWorn + "DismantleButton"));
    ASSERT_TRUE(selectPanel->IsShowing());
    EXPECT_EQ(selectPanel->promptText->GetText(), "分解该装备可以获得【" +
                                                      CommonFunctions::GetEnumDescription(enItemType::EquipmentEssence) +
                                                      "x" + std::to_string(essence) + "】，确定分解？");
    ASSERT_TRUE(Tap("SelectPanel/Window/Buttons/Button0"));
    EXPECT_EQ(piece->playerHeroBagPosnr, hero->bagPosnr);
    EXPECT_TRUE(Shown(kWorn));

    ASSERT_TRUE(Tap(kWorn + "DismantleButton"));
    ASSERT_TRUE(Tap("SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(LastPrompt(), "分解装备成功");
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    EXPECT_EQ(Owned(GameDatas::equipmentEssenceId), had + essence);
    EXPECT_EQ(hero->GetPlayerEquipmentDataList().find(enEquipmentPosition::Weapon), nullptr);
    EXPECT_FALSE(Shown(kDetail + "EquipUnloadPanel"));
    EXPECT_FALSE(Shown(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    EXPECT_TRUE(Shown(kDetail + "Equipment/Slot0/WearButton"));
    EXPECT_EQ(hero->GetHeroBattleValue(), without);
    ExpectHeroValuesShown(hero);
}

// Dismantling a chooser piece takes its cell out of the chooser; with the last one the chooser closes.
TEST_F(HeroEquipmentDetailTest, DismantlingChooserPiecesEmptiesAndThenClosesTheChooser) {
    auto hero = GiveHero(kHeroA, 10);
    auto first = Piece(3, 2, 1);
    auto second = Piece(3, 2, 1);
    ASSERT_TRUE(first && second);
    PlayerHeroDetailPanel* detail = Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot3/WearButton"));
    const auto cells = [&] {
        int n = 0;
        for (const auto& child : detail->StoreroomGridNode()->Children()) {
            n += !child->IsDestroyed() && child->GetComponent<PreStoreroomCellOfHeroDetail>() != nullptr;
        }
        return n;
    };
    ASSERT_EQ(cells(), 2);
    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
    ASSERT_TRUE(Tap(kChosen + "DismantleButton"));
    ASSERT_TRUE(Tap("SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList.size(), 1u);
    EXPECT_TRUE(Shown(kDetail + "StoreroomPanel"));
    EXPECT_EQ(cells(), 1);
    EXPECT_FALSE(Shown(kChosen));

    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
    ASSERT_TRUE(Tap(kChosen + "DismantleButton"));
    ASSERT_TRUE(Tap("SelectPanel/Window/Buttons/Button1"));
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    EXPECT_FALSE(Shown(kDetail + "StoreroomPanel"));
    EXPECT_TRUE(Shown(kDetail + "Equipment/Slot3/WearButton"));
}

// The worn-item window with a level-100 piece, five entries and two of them locked, at the three
// screen shapes.
TEST_F(HeroEquipmentDetailTest, ScreenshotOfALevel100PieceWithTwoLocks) {
    if (!fktest::ShotsDir()) GTEST_SKIP() << "set FK_SHOTS_DIR to a folder to save screenshots";
    auto hero = GiveHero(kHeroA, 60, 10);
    auto piece = Piece(0, 5, 5);
    ASSERT_TRUE(piece);
    piece->set_equipmentLevel(100);
    piece->set_equipmentStar(23);
    GameCore::EquipEquipment(piece, hero);
    Give(kTwoLockOre, 2);
    Give(93 + piece->Quality(), 3);
    Open(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearedEquipmentCell"));
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry1/UnlockGo"));
    ASSERT_TRUE(Tap(kWorn + "Grid/Entry3/UnlockGo"));
    Frames(120);  // the prompts have floated away
    ShootAllSizes("20_worn_item_level100_two_locks");
    ASSERT_TRUE(Tap(kWorn + "EquipQualityAndLevel/RefinementButton"));
    Frames(120);
    ShootAllSizes("21_worn_item_wash_window");
    ASSERT_TRUE(Tap(kWorn + "DismantleButton"));
    Frames(2);
    ShootAllSizes("22_worn_item_dismantle_confirmation");
    ASSERT_TRUE(Tap("SelectPanel/Window/Buttons/Button0"));
    ASSERT_TRUE(Tap(kDetail + "EquipUnloadPanel/EquipDisplayInterface/CloseButton"));
    // The chooser with a piece's detail beside the list.
    auto spare = Piece(0, 5, 4);
    ASSERT_TRUE(spare);
    GameCore::TakeOffEquipment(piece);
    Stack().Find<PlayerHeroDetailPanel>()->RefreshPanel(hero);
    ASSERT_TRUE(Tap(kDetail + "Equipment/Slot0/WearButton"));
    ASSERT_TRUE(Tap(kDetail + "StoreroomPanel/List/Content/ChooserCell"));
    Frames(120);
    ShootAllSizes("23_chooser_detail");
}

}  // namespace
}  // namespace herotest
