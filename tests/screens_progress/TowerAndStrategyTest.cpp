// The tower skin screen and the strategy tips as a player uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "engine/widgets/Image.h"
#include "screens/battle/BattleScreen.h"
#include "screens/campaign/GodDomainConqueredPanel.h"
#include "screens/progress/TowerSkinPanel.h"
#include "support/ScreenScene.h"

namespace {

// Runs against a fresh scene for each test, with the skin panel already opened by
// DoSelectTowerSkin and one frame run. The tests act through taps on node paths, then compare what
// the panel shows (cell texts, the hint) with what GameCore holds (unlocked skins, active tower,
// gold), so a change to node names breaks them as surely as a change to the rules.
class TowerSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_towers_");
        skins = scene->Stack().Get<TowerSkinPanel>();
        ASSERT_NE(skins, nullptr);
        skins->DoSelectTowerSkin();
        scene->Frames(1);
    }
    std::string TextAt(const std::string& path) {
        engine::Node* n = scene->App().FindPath("TowerSkinPanel/Skins/Content/" + path);
        return n != nullptr ? n->GetComponent<engine::Text>()->GetText() : "<none>";
    }
    std::string Hint() { return skins->promptText->GetText(); }
    // The id must be in the tower table, since the lookup result is dereferenced directly.
    const TowerData& Tower(int id) { return *GameDatas::towerDatas.find(id); }
    // The first locked skin paid with videos / with gold.
    int LockedOf(enTowerUnlockType type) {
        for (const auto& [id, t] : GameDatas::towerDatas) {
            if (t.unlockType == type && !GameCore::IsTowerUnlock(id)) return id;
        }
        // 0 means that no locked skin has this unlock type.
        return 0;
    }
    std::unique_ptr<fktest::ScreenScene> scene;
    TowerSkinPanel* skins = nullptr;
};

TEST_F(TowerSkinTest, UnlockedSkinsComeFirstThenLockedOnesEachById) {
    std::vector<int> expected;
    // Two passes over the same table build the expected order: unlocked skins first, then locked
    // ones, each group in table order. With ids 1, 2, 3 and only 2 locked, that gives 1, 3, 2.
    for (bool unlocked : {true, false}) {
        for (const auto& [id, t] : GameDatas::towerDatas) {
            if (GameCore::IsTowerUnlock(id) == unlocked) expected.push_back(id);
        }
    }
    EXPECT_EQ(skins->CellTowerIds(), expected);
    const int active = GameCore::GetActiveTowerId();
    EXPECT_EQ(TextAt("Skin" + std::to_string(active) + "/StatusButtonImage/Text"), "使用中");
    EXPECT_EQ(Hint(), "点击已解锁的皮肤并使用");
}

TEST_F(TowerSkinTest, AVideoSkinCountsItsViewsAndOpensAtTheLast) {
    InterfaceManager& bridge = scene->Bridge();
    const int id = LockedOf(enTowerUnlockType::Ad);
    ASSERT_NE(id, 0);
    const int needed = Tower(id).unlockValue;
    // With at least two views needed, the loop below passes through a partly paid state before the
    // one that unlocks.
    ASSERT_GE(needed, 2);
    const std::string cell = "Skin" + std::to_string(id);
    EXPECT_EQ(TextAt(cell + "/UnlockConditionRoot/UnlockConditionText"), "0/" + std::to_string(needed));
    // One round is one full video. If 3 are needed, the first round expects "1/3" and a hint with
    // 2 left; the third skips those checks, because the skin is then unlocked and the checks after
    // the loop apply.
    for (int seen = 1; seen <= needed; ++seen) {
        ASSERT_TRUE(scene->App().TapPath("TowerSkinPanel/Skins/Content/" + cell + "/StatusButtonImage")) << seen;
        ASSERT_TRUE(bridge.sponsorVideoPanel->IsShowing());
        // Waits for the video panel to hide by itself, for at most 960 frames, so a video that
        // never ends cannot hang the test.
        for (int i = 0; i < 60 * 16 && bridge.sponsorVideoPanel->IsShowing(); ++i) scene->Frames(1);
        scene->Frames(2);
        if (seen < needed) {
            EXPECT_EQ(TextAt(cell + "/UnlockConditionRoot/UnlockConditionText"),
                      std::to_string(seen) + "/" + std::to_string(needed));
            EXPECT_EQ(Hint(), "皮肤解锁还需观看" + std::to_string(needed - seen) + "次广告");
        }
    }
    EXPECT_TRUE(GameCore::IsTowerUnlock(id));
    EXPECT_EQ(Hint(), "皮肤已解锁，可点击皮肤使用");
    // Unlocking does not select the skin: its status reads as owned until the picture is tapped.
    EXPECT_EQ(TextAt(cell + "/StatusButtonImage/Text"), "已获取");
    // Put in use by a tap on its picture.
    ASSERT_TRUE(scene->App().TapPath("TowerSkinPanel/Skins/Content/" + cell + "/SkinImage"));
    EXPECT_EQ(GameCore::GetActiveTowerId(), id);
    EXPECT_EQ(TextAt(cell + "/StatusButtonImage/Text"), "使用中");
}

TEST_F(TowerSkinTest, GoldSkinsNeedTheGoldAndALockedPictureOnlyChangesTheHint) {
    const int id = LockedOf(enTowerUnlockType::Gold);
    ASSERT_NE(id, 0);
    const std::string cell = "TowerSkinPanel/Skins/Content/Skin" + std::to_string(id);
    const int active = GameCore::GetActiveTowerId();
    ASSERT_TRUE(scene->App().TapPath(cell + "/SkinImage"));
    EXPECT_EQ(Hint(), "请先解锁皮肤");
    EXPECT_EQ(GameCore::GetActiveTowerId(), active);

    // The refusal below only means something while the player holds less than the price.
    ASSERT_LT(GameCore::GetPlayerGold(), Tower(id).unlockValue);
    ASSERT_TRUE(scene->App().TapPath(cell + "/StatusButtonImage"));
    EXPECT_EQ(Hint(), "金币不足，暂无法解锁");
    EXPECT_FALSE(GameCore::IsTowerUnlock(id));

    // The full price is added to what the player already has, so the purchase must succeed. With
    // 120 held and a price of 500, the balance is 620 before the tap and 120 after it.
    GameCore::AddPlayerItem(GameDatas::goldItemId, Tower(id).unlockValue);
    const int gold = GameCore::GetPlayerGold();
    ASSERT_TRUE(scene->App().TapPath(cell + "/StatusButtonImage"));
    EXPECT_TRUE(GameCore::IsTowerUnlock(id));
    EXPECT_EQ(GameCore::GetPlayerGold(), gold - Tower(id).unlockValue);
}

TEST_F(TowerSkinTest, TheSkinInUseIsTheTowerOfTheNextBattle) {
    const int id = LockedOf(enTowerUnlockType::Gold);
    GameCore::AddPlayerItem(GameDatas::goldItemId, Tower(id).unlockValue);
    const std::string cell = "TowerSkinPanel/Skins/Content/Skin" + std::to_string(id);
    // The two taps do different jobs: the status button pays for the skin, the picture puts it in
    // use.
    ASSERT_TRUE(scene->App().TapPath(cell + "/StatusButtonImage"));
    ASSERT_TRUE(scene->App().TapPath(cell + "/SkinImage"));
    ASSERT_EQ(GameCore::GetActiveTowerId(), id);

    scene->Stack().Push("BattleScreen", engine::ScreenArgs(0, BattleStart{enBattleType::GameLevel, 1}));
    scene->Frames(2);
    engine::Node* battle = scene->App().FindPath("BattleScreen");
    ASSERT_NE(battle, nullptr);
    std::vector<engine::Image*> images;
    // Searches every image under the battle screen, so the check depends on the picture's path,
    // which ends in the tower id, and not on where the tower sits in the tree.
    battle->GetComponentsInChildren<engine::Image>(images);
    const std::string skin = "BattlePanel/TowerSkin/" + std::to_string(id);
    const bool shown = std::any_of(images.begin(), images.end(), [&](engine::Image* i) { return i->PicturePath() == skin; });
    EXPECT_TRUE(shown) << "no picture " << skin << " in the battle";
}

// The panel is fetched but not opened here, because the tests put their own rows into the shared
// strategyDataList first and ShowPanel then builds the list from them.
class StrategyTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_strategy_");
        tips = scene->Stack().Get<StrategyPanel>();
        ASSERT_NE(tips, nullptr);
    }
    std::unique_ptr<fktest::ScreenScene> scene;
    StrategyPanel* tips = nullptr;
};

TEST_F(StrategyTest, RowsStackFromTheTopAndTheContentIsAsTallAsThey) {
    // The number beside each text is the target id that TargetOf resolves; 0 has no target, so
    // that row gets no button.
    GameDatas::strategyDataList = {{"有按钮的诀窍", 2}, {"没有按钮的诀窍", 0}, {"另一条有按钮的诀窍", 8}};
    tips->ShowPanel();
    scene->Frames(1);
    // Rows with a button are 120 tall and those without 60, each with a gap of 10, below the first
    // 80 units: 80 + 260 + 70 = 410.
    EXPECT_FLOAT_EQ(tips->contentTransfrom->Size().y, 80 + (120 + 10) * 2 + (60 + 10));
    // Tip1 is the second row, so it starts below the top 80 and one full row with its gap, at
    // -210.
    EXPECT_FLOAT_EQ(scene->App().FindPath("StrategyPanel/Window/List/Content/Tip1")->AnchoredPosition().y, -80 - 130);
    EXPECT_FALSE(scene->Shown("StrategyPanel/Window/List/Content/Tip1/GoButton"));
    EXPECT_TRUE(scene->Shown("StrategyPanel/Window/List/Content/Tip2/GoButton"));

    ASSERT_TRUE(scene->App().TapPath("StrategyPanel/Window/CloseButton"));
    // Closing removes the rows and keeps the header.
    EXPECT_EQ(tips->contentTransfrom->ChildCount(), 1u);
    EXPECT_EQ(tips->contentTransfrom->Child(0)->Name(), "Header");
    EXPECT_FALSE(tips->IsOpen());
}

TEST_F(StrategyTest, AGoButtonOpensItsScreenOverTheTipsAndBackReturnsToThem) {
    // Rows are named by position, screens are chosen by id: Tip0 holds id 2 and leads to the
    // dungeon hub, Tip1 holds id 8 and leads to the sanctuary.
    GameDatas::strategyDataList = {{"副本", 2}, {"天赋", 8}, {"商店", 1}};
    tips->ShowPanel();
    scene->Frames(1);
    ASSERT_TRUE(scene->App().TapPath("StrategyPanel/Window/List/Content/Tip0/GoButton"));
    EXPECT_EQ(scene->Stack().OpenNames(), (std::vector<std::string>{"StrategyPanel", "GodDomainConqueredPanel"}));
    EXPECT_EQ(scene->Stack().Top()->Args().back, 0);
    // The dungeon hub opened with no hero goes back by closing: the tips are there again.
    ASSERT_TRUE(scene->App().TapPath("GodDomainConqueredPanel/TopBar/BackButton"));
    EXPECT_EQ(scene->Stack().OpenNames(), std::vector<std::string>{"StrategyPanel"});

    ASSERT_TRUE(scene->App().TapPath("StrategyPanel/Window/List/Content/Tip1/GoButton"));
    EXPECT_EQ(scene->Stack().Top()->ScreenName(), std::string("SanctuaryPanel"));
}

TEST(StrategyTargets, EveryIdLeadsWhereTheTipSays) {
    const struct {
        int id;
        const char* screen;
        int back;
    } cases[] = {{1, "StorePanel", 0},   {2, "GodDomainConqueredPanel", 0}, {3, "AncientBattlePanel", 0},
                 {4, "StoreroomPanel", 0}, {5, "RoadOfGuidancePanel", 0},  {6, "PlayerHeroPanel", 0},
                 {7, "ArrayingHeroPanel", 3}, {8, "SanctuaryPanel", 0},    {9, "StorePanel", 0},
                 {10, "CallHeroPanel", 0}, {11, "StorePanel", 0},          {12, "StorePanel", 0}};
    for (const auto& c : cases) {
        const StrategyPanel::Target t = StrategyPanel::TargetOf(c.id);
        EXPECT_EQ(t.screen, c.screen) << c.id;
        EXPECT_EQ(t.args.back, c.back) << c.id;
    }
    // Several ids share StorePanel, so the screen name alone cannot tell them apart; the shop type
    // carried in the arguments does.
    EXPECT_EQ(*StrategyPanel::TargetOf(9).args.Get<enShopType>(), enShopType::RareShop);
    EXPECT_EQ(*StrategyPanel::TargetOf(1).args.Get<enShopType>(), enShopType::PropShop);
    // Ids just outside 1 to 12 give an empty screen name.
    EXPECT_TRUE(StrategyPanel::TargetOf(0).screen.empty());
    EXPECT_TRUE(StrategyPanel::TargetOf(13).screen.empty());
}

// Skipped unless the environment variable names a folder for the images.
TEST_F(StrategyTest, Screenshots) {
    const char* dir = std::getenv("FK_SCREENSHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "set FK_SCREENSHOT_DIR to save the screenshots";
    tips->ShowPanel();
    scene->Frames(1);
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/strategy-16x9.png"));
    tips->Close();
    scene->Stack().Push("TowerSkinPanel");
    scene->Frames(1);
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/towers-16x9.png"));
    // 1440 by 1080 is 4:3; the frames after the change run before the picture is taken.
    scene->App().SetScreenSize(1440, 1080);
    scene->Frames(2);
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/towers-4x3.png"));
}

}  // namespace
