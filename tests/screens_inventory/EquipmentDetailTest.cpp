// The storeroom's equipment detail as a player uses it: the view with its entries, locks and unopened
// positions; locking for a wash with and without stable ore; one use of each operation through the
// storeroom's prop-use window (its buttons tapped); taking a piece off and dismantling one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/inventory/PreEquipDetail.h"
#include "screens/inventory/StoreroomPanel.h"
#include "support/ScreenScene.h"
#include "support/ShotsDir.h"

namespace {

// Item ids the tests hand out. The level and punch stones have chance 1, so a single use has a
// certain outcome and the tests can assert exact levels and counts.
constexpr int kLevelStone100 = 92;  // 完美强化石, chance 1, quality 3
constexpr int kPunchStone100 = 82;  // 完美打孔矿石, chance 1
constexpr int kOneLockOre = 99;     // covers one lock
constexpr int kTwoLockOre = 100;    // covers two

// Drives the storeroom's equipment detail through taps on real node paths, then checks three
// things against each other: the player's data, the room's state and the texts on screen. A test
// makes a piece with Piece, hands out stones with Give, opens the view with OpenOn, picks a stone
// with ChooseIn and presses once with UseOnce. TapView, ViewShown and ViewText take paths relative
// to the detail view; the window has its own prefix.
class EquipmentDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_equipdetail_");
        // The scene must exist first, because the panel comes from its stack. A fatal failure in
        // SetUp keeps the test body from running, so the tests use room without checking it again.
        room = scene->Stack().Get<StoreroomPanel>();
        ASSERT_NE(room, nullptr);
    }
    // A new piece of the first item that can hold `most` entries, with `entries` of them open.
    std::shared_ptr<PlayerEquipmentData> Piece(int most, int entries) {
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            const EquipmentData* e = GameDatas::FindEquipmentData(id);
            // Skips items that hold too few entries, and items that already start with more open
            // than wanted, since entries are added here but never removed. The item found may hold
            // more than `most`, so a test that needs the real limit reads maxTermNum.
            if (e == nullptr || e->maxTermNum < most || e->defaultTermNum > entries) continue;
            auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(id, 1));
            while (static_cast<int>(piece->entryDatas.size()) < entries) GameCore::DoUnlockEquipmentEntry(piece);
            return piece;
        }
        return nullptr;
    }
    // Ends in a slash so that a child's path can be appended directly; kView below works the same
    // way.
    static constexpr const char* kWindow = "StoreroomPanel/PropUsePanel/PropDisplayInterface/";
    bool WindowShown() { return room->Window()->Shown(); }
    void CloseWindow() { ASSERT_TRUE(scene->App().TapPath(std::string(kWindow) + "TopPart/CloseButton")); }
    // The item ids the window lists, in order.
    std::vector<int> Listed() {
        std::vector<int> ids;
        for (const auto& child : room->Window()->ListNode()->Children()) {
            // A destroyed node can still be among the children, and counting it would report items
            // the window no longer offers.
            if (child->IsDestroyed()) continue;
            if (auto* cell = child->GetComponent<PrePropUseCellOfStoreroom>()) ids.push_back(cell->itemId);
        }
        return ids;
    }
    engine::Node* ListedCell(int id) {
        // Answers null when the item is not listed. The node still belongs to the window's list.
        for (const auto& child : room->Window()->ListNode()->Children()) {
            auto* cell = child->IsDestroyed() ? nullptr : child->GetComponent<PrePropUseCellOfStoreroom>();
            if (cell != nullptr && cell->itemId == id) return &*child;
        }
        return nullptr;
    }
    // The view's button opens the prop-use window; the player picks `propId` in its list.
    void ChooseIn(const std::string& button, int propId) {
        // Locking an entry or an earlier operation may have left the window open on another list.
        // Closing it first means the check after the tap proves that this button opened it.
        if (WindowShown()) CloseWindow();
        ASSERT_TRUE(TapView(button));
        ASSERT_TRUE(WindowShown());
        engine::Node* cell = ListedCell(propId);
        ASSERT_NE(cell, nullptr) << propId;
        ASSERT_TRUE(scene->App().Tap(*cell));
        // The tap must also have made this item the room's selected prop, otherwise UseOnce would
        // not be testing the intended stone.
        ASSERT_EQ(room->usedPropId, propId);
    }
    // One press of the window's hold-to-use button, released long before a second use.
    void UseOnce() { ASSERT_TRUE(scene->App().TapPath(std::string(kWindow) + "PropArea/UseButton")); }
    void Give(int itemId, int count) { GameCore::AddPlayerItem(itemId, count); }
    // Looks among the ordinary items, so equipment and heroes are not counted. A missing entry and
    // an empty pointer both read as 0.
    int Owned(int itemId) {
        auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
        return s != nullptr && *s ? (*s)->itemCount() : 0;
    }
    void Drop(int itemId) {
        // Consumes the whole stack. The count check comes first because it also proves that find
        // has an entry to dereference.
        if (Owned(itemId) > 0) GameCore::ConsumePlayerItem(*PlayerDatas::playerOrdinaryItemDatas.find(itemId), Owned(itemId));
    }
    // Opens the storeroom on the equipment tab and taps the piece's cell.
    void OpenOn(const std::shared_ptr<PlayerEquipmentData>& piece) {
        scene->Stack().Push("StoreroomPanel", engine::ScreenArgs(0));
        scene->Frames(1);
        ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/Tabs/EquipButton"));
        // Cells are matched by the piece itself, not by item id, so another piece of the same item
        // could not be tapped by mistake. The piece must be owned before this call to have a cell.
        for (PreStoreroomCell* c : room->Cells()) {
            if (c->pid == piece) {
                ASSERT_TRUE(scene->App().Tap(c->GetNode()));
                break;
            }
        }
        ASSERT_NE(room->EquipDetail(), nullptr);
    }
    static constexpr const char* kView = "StoreroomPanel/DetailInterface/PreEquipDetail/";
    bool TapView(const std::string& path) { return scene->App().TapPath(std::string(kView) + path); }
    bool ViewShown(const std::string& path) { return scene->Shown(std::string(kView) + path); }
    std::string ViewText(const std::string& path) {
        engine::Node* n = scene->App().FindPath(std::string(kView) + path);
        // A missing node or text component gives a visible marker, so a wrong path fails as a
        // readable comparison instead of a null dereference.
        return n != nullptr && n->GetComponent<engine::Text>() ? n->GetComponent<engine::Text>()->GetText() : "<none>";
    }
    std::string Prompt() { return scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(); }
    void Shot(const std::string& name) {
        // Without a screenshot folder this returns before running any frames, so the 120 frames
        // are spent only when pictures are wanted.
        if (!fktest::ShotsDir()) return;
        scene->Frames(120);  // the last prompt has floated away
        fktest::SaveShot(scene->App(), name);
    }
    std::unique_ptr<fktest::ScreenScene> scene;
    // Borrowed from the scene's stack, so it is valid only while `scene` lives.
    StoreroomPanel* room = nullptr;
};

TEST_F(EquipmentDetailTest, TheViewShowsEntriesWithTheirValuesAndTheUnopenedPositions) {
    auto piece = Piece(5, 3);
    ASSERT_TRUE(piece);
    // The stars are set before the view opens, so the pictures checked below are the ones drawn on
    // opening.
    piece->set_equipmentStar(11);
    OpenOn(piece);
    const int most = GameDatas::FindEquipmentData(piece->itemId)->maxTermNum;
    for (const auto& [position, entry] : piece->entryDatas) {
        EXPECT_EQ(ViewText("Grid/Entry" + std::to_string(position) + "/Value"), equipview::Percent(entry.entryValue()) + "%");
        const auto type = GameDatas::equipmentEntryDatas.find(entry.entryId)->entryType;
        EXPECT_EQ(ViewText("Grid/Entry" + std::to_string(position) + "/Introduce"), equipview::EntryIntroduce(type));
        EXPECT_TRUE(ViewShown("Grid/Entry" + std::to_string(position) + "/UnlockGo"));
    }
    // Three open entries take positions 0 to 2, so the unopened ones run from 3 to the item's
    // limit. With a limit of 5 these are Unopened3 and Unopened4.
    for (int k = 3; k < most; ++k) {
        EXPECT_TRUE(ViewShown("Grid/Unopened" + std::to_string(k))) << k;
    }
    // A new piece is at level 1, and the name shows that level.
    EXPECT_NE(ViewText("NameAndLevel").find("<b>+1</b>"), std::string::npos);
    // 11 stars: one tier-2 picture, nine tier-1.
    PreEquipDetail* view = room->EquipDetail();
    EXPECT_EQ(view->starImage[0]->PicturePath(), "HeroDetailImages/star_2");
    for (int k = 1; k < 10; ++k) {
        EXPECT_EQ(view->starImage[k]->PicturePath(), "HeroDetailImages/star_1");
    }
    EXPECT_TRUE(ViewShown("DismantleButton"));
    EXPECT_FALSE(ViewShown("TakeoffButton"));
}

TEST_F(EquipmentDetailTest, NumbersAndStarsReadAsTheGameWritesThem) {
    // The fraction is multiplied by 100 and written without trailing zeros: 0.05 gives 5, not
    // 5.00, and 0.1234 keeps both decimals.
    EXPECT_EQ(equipview::Percent(0.05f), "5");
    EXPECT_EQ(equipview::Percent(0.1234f), "12.34");
    EXPECT_EQ(equipview::EntryIntroduce(enEquipmentEntryType::CriticalProb), "战神自身暴击率");
    // Ten stars raise the row of ten pictures by one tier, so 50 stars put every picture at tier 5
    // and 0 stars leave them all at tier 0.
    const auto fifty = equipview::StarPictures(50);
    for (const auto& p : fifty) {
        EXPECT_EQ(p, "HeroDetailImages/star_5");
    }
    const auto none = equipview::StarPictures(0);
    for (const auto& p : none) {
        EXPECT_EQ(p, "HeroDetailImages/star_0");
    }
}

TEST_F(EquipmentDetailTest, LockingLeavesAtLeastOneEntryOpenAndNeedsStableOre) {
    // With exactly two entries open, the second lock is already the one that would leave nothing
    // to wash.
    auto piece = Piece(2, 2);
    ASSERT_TRUE(piece);
    OpenOn(piece);
    // No stable ore: refused, nothing locked.
    ASSERT_TRUE(TapView("Grid/Entry0/UnlockGo"));
    EXPECT_EQ(Prompt(), "锁定词条需要消耗稳定矿石，请获取稳定矿石！");
    EXPECT_TRUE(room->lockEntryPositionList.empty());
    EXPECT_FALSE(ViewShown("Grid/Entry0/LockGo"));

    Give(kOneLockOre, 1);
    ASSERT_TRUE(TapView("Grid/Entry0/UnlockGo"));
    EXPECT_EQ(Prompt(), "锁定成功，洗练成功后将同时消耗弹窗中的被选中的稳定矿石！");
    EXPECT_TRUE(ViewShown("Grid/Entry0/LockGo"));
    EXPECT_EQ(room->lockPlayerItemData->itemId, kOneLockOre);
    ASSERT_TRUE(TapView("Grid/Entry1/UnlockGo"));
    // The ore owned covers one lock, so a second would fail on ore too. Getting this text shows
    // that the rule of one free entry is tested before the ore.
    EXPECT_EQ(Prompt(), "词条不能被全锁定，至少保留一条词条不锁定！");
    EXPECT_EQ(room->lockEntryPositionList, std::vector<int>{0});
    EXPECT_FALSE(ViewShown("Grid/Entry1/LockGo"));

    // The last lock comes off without ore.
    ASSERT_TRUE(TapView("Grid/Entry0/LockGo"));
    EXPECT_EQ(Prompt(), "解锁成功，不需要消耗稳定矿石！");
    EXPECT_TRUE(room->lockEntryPositionList.empty());
    EXPECT_TRUE(ViewShown("Grid/Entry0/UnlockGo"));
}

TEST_F(EquipmentDetailTest, TwoLocksNeedAnOreThatCoversTwo) {
    auto piece = Piece(5, 5);
    ASSERT_TRUE(piece);
    // Three ores that each cover one lock do not add up to cover two: the ore's own level counts,
    // not the quantity.
    Give(kOneLockOre, 3);
    OpenOn(piece);
    ASSERT_TRUE(TapView("Grid/Entry0/UnlockGo"));
    ASSERT_TRUE(TapView("Grid/Entry1/UnlockGo"));
    // The covering ores are named up to the last one that covers two.
    EXPECT_NE(Prompt().find("及以上级别数量不足！"), std::string::npos);
    // The refusal leaves the first lock in place.
    EXPECT_EQ(room->lockEntryPositionList, std::vector<int>{0});
    // The ore arrives while the view is open, and the next tap must find it without the view being
    // reopened. The chosen lock ore then moves from the one-lock to the two-lock kind.
    Give(kTwoLockOre, 1);
    ASSERT_TRUE(TapView("Grid/Entry1/UnlockGo"));
    EXPECT_EQ(room->lockEntryPositionList, (std::vector<int>{0, 1}));
    EXPECT_EQ(room->lockPlayerItemData->itemId, kTwoLockOre);
}

TEST_F(EquipmentDetailTest, AWashKeepsTheLockedEntriesAndPaysWithTheLockOre) {
    auto piece = Piece(5, 5);
    ASSERT_TRUE(piece);
    piece->set_equipmentLevel(100);
    // The wash stone's id follows the piece's quality: quality 2 needs item 95.
    const int washStone = 93 + piece->Quality();
    Give(washStone, 3);
    Give(kTwoLockOre, 2);
    GameCore::AddPlayerItem(GameDatas::goldItemId, 1000000);
    OpenOn(piece);
    ASSERT_TRUE(TapView("Grid/Entry1/UnlockGo"));
    ASSERT_TRUE(TapView("Grid/Entry3/UnlockGo"));
    Shot("equipment-level100-five-entries-two-locks.png");
    // A separate copy taken before the wash, so the locked entries can be compared with what they
    // were.
    const auto before = piece->entryDatas;
    // Locking opened the window on the stable ores covering the locks, without its background close.
    ASSERT_TRUE(WindowShown());
    EXPECT_FALSE(scene->Shown("StoreroomPanel/PropUsePanel/CloseImage"));
    EXPECT_EQ(Listed(), std::vector<int>{kTwoLockOre});
    // ChooseIn closes the ore window before opening the wash stones. The locks have to survive
    // that, which the ore paid below confirms.
    ChooseIn("EquipQualityAndLevel/RefinementButton", washStone);
    UseOnce();
    EXPECT_EQ(Prompt(), "装备词条重置成功！");
    // One wash costs one wash stone (3 to 2) and one lock ore (2 to 1), even though two entries
    // are locked.
    EXPECT_EQ(Owned(washStone), 2);
    EXPECT_EQ(Owned(kTwoLockOre), 1);
    // Positions 1 and 3 must keep both id and value. The other three are checked only against the
    // view below, not against their old values.
    for (int locked : {1, 3}) {
        EXPECT_EQ(piece->entryDatas.find(locked)->entryId, before.find(locked)->entryId);
        EXPECT_EQ(piece->entryDatas.find(locked)->entryValue(), before.find(locked)->entryValue());
        EXPECT_TRUE(ViewShown("Grid/Entry" + std::to_string(locked) + "/LockGo"));
    }
    for (const auto& [position, entry] : piece->entryDatas) {
        EXPECT_EQ(ViewText("Grid/Entry" + std::to_string(position) + "/Value"), equipview::Percent(entry.entryValue()) + "%");
    }
    // The locks stay for the next wash; without any ore left it is refused and costs nothing.
    Drop(kTwoLockOre);
    // The window is still open on the wash stone, so this press repeats the same operation with
    // the locks set but no ore to pay for them.
    UseOnce();
    EXPECT_EQ(Prompt(), "锁定词条需要消耗稳定矿石，请获取稳定矿石！");
    EXPECT_EQ(Owned(washStone), 2);
}

TEST_F(EquipmentDetailTest, OneUseOfLevelStarAndPunchAsTheWindowMakesIt) {
    auto piece = Piece(3, 1);
    ASSERT_TRUE(piece);
    GameCore::AddPlayerItem(GameDatas::goldItemId, 10000000);
    Give(kLevelStone100, 2);
    Give(kPunchStone100, 1);
    // Like the wash stone, the star stone depends on quality, here counting from 83. Plenty are
    // given so that the number needed for one star does not matter.
    const int starStone = 83 + piece->Quality();
    Give(starStone, 200);
    OpenOn(piece);

    ChooseIn("EquipQualityAndLevel/UpgradeButton", kLevelStone100);
    UseOnce();
    EXPECT_EQ(Prompt(), "装备强化成功!");
    EXPECT_EQ(piece->equipmentLevel(), 2);
    EXPECT_NE(ViewText("NameAndLevel").find("<b>+2</b>"), std::string::npos);
    // Two stones were given and one was used, and the window's own count has to follow.
    EXPECT_EQ(scene->App().FindPath(std::string(kWindow) + "PropNameAndImage/PropImage/BgImage/PropQuantity")
                  ->GetComponent<engine::Text>()
                  ->GetText(),
              "x1");
    // Jumps straight to the top level behind the window's back. The next press must notice this
    // and keep the last stone, so one is still owned afterwards.
    piece->set_equipmentLevel(100);
    UseOnce();
    EXPECT_EQ(Prompt(), "已达到最高级！");
    EXPECT_EQ(Owned(kLevelStone100), 1);

    ChooseIn("EquipQualityAndLevel/RisingStarButton", starStone);
    // Read just before the use, so the check is for one step up from whatever a new piece starts
    // with.
    const int star = piece->equipmentStar();
    UseOnce();
    EXPECT_EQ(Prompt(), "装备升星成功!");
    EXPECT_EQ(piece->equipmentStar(), star + 1);

    // The single open entry sits at position 0, so position 1 is the first that can be punched.
    ChooseIn("Grid/Unopened1/PunchButton", kPunchStone100);
    const auto entries = piece->entryDatas.size();
    UseOnce();
    EXPECT_EQ(Prompt(), "装备打孔成功！");
    EXPECT_EQ(piece->entryDatas.size(), entries + 1);
    // The old entry count is also the new entry's position: with one entry before, the punched one
    // appears as Entry1.
    EXPECT_TRUE(ViewShown("Grid/Entry" + std::to_string(entries)));
    // The stone is used up: the window stays open, empty and without use buttons; a use answers false.
    EXPECT_TRUE(WindowShown());
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropArea/UseButton"));
    EXPECT_FALSE(room->PunchingEquip());
}

TEST_F(EquipmentDetailTest, EachOperationButtonOpensTheWindowOnItsOwnStones) {
    auto piece = Piece(2, 1);
    ASSERT_TRUE(piece);
    OpenOn(piece);
    // Nothing to list: the missing stone is named, and the storeroom's window opens empty without use buttons.
    ASSERT_TRUE(TapView("EquipQualityAndLevel/UpgradeButton"));
    EXPECT_EQ(Prompt(), "无装备强化石,装备无法升级！");
    EXPECT_TRUE(WindowShown());
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropArea/UseButton"));
    EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropArea/SingleUseButton"));
    CloseWindow();
    EXPECT_FALSE(WindowShown());

    const int starStone = 83 + piece->Quality();
    const int washStone = 93 + piece->Quality();
    // Picks a stone that cannot match: quality 0 uses 93, so the other is 94; for any other
    // quality it is 93.
    const int otherWashStone = 93 + (piece->Quality() == 0 ? 1 : 0);  // another quality: never listed
    for (int id : {kLevelStone100, starStone, washStone, otherWashStone, kPunchStone100}) Give(id, 1);
    struct Case {
        const char* button;
        enPropUseType type;
        int listed;
    };
    // Each button with the use type it must set and the one stone it may list. All five stones are
    // owned by then, so a filter that is too wide shows up as extra ids.
    const Case cases[] = {
        {"EquipQualityAndLevel/UpgradeButton", enPropUseType::UpgradeEquipmentLevel, kLevelStone100},
        {"EquipQualityAndLevel/RisingStarButton", enPropUseType::UpgradeEquipmentStar, starStone},
        {"EquipQualityAndLevel/RefinementButton", enPropUseType::EquipmentWashing, washStone},
        {"Grid/Unopened1/PunchButton", enPropUseType::NewEquipmentEntry, kPunchStone100},
    };
    for (const Case& c : cases) {
        // Names the button in any failure inside the loop, since the four cases share the same
        // lines.
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(TapView(c.button));
        ASSERT_TRUE(WindowShown());
        EXPECT_EQ(room->Window()->PropUseType(), c.type);
        EXPECT_EQ(room->playerEquipmentData, piece);
        EXPECT_EQ(Listed(), std::vector<int>{c.listed});
        // No cell was tapped, so the window itself must have selected the listed stone.
        EXPECT_EQ(room->usedPropId, c.listed);
        EXPECT_TRUE(scene->Shown(std::string(kWindow) + "PropArea/UseButton"));
        EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropArea/SingleUseButton"));
        CloseWindow();
        EXPECT_FALSE(WindowShown());
    }
}

TEST_F(EquipmentDetailTest, AWornPieceIsTakenOffThenDismantledAfterTheConfirmation) {
    auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(111, 1));
    auto piece = Piece(2, 1);
    // Worn before the view opens, so the view starts with the take-off button instead of the
    // dismantle button.
    GameCore::EquipEquipment(piece, hero);
    OpenOn(piece);
    EXPECT_TRUE(ViewShown("TakeoffButton"));
    EXPECT_FALSE(ViewShown("DismantleButton"));
    ASSERT_TRUE(TapView("TakeoffButton"));
    EXPECT_FALSE(piece->IsEquip());
    EXPECT_FALSE(ViewShown("TakeoffButton"));
    EXPECT_TRUE(ViewShown("DismantleButton"));
    // The list beside the view must drop its worn mark too, without the storeroom being reopened.
    for (PreStoreroomCell* c : room->Cells()) {
        if (c->pid == piece) {
            EXPECT_FALSE(c->IsWeared->ActiveSelf());
        }
    }

    // Both numbers are read while the piece still exists, because dismantling removes it.
    const int essence = piece->GetDismantleEquipmentEssenceCount();
    const int had = Owned(GameDatas::equipmentEssenceId);
    ASSERT_TRUE(TapView("DismantleButton"));
    auto* select = scene->Stack().Find<SelectPanel>();
    ASSERT_TRUE(select->IsShowing());
    EXPECT_EQ(select->promptText->GetText(), "分解该装备可以获得【" +
                                                 CommonFunctions::GetEnumDescription(enItemType::EquipmentEssence) + "x" +
                                                 std::to_string(essence) + "】，确定分解？");
    Shot("equipment-dismantle-confirmation.png");
    // Button0 declines: the piece must still be owned, and the dismantle button must be able to
    // ask again. Button1 below confirms.
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button0"));
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList.size(), 1u);
    ASSERT_TRUE(TapView("DismantleButton"));
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(Prompt(), "分解装备成功");
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    EXPECT_EQ(Owned(GameDatas::equipmentEssenceId), had + essence);
    // It was the player's one piece of equipment, so the equipment tab is left without cells.
    EXPECT_TRUE(room->Cells().empty());
    EXPECT_FALSE(ViewShown(""));
}

}  // namespace
