// The storeroom and the prop detail as a player uses them: the three tabs, composing props once and
// held down, composing a hero from fragments, and the hero-dungeon scroll: its hero chosen in the
// storeroom's prop-use window, then its confirmation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/inventory/StoreroomPanel.h"
#include "support/ScreenScene.h"
#include "support/ShotsDir.h"

namespace {

// Drives the storeroom with taps, holds and direct handler calls, and compares the player's stacks
// with the cells, the detail and the dialogs. SetUp searches the item table for a prop whose next
// id is the same kind of item, and the compose tests turn two of it into one of prop + 1. A test
// sets exact stocks with Give before Open, chooses a cell by its node name and then works on the
// detail or the prop-use window. The hold tests note a stock, run more frames and compare again,
// because a repetition left running shows only as stock that keeps falling.
class StoreroomTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_storeroom_");
        room = scene->Stack().Get<StoreroomPanel>();
        ASSERT_NE(room, nullptr);
        // A prop that composes into the next one of its kind.
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            // Null when the next id is not in the table, which the condition below checks before
            // it reads the type.
            const ItemData* next = GameDatas::FindItemData(id + 1);
            if (item->isUpgrade && next != nullptr && next->itemType == item->itemType) {
                prop = id;
                break;
            }
        }
        // 0 stands for no match. Without this check the tests would go on with an item that does
        // not exist.
        ASSERT_NE(prop, 0);
    }
    void Open() {
        scene->Stack().Push("StoreroomPanel", engine::ScreenArgs(0));
        scene->Frames(1);
    }
    int Owned(int itemId) {
        auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
        return s != nullptr && *s ? (*s)->itemCount() : 0;
    }
    // Sets the stock instead of adding to it: with 4 owned, Give(id, 3) consumes 4 and adds 3. A
    // count of 0 just empties the stack.
    void Give(int itemId, int count) {
        // The stack is dereferenced only when something is owned, so an item without a stack is
        // skipped.
        if (const int have = Owned(itemId)) GameCore::ConsumePlayerItem(*PlayerDatas::playerOrdinaryItemDatas.find(itemId), have);
        if (count > 0) GameCore::AddPlayerItem(itemId, count);
    }
    std::string Prompt() { return scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(); }
    std::string Text(const std::string& path) {
        engine::Node* n = scene->App().FindPath("StoreroomPanel/" + path);
        return n != nullptr && n->GetComponent<engine::Text>() ? n->GetComponent<engine::Text>()->GetText() : "<none>";
    }
    bool Shown(const std::string& path) { return scene->Shown("StoreroomPanel/" + path); }
    bool TapCell(const std::string& name) { return scene->App().TapPath("StoreroomPanel/List/Content/" + name); }
    // A full path from the root, so it goes with scene->Shown and TapPath. The fixture's own Shown
    // and Text put StoreroomPanel in front themselves.
    static constexpr const char* kDetail = "StoreroomPanel/DetailInterface/PrePropDetail/";
    // Gives a screen point and not a path, because the hold tests press and release in separate
    // steps with frames between them.
    engine::Vec2 ComposeButton() {
        return scene->App().ScreenPointOf(*scene->App().FindPath(std::string(kDetail) + "SynthesizeButton"));
    }
    void Shot(const std::string& name) {
        fktest::SaveShot(scene->App(), name);
    }
    std::unique_ptr<fktest::ScreenScene> scene;
    StoreroomPanel* room = nullptr;
    int prop = 0;
};

TEST_F(StoreroomTest, TheAllTabListsEquipmentThenPropsEachByIdWithWornPiecesMarked) {
    // AddPlayerItem hands back a general record, and the cast gives null if the item is not a
    // hero.
    auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(111, 1));
    ASSERT_TRUE(hero);
    // The higher id is added first, here and for the props below, so a list in order of arrival
    // would fail the comparison.
    auto high = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(7, 1));
    auto low = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(2, 1));
    GameCore::EquipEquipment(high, hero);
    Give(prop + 1, 4);
    Give(prop, 3);
    Open();
    std::vector<int> ids;
    for (PreStoreroomCell* c : room->Cells()) ids.push_back(c->itemId);
    std::vector<int> expected;
    std::vector<int> pieces, stacks;
    // The expected ids come from the records and not from the items added above, so anything a new
    // player already owns is counted too.
    for (const auto& p : PlayerDatas::playerEquipmentDataList) pieces.push_back(p->itemId);
    for (const auto& [id, s] : PlayerDatas::playerOrdinaryItemDatas) stacks.push_back(id);
    std::sort(pieces.begin(), pieces.end());
    std::sort(stacks.begin(), stacks.end());
    // Equipment comes first and stacks after it, each sorted on its own, so a stack with a small
    // id still stands behind the last piece.
    expected = pieces;
    expected.insert(expected.end(), stacks.begin(), stacks.end());
    EXPECT_EQ(ids, expected);
    const auto cells = room->Cells();
    for (PreStoreroomCell* c : cells) {
        // Cells are matched by record and not by item id, since a player can own several pieces of
        // one item.
        if (c->pid == high) {
            EXPECT_TRUE(c->IsWeared->ActiveSelf());
            // A worn piece shows its mark and hides the amount text.
            EXPECT_FALSE(c->itemValue->GetNode().ActiveSelf());
        }
        if (c->pid == low) {
            EXPECT_FALSE(c->IsWeared->ActiveSelf());
        }
    }
    EXPECT_EQ(Text("List/Content/Prop" + std::to_string(prop) + "/ItemValue"), "x3");
    // The chosen tab swaps its plain button for the bold one, so exactly one of the two is shown.
    EXPECT_TRUE(Shown("Tabs/BoldAllButton"));
    EXPECT_FALSE(Shown("Tabs/AllButton"));

    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/Tabs/EquipButton"));
    EXPECT_TRUE(Shown("Tabs/BoldEquipButton"));
    EXPECT_TRUE(Shown("Tabs/AllButton"));
    EXPECT_EQ(room->Cells().size(), pieces.size());
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/Tabs/PropButton"));
    EXPECT_TRUE(Shown("Tabs/BoldPropButton"));
    EXPECT_EQ(room->Cells().size(), stacks.size());
    for (PreStoreroomCell* c : room->Cells()) {
        // The cast has to fail: no cell on this tab may hold a piece of equipment.
        EXPECT_EQ(dynamic_cast<PlayerEquipmentData*>(c->pid.get()), nullptr);
    }
}

TEST_F(StoreroomTest, ATapComposesOnceAndTheDetailFollows) {
    Give(prop, 3);
    // The next prop's stack is emptied so that the 1 counted later is the one just composed.
    Give(prop + 1, 0);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(prop)));
    ASSERT_TRUE(scene->Shown(std::string(kDetail) + "SynthesizeButton"));
    EXPECT_FALSE(scene->Shown(std::string(kDetail) + "SingleUseButton"));
    EXPECT_FALSE(scene->Shown(std::string(kDetail) + "ComposeHeroButton"));
    EXPECT_EQ(Text("DetailInterface/PrePropDetail/PropNameAndImage/PropQuantity"), "x3");
    Shot("prop-detail-compose.png");
    ASSERT_TRUE(scene->App().TapPath(std::string(kDetail) + "SynthesizeButton"));
    // A second is well past the first repeat wait of 0.24 s, so a tap that kept repeating would
    // have run into its next round.
    scene->Frames(60);
    // One round takes two: 3 - 2 = 1 left, and one of the next prop.
    EXPECT_EQ(Owned(prop), 1);
    EXPECT_EQ(Owned(prop + 1), 1);
    // One left is too few for another round, and a second try would have replaced this message
    // with the refusal.
    EXPECT_EQ(Prompt(), "物品合成成功！");
    EXPECT_EQ(Text("DetailInterface/PrePropDetail/PropNameAndImage/PropQuantity"), "x1");
    // The list was rebuilt with the new stack in it.
    EXPECT_EQ(Text("List/Content/Prop" + std::to_string(prop + 1) + "/ItemValue"), "x1");
}

// Held down with five: two composes, then the refusal once, and the repetition ends by itself.
TEST_F(StoreroomTest, HoldingComposesUntilTheStockRunsOutAndThenStops) {
    Give(prop, 5);
    Give(prop + 1, 0);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(prop)));
    auto* detail = room->PropDetail();
    ASSERT_NE(detail, nullptr);
    scene->App().PointerDownScreen(ComposeButton());
    scene->Frames(1);
    // The first round and the start of the repetition both fall within the frame after the press.
    EXPECT_TRUE(detail->IsRepeating());
    // Rounds fall at 0, 0.24 and 0.47 s, so one second has room for the two composes and the
    // refusal.
    scene->Frames(60);
    // The stock goes 5, 3, 1, and the third round finds only one.
    EXPECT_EQ(Owned(prop), 1);
    EXPECT_EQ(Owned(prop + 1), 2);
    EXPECT_EQ(Prompt(), "物品数量不足！");
    // Still held, but nothing is left to compose: the repetition has ended.
    EXPECT_FALSE(detail->IsRepeating());
    scene->App().PointerUpScreen(ComposeButton());
    scene->Frames(1);
    // Letting go after the repetition has ended must not compose once more.
    EXPECT_EQ(Owned(prop), 1);
}

TEST_F(StoreroomTest, AHeldComposeStopsWhenReleasedAndRunsFasterEachRound) {
    // Enough for 100 rounds, so only the release can end this hold and not an empty stock.
    Give(prop, 200);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(prop)));
    // 2 s held: rounds at 0, 0.24, 0.47, 0.69, 0.90, 1.10, 1.29, 1.47, 1.64, 1.80, 1.95 s.
    ASSERT_TRUE(scene->App().HoldPath(std::string(kDetail) + "SynthesizeButton", 2.0f));
    // The count is taken straight from the new stack, so it equals the rounds only if the player
    // had none of that prop before.
    const int composed = Owned(prop + 1);
    // Eleven rounds are listed above, each wait 0.01 s shorter than the one before. One round
    // either way is allowed because rounds can only fall on frames.
    EXPECT_GE(composed, 10);
    EXPECT_LE(composed, 12);
    EXPECT_FALSE(room->PropDetail()->IsRepeating());
    // Two further seconds without the button show that nothing is still composing.
    scene->Frames(120);
    EXPECT_EQ(Owned(prop + 1), composed);
}

// A second press (another finger) while the first is held must not leave the first running.
TEST_F(StoreroomTest, ASecondPressNeverLeavesTheFirstRepetitionRunning) {
    Give(prop, 200);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(prop)));
    PrePropDetail* detail = room->PropDetail();
    // The handlers are called directly, since two presses with a single release are the case at
    // hand.
    detail->OnUseButtonDown();
    scene->Frames(20);
    detail->OnUseButtonDown();
    scene->Frames(20);
    // One release for two presses: if the second press had not ended the first repetition, that
    // one would go on using the stock after this line.
    detail->OnUseButtonUp();
    const int left = Owned(prop);
    scene->Frames(120);
    EXPECT_EQ(Owned(prop), left);
    EXPECT_FALSE(detail->IsRepeating());
}

TEST_F(StoreroomTest, AHeldComposeStopsWhenThePanelHidesOrTheGameLosesFocus) {
    Give(prop, 200);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(prop)));
    scene->App().PointerDownScreen(ComposeButton());
    scene->Frames(30);
    scene->App().SetApplicationFocus(false);
    // Taken right after the focus is lost, with the button still down, so any later round would
    // show.
    int left = Owned(prop);
    scene->Frames(120);
    EXPECT_EQ(Owned(prop), left);
    // Focus returns before the release, and the next press then starts a hold of its own.
    scene->App().SetApplicationFocus(true);
    scene->App().PointerUpScreen(ComposeButton());
    scene->Frames(1);

    scene->App().PointerDownScreen(ComposeButton());
    scene->Frames(30);
    // Proves that the second hold really composes, without which the stop checked below would mean
    // nothing.
    EXPECT_LT(Owned(prop), left);
    // A full screen opens over the storeroom while the button is held.
    scene->Stack().Push("StorePanel", engine::ScreenArgs(0));
    // One frame runs for the change of screen before the stock is noted.
    scene->Frames(1);
    left = Owned(prop);
    scene->Frames(120);
    EXPECT_EQ(Owned(prop), left);
    // The release comes last, so the check above covers a button that is still held.
    scene->App().PointerUpScreen(ComposeButton());
}

TEST_F(StoreroomTest, FragmentsEnoughForAHeroAreMarkedAndComposeIntoTheHeroOnce) {
    const int fragments = 112;
    const int heroId = GameCore::GetHeroIdBySuiPianId(fragments);
    const ItemData& f = *GameDatas::FindItemData(fragments);
    // The price depends only on the quality of the fragments and is read from the table, so the
    // test follows any change to it.
    const int cost = *GameDatas::heroComposeDatas.find(f.itemQuality);
    // Three more than the price, so the 3 left at the end show that exactly the price was taken.
    Give(fragments, cost + 3);
    Open();
    scene->Frames(1);
    const std::string cell = "Prop" + std::to_string(fragments);
    EXPECT_TRUE(Shown("List/Content/" + cell + "/PromptFlg"));
    EXPECT_TRUE(Shown("Tabs/BoldAllButton/PromptFlg"));
    ASSERT_TRUE(TapCell(cell));
    ASSERT_TRUE(scene->Shown(std::string(kDetail) + "ComposeHeroButton"));
    ASSERT_TRUE(scene->App().TapPath(std::string(kDetail) + "ComposeHeroButton"));
    auto* select = scene->Stack().Find<SelectPanel>();
    ASSERT_TRUE(select->IsShowing());
    EXPECT_EQ(select->promptText->GetText(), "确认消耗" + std::to_string(cost) + "个" + f.itemName + "用以合成" +
                                                 GameDatas::FindItemData(heroId)->itemName + "？");
    // Button1 confirms. This dialog stands at the root, unlike the scroll's, which lies under
    // StoreroomPanel.
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button1"));
    scene->Frames(1);
    EXPECT_EQ(Prompt(), "合成战神成功");
    EXPECT_EQ(Owned(fragments), 3);
    EXPECT_TRUE(std::any_of(PlayerDatas::playerHeroDataList.begin(), PlayerDatas::playerHeroDataList.end(),
                            [&](const auto& h) { return h->itemId == heroId; }));
    // The marks are read after another frame, so that they can follow the changed records.
    scene->Frames(1);
    EXPECT_FALSE(Shown("List/Content/" + cell + "/PromptFlg"));
    EXPECT_FALSE(Shown("Tabs/BoldAllButton/PromptFlg"));

    // Owned now: a second compose is refused and costs nothing.
    GameCore::AddPlayerItem(fragments, cost - 3);
    // The stock is now 3 + (cost - 3) = cost, exactly enough, so the refusal can only come from
    // the hero being owned.
    ASSERT_TRUE(TapCell(cell));
    ASSERT_TRUE(scene->App().TapPath(std::string(kDetail) + "ComposeHeroButton"));
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(Prompt(), "已经拥有该战神，无法合成");
    EXPECT_EQ(Owned(fragments), cost);
}

TEST_F(StoreroomTest, TheScrollConfirmationAssignsOnceAndRefusesWhileOneIsPending) {
    const int scroll = 110;
    const int heroId = 111;
    // One scroll is to be used, and the second is needed to try again while the first choice is
    // pending.
    Give(scroll, 2);
    Open();
    ASSERT_TRUE(TapCell("Prop" + std::to_string(scroll)));
    ASSERT_TRUE(scene->Shown(std::string(kDetail) + "SingleUseButton"));
    EXPECT_FALSE(scene->Shown(std::string(kDetail) + "SynthesizeButton"));
    ASSERT_TRUE(scene->App().TapPath(std::string(kDetail) + "SingleUseButton"));
    // The storeroom remembers the stack itself, which the window's single use later takes from.
    ASSERT_EQ(room->usedPropPID, *PlayerDatas::playerOrdinaryItemDatas.find(scroll));

    // The window lists every hero of the game, each as "x1", the first selected, with the single-use button.
    const std::string window = "StoreroomPanel/PropUsePanel/PropDisplayInterface/";
    ASSERT_TRUE(room->Window()->Shown());
    EXPECT_EQ(room->Window()->PropUseType(), enPropUseType::SpecifyHeroInstance);
    std::vector<int> heroes;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        // Gathered in table order, which the window must follow, as the two lists are compared
        // element by element.
        if (item->itemType == enItemType::Hero) heroes.push_back(id);
    }
    std::vector<int> listed;
    engine::Node* heroCell = nullptr;
    for (const auto& child : room->Window()->ListNode()->Children()) {
        // Destroyed children can still stand in the list, so they are passed over, as are children
        // that carry no cell.
        auto* cell = child->IsDestroyed() ? nullptr : child->GetComponent<PrePropUseCellOfStoreroom>();
        if (cell == nullptr) continue;
        listed.push_back(cell->itemId);
        EXPECT_EQ(cell->itemCount->GetText(), "x1");
        // Keeps the node of the wanted hero for the tap below, which comes before anything else is
        // pressed.
        if (cell->itemId == heroId) heroCell = &*child;
    }
    EXPECT_EQ(listed, heroes);
    EXPECT_EQ(room->usedPropId, heroes.front());
    EXPECT_EQ(Text("PropUsePanel/PropDisplayInterface/PropNameAndImage/PropImage/BgImage/PropQuantity"), "x1");
    EXPECT_TRUE(scene->Shown(window + "PropArea/SingleUseButton"));
    EXPECT_FALSE(scene->Shown(window + "PropArea/UseButton"));
    ASSERT_NE(heroCell, nullptr);
    ASSERT_TRUE(scene->App().Tap(*heroCell));
    EXPECT_EQ(room->usedPropId, heroId);

    // Its single use asks for the confirmation, which closes on a tap beside it.
    ASSERT_TRUE(scene->App().TapPath(window + "PropArea/SingleUseButton"));
    scene->Frames(1);
    ASSERT_TRUE(Shown("SelectPanel"));
    EXPECT_EQ(Text("SelectPanel/Window/PromptText"), "请确认，是否指定下次战神副本为以下战神的副本？");
    EXPECT_TRUE(Shown("SelectPanel/Window/BgImage"));
    EXPECT_EQ(Text("SelectPanel/Window/Buttons/Button0/Text"), "取消");
    EXPECT_EQ(Text("SelectPanel/Window/Buttons/Button1/Text"), "确定");
    // The point lies beside the dialog's window. The tap closes the dialog without confirming, so
    // both scrolls remain.
    scene->App().TapScreen({40, 540});
    scene->Frames(1);
    EXPECT_FALSE(Shown("SelectPanel"));
    EXPECT_EQ(Owned(scroll), 2);

    ASSERT_TRUE(scene->App().TapPath(window + "PropArea/SingleUseButton"));
    scene->Frames(1);
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(Prompt(), "战神副本卷轴使用成功！");
    EXPECT_EQ(Owned(scroll), 1);
    // -1 means that no hero dungeon is assigned.
    EXPECT_NE(PlayerDatas::assignmentHeroDungeonsId, -1);
    EXPECT_EQ(Text("DetailInterface/PrePropDetail/PropNameAndImage/PropQuantity"), "x1");
    // One scroll left: the window stays for it, with the hero still chosen.
    ASSERT_TRUE(room->Window()->Shown());
    // The choice survives the use, so the next tap asks about the same hero without choosing
    // again.
    EXPECT_EQ(room->usedPropId, heroId);

    ASSERT_TRUE(scene->App().TapPath(window + "PropArea/SingleUseButton"));
    scene->Frames(1);
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/SelectPanel/Window/Buttons/Button1"));
    EXPECT_EQ(Prompt(), "使用失败，有未挑战的指定战神副本!");
    // The refusal comes only after the confirmation, and it must not cost the scroll.
    EXPECT_EQ(Owned(scroll), 1);
}

TEST_F(StoreroomTest, AOneButtonDialogOpenedWithoutBackgroundClosingIgnoresATapBesideIt) {
    Open();
    // -1 is no button's index, so it stands for not answered yet.
    int answered = -1;
    // The last argument turns off closing by a tap on the background. The callback writes to a
    // local by reference, so the dialog has to be answered before the test returns.
    room->ShowSelectPanel("只有一个按钮", "确  定", [&](int i) { answered = i; }, false);
    scene->Frames(1);
    EXPECT_FALSE(Shown("SelectPanel/Window/Buttons/Button1"));
    // The same point that closes the scroll's dialog in the test above.
    scene->App().TapScreen({40, 540});
    scene->Frames(1);
    EXPECT_TRUE(Shown("SelectPanel"));
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/SelectPanel/Window/Buttons/Button0"));
    // The callback receives the index of the pressed button, and a single button is number 0.
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(Shown("SelectPanel"));
}

}  // namespace
