// The shops as a player uses them: tabs, gold and video purchases, the renewal by video, the countdown
// and the tab red dots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/inventory/StorePanel.h"
#include "shell/AndroidAdController.h"
#include "support/ScreenScene.h"
#include "support/ShotsDir.h"

namespace {

// Drives the shop screen in a full scene, by taps on node paths, and checks both what the nodes
// show and what the player records hold. SetUp runs the timer once and sets the renewal times to
// now, so a test starts with drawn offers and a whole countdown. A test usually picks a table row
// with RowOf, makes it the shop's only good with Offer, and only then calls Open, so that the
// first grid already shows it. Live and Owned read the records, Text and Shown the nodes, and
// Prompt the last message. Some tests edit a row of the goods table itself, and do so before
// Offer, which sorts offers by that table.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_store_");
        // A new player's shops are renewed by the first run of the timer.
        GameCore::CheckTimerOnce();
        // Each shop renewed just now, so its countdown starts from its whole interval.
        for (auto& [shop, at] : PlayerDatas::playerShopData->lastAutoRefreshGoodsTime) at = GameCore::GetCurrentDateTime();
        // The panel is fetched before it is opened, and the same pointer is still read after
        // closing and opening again, so tests keep it for their whole run.
        store = scene->Stack().Get<StorePanel>();
        ASSERT_NE(store, nullptr);
    }
    // Replaces a shop's offers by exactly these goods (table rows), not sold and without ads.
    void Offer(enShopType shop, const std::vector<int>& goodsIds) {
        auto& offers = PlayerDatas::playerShopData->playerShopGoodsDatas;
        // Erasing while the loop walks the container could break its iterator, so the ids are
        // collected first and erased afterwards.
        std::vector<int> drop;
        for (const auto& [id, o] : offers) {
            // The lookup is used without a null check, so each live offer must have its row in the
            // goods table.
            if (GameDatas::shopGoodsDatas.find(id)->shopType == shop) drop.push_back(id);
        }
        for (int id : drop) offers.erase(id);
        // A fresh record replaces whatever stood under that id, so sold marks and counted videos
        // from before do not carry over.
        for (int id : goodsIds) offers.insert_or_assign(id, PlayerShopGoodsData(id));
    }
    // The first table row of that shop paid that way.
    static int RowOf(enShopType shop, enBuyType buy, int consume = -1) {
        for (const auto& [id, g] : GameDatas::shopGoodsDatas) {
            // A negative consume accepts any price, while RowOf(RareShop, ViewAd, 3) takes only a
            // good that costs exactly three videos.
            if (g.shopType == shop && g.buyType == buy && (consume < 0 || g.buyConsumeCount == consume)) return id;
        }
        // Tests that ask for an exact count check for this -1 before they look the row up.
        return -1;
    }
    // The default argument names no shop, which opens the resource shop. One frame runs after the
    // push because work such as clearing the shown tab's dot happens there.
    void Open(engine::ScreenArgs args = engine::ScreenArgs(0)) {
        scene->Stack().Push("StorePanel", std::move(args));
        scene->Frames(1);
    }
    std::string Text(const std::string& path) {
        engine::Node* n = scene->App().FindPath("StorePanel/" + path);
        return n != nullptr && n->GetComponent<engine::Text>() ? n->GetComponent<engine::Text>()->GetText() : "<none>";
    }
    bool Shown(const std::string& path) { return scene->Shown("StorePanel/" + path); }
    // This reads the text without asking whether the prompt is visible, so an older message can
    // still be there. The checks on the records beside it tell whether the purchase really
    // happened.
    std::string Prompt() { return scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(); }
    // Cells are named after the table row and not after their place in the grid: row 12 is the
    // node Goods12.
    bool TapGood(int goodsId) { return scene->App().TapPath("StorePanel/Goods/Content/Goods" + std::to_string(goodsId)); }
    bool TapBuy() { return scene->App().TapPath("StorePanel/Detail/BuyButton"); }
    // Null when the row is not on offer. It is looked up anew at each call, so no test relies on a
    // record pointer kept across a renewal.
    const PlayerShopGoodsData* Live(int goodsId) { return PlayerDatas::playerShopData->playerShopGoodsDatas.find(goodsId); }
    // Counts only ordinary stacks, and a stack that does not exist counts as 0. Equipment pieces
    // are kept in a list of their own.
    int Owned(int itemId) {
        auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
        return s != nullptr && *s ? (*s)->itemCount() : 0;
    }
    // Plays the sponsor video to its end.
    void WatchVideo(InterfaceManager& bridge) {
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        ASSERT_TRUE(bridge.sponsorVideoPanel->IsShowing());
        // The bound is 60 * 16 = 960 frames, 16 seconds at 60 frames a second, so a video that
        // never ends cannot hang the test.
        for (int i = 0; i < 60 * 16 && bridge.sponsorVideoPanel->IsShowing(); ++i) scene->Frames(1);
        // Two more frames run once the player has closed, before the caller looks at the reward.
        scene->Frames(2);
    }
    void Shot(const std::string& name) {
        // The result is dropped, so a picture that cannot be saved does not fail the test.
        fktest::SaveShot(scene->App(), name);
    }
    std::unique_ptr<fktest::ScreenScene> scene;
    StorePanel* store = nullptr;
};

// Three openings in a row: without a shop, with the rare shop, and without one again. The last
// shows that a shop given once is not remembered.
TEST_F(StoreTest, OpensOnTheResourceShopOrOnTheShopItIsGivenWithTheHighlightOnIt) {
    Open();
    EXPECT_EQ(store->chooseEnShopType, enShopType::ResourceShop);
    EXPECT_TRUE(Shown("Tabs/ResourceButton/Selected"));
    for (PreStoreItem* c : store->Cells()) {
        EXPECT_EQ(GameDatas::shopGoodsDatas.find(c->playerShopGoodsData.goodsId)->shopType, enShopType::ResourceShop);
    }
    EXPECT_FALSE(Shown("Detail"));
    ASSERT_TRUE(scene->App().TapPath("StorePanel/TopBar/BackButton"));
    scene->Frames(1);

    // From a strategy tip, on the rare shop; then again from the hub, on the resource shop.
    Open(engine::ScreenArgs(0, enShopType::RareShop));
    EXPECT_EQ(store->chooseEnShopType, enShopType::RareShop);
    EXPECT_TRUE(Shown("Tabs/RareButton/Selected"));
    EXPECT_FALSE(Shown("Tabs/ResourceButton/Selected"));
    // Without this check the loop below would pass on an empty grid.
    ASSERT_FALSE(store->Cells().empty());
    for (PreStoreItem* c : store->Cells()) {
        EXPECT_EQ(GameDatas::shopGoodsDatas.find(c->playerShopGoodsData.goodsId)->shopType, enShopType::RareShop);
    }
    scene->Stack().Pop();
    scene->Frames(1);
    Open();
    EXPECT_EQ(store->chooseEnShopType, enShopType::ResourceShop);
    EXPECT_TRUE(Shown("Tabs/ResourceButton/Selected"));
    EXPECT_FALSE(Shown("Tabs/RareButton/Selected"));
}

TEST_F(StoreTest, TheEquipmentShopListsItsGoodsBySlot) {
    Open();
    ASSERT_TRUE(scene->App().TapPath("StorePanel/Tabs/EquipmentButton"));
    // Starts at -1 so that the first cell has nothing to fall behind.
    int last = -1;
    ASSERT_FALSE(store->Cells().empty());
    for (PreStoreItem* c : store->Cells()) {
        const int item = GameDatas::shopGoodsDatas.find(c->playerShopGoodsData.goodsId)->itemId;
        // The slot is reached in steps: the cell's goods id gives the table row, the row gives the
        // item, and the item's equipment data gives the position.
        const int slot = EnumValue(GameDatas::FindEquipmentData(item)->position);
        // Equal slots may follow each other: 0, 0, 2 passes, while 2, 0 fails at the second cell.
        EXPECT_GE(slot, last);
        last = slot;
    }
    EXPECT_TRUE(Shown("Tabs/EquipmentButton/Selected"));
}

TEST_F(StoreTest, AGoldGoodNeedsTheGoldThenIsSoldOnceAndShowsItsMark) {
    const int row = RowOf(enShopType::ResourceShop, enBuyType::Gold);
    const ShopGoodsData& good = *GameDatas::shopGoodsDatas.find(row);
    Offer(enShopType::ResourceShop, {row});
    Open();
    // The player has to start poorer than the price, or the first tap would buy the good and the
    // refusal would go untested.
    ASSERT_LT(GameCore::GetPlayerGold(), good.buyConsumeCount);
    // Noted first because the player may already own some of the item. Later checks compare with
    // this count.
    const int before = Owned(good.itemId);
    ASSERT_TRUE(TapGood(row));
    EXPECT_TRUE(Shown("Detail"));
    EXPECT_TRUE(Shown("Goods/Content/Goods" + std::to_string(row) + "/IsChoose"));
    EXPECT_EQ(Text("Detail/BuyButton/PriceText"), std::to_string(good.buyConsumeCount));
    EXPECT_TRUE(Shown("Detail/BuyButton/GoldTip"));
    EXPECT_FALSE(Shown("Detail/BuyButton/WatchTvTip"));
    ASSERT_TRUE(TapBuy());
    EXPECT_EQ(Prompt(), "金币不足");
    // A refused purchase must leave both the offer and the stock as they were.
    EXPECT_FALSE(Live(row)->isSold);
    EXPECT_EQ(Owned(good.itemId), before);

    GameCore::AddPlayerItem(GameDatas::goldItemId, good.buyConsumeCount + 5);
    // The good is not tapped again: the refusal left it selected, so the buy button is still
    // there.
    ASSERT_TRUE(TapBuy());
    EXPECT_EQ(Prompt(), "购买成功");
    EXPECT_TRUE(Live(row)->isSold);
    // With a price of 300 the player is given 305 and keeps 5. The exact 5 holds only because a
    // new player starts without gold.
    EXPECT_EQ(GameCore::GetPlayerGold(), 5);
    EXPECT_EQ(Owned(good.itemId), before + good.sellCount());
    EXPECT_EQ(Text("TopBar/Gold/GoldCountText"), "5");
    // The grid was rebuilt: the selection is gone and the good carries its sold mark.
    EXPECT_FALSE(Shown("Detail"));
    EXPECT_TRUE(Shown("Goods/Content/Goods" + std::to_string(row) + "/SoldImage"));
    // A sold good can still be chosen and looked at, but its detail no longer offers the button.
    ASSERT_TRUE(TapGood(row));
    EXPECT_TRUE(Shown("Detail"));
    EXPECT_FALSE(Shown("Detail/BuyButton"));
}

TEST_F(StoreTest, ARareGoodOfThreeVideosAdvancesOneAndTwoThenIsBoughtByTheThird) {
    InterfaceManager& bridge = scene->Bridge();
    const int row = RowOf(enShopType::RareShop, enBuyType::ViewAd, 3);
    ASSERT_GE(row, 0);
    const ShopGoodsData& good = *GameDatas::shopGoodsDatas.find(row);
    Offer(enShopType::RareShop, {row});
    Open(engine::ScreenArgs(0, enShopType::RareShop));
    // Noted so that the end of the test can show that videos, and no gold, paid for the good.
    const int gold = GameCore::GetPlayerGold();
    const int before = Owned(good.itemId);
    ASSERT_TRUE(TapGood(row));
    // The leading space is part of the text the button shows, here and after each video.
    EXPECT_EQ(Text("Detail/BuyButton/PriceText"), " 0 / 3");
    EXPECT_TRUE(Shown("Detail/BuyButton/WatchTvTip"));
    EXPECT_FALSE(Shown("Detail/BuyButton/GoldTip"));
    // The good is tapped once, before the loop, so the selection has to survive the first two
    // videos for the next tap on the button to work.
    for (int seen = 1; seen <= 3; ++seen) {
        ASSERT_TRUE(TapBuy()) << seen;
        WatchVideo(bridge);
        // The progress is read only after videos one and two, as " 1 / 3" and " 2 / 3". The third
        // one completes the purchase, which is checked after the loop.
        if (seen < 3) {
            EXPECT_EQ(Text("Detail/BuyButton/PriceText"), " " + std::to_string(seen) + " / 3");
            EXPECT_FALSE(Live(row)->isSold);
            if (seen == 2) Shot("shop-rare-2of3.png");
        }
    }
    EXPECT_TRUE(Live(row)->isSold);
    EXPECT_EQ(Prompt(), "购买成功");
    EXPECT_EQ(GameCore::GetPlayerGold(), gold);
    EXPECT_EQ(Owned(good.itemId), before + good.sellCount());
    // Each video watched to its end counts for the day, including the two that did not yet buy
    // anything.
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCountToday, 3);
}

TEST_F(StoreTest, AVideoClosedEarlyOrMissingChangesNothingAndSaysWhy) {
    InterfaceManager& bridge = scene->Bridge();
    // The number of videos does not matter here, since none of them is completed.
    const int row = RowOf(enShopType::RareShop, enBuyType::ViewAd);
    Offer(enShopType::RareShop, {row});
    Open(engine::ScreenArgs(0, enShopType::RareShop));
    ASSERT_TRUE(TapGood(row));
    ASSERT_TRUE(TapBuy());
    // 180 frames are about 3 seconds, so the video is still playing when its close handler is
    // called directly.
    scene->Frames(60 * 3);
    bridge.sponsorVideoPanel->OnCloseButtonClick();
    scene->Frames(2);
    auto* select = scene->Stack().Find<SelectPanel>();
    ASSERT_TRUE(select->IsShowing());
    EXPECT_EQ(select->promptText->GetText(), GameDatas::NoUserRewardString);
    EXPECT_EQ(Live(row)->viewAdCount(), 0);
    // Answering the dialog closes it, so the next IsShowing check can only be met by a newly
    // opened one.
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button0"));

    // No video loaded at all: the native layer starts over without its ad network (its messages still
    // reach the game).
    auto& native = platform::NativeActivity::Instance();
    native.Reset();
    // The sink is set after the reset, so messages are again delivered from the scene's root. It
    // holds this, so it may be called only while the fixture lives.
    native.SetMessageSink([this](const platform::NativeMessage& m) { DeliverNativeMessage(scene->App().Root(), m); });
    ASSERT_TRUE(TapBuy());
    scene->Frames(2);
    ASSERT_TRUE(select->IsShowing());
    EXPECT_EQ(select->promptText->GetText(), GameDatas::NoRewardVedioAd);
    // Still 0: neither the video closed early nor the missing one was counted.
    EXPECT_EQ(Live(row)->viewAdCount(), 0);
    EXPECT_FALSE(Live(row)->isSold);
}

// The buy type decides the payment, not the shop: a video good moved into the resource shop (the
// content check refuses such a table, the screen still pays it with its video).
TEST_F(StoreTest, AVideoGoodOutsideTheRareShopIsBoughtWithItsVideo) {
    InterfaceManager& bridge = scene->Bridge();
    const int row = RowOf(enShopType::RareShop, enBuyType::ViewAd, 1);
    ASSERT_GE(row, 0) << "the rare shop sells nothing for one video";
    ShopGoodsData& good = *GameDatas::shopGoodsDatas.find(row);
    // The row is moved before Offer runs, because Offer drops offers by the shop in the table. An
    // offer of this row drawn earlier is then removed as a resource good and made anew.
    good.shopType = enShopType::ResourceShop;
    Offer(enShopType::ResourceShop, {row});
    Open();
    ASSERT_TRUE(TapGood(row));
    EXPECT_EQ(Text("Detail/BuyButton/PriceText"), " 0 / 1");
    ASSERT_TRUE(TapBuy());
    WatchVideo(bridge);
    EXPECT_TRUE(Live(row)->isSold);
    EXPECT_EQ(Prompt(), "购买成功");
    // Compared with the bare amount, so the player must own none of the item at the start.
    EXPECT_EQ(Owned(good.itemId), good.sellCount());
}

TEST_F(StoreTest, AGoldGoodInTheRareShopIsBoughtForGoldWithoutAVideo) {
    scene->Bridge();
    // A good that is not gold itself, so the gold left is the price's doing alone.
    int row = -1;
    for (const auto& [id, g] : GameDatas::shopGoodsDatas) {
        // There is no break, so the test for row < 0 is what keeps the first match.
        if (row < 0 && g.shopType == enShopType::RareShop && g.buyType == enBuyType::ViewAd &&
            g.itemId != GameDatas::goldItemId)
            row = id;
    }
    ASSERT_GE(row, 0);
    ShopGoodsData& good = *GameDatas::shopGoodsDatas.find(row);
    good.buyType = enBuyType::Gold;
    // The same field counts videos for a video good and coins for a gold good, so the price must
    // be set along with the type. Here 1000 - 700 leaves 300.
    good.buyConsumeCount = 700;
    Offer(enShopType::RareShop, {row});
    GameCore::AddPlayerItem(GameDatas::goldItemId, 1000);
    Open(engine::ScreenArgs(0, enShopType::RareShop));
    ASSERT_TRUE(TapGood(row));
    EXPECT_EQ(Text("Detail/BuyButton/PriceText"), "700");
    ASSERT_TRUE(TapBuy());
    scene->Frames(1);
    EXPECT_FALSE(scene->Shown("InterfaceManager/SponsorVideoPanel"));
    EXPECT_TRUE(Live(row)->isSold);
    EXPECT_EQ(GameCore::GetPlayerGold(), 300);
}

// A piece of equipment is granted once, whatever the good's amount: the cell and the detail say 1.
TEST_F(StoreTest, AnEquipmentGoodShowsTheOnePieceItGrants) {
    int row = -1;
    for (const auto& [id, g] : GameDatas::shopGoodsDatas) {
        // Each match overwrites the last, so the final equipment row is taken. Any row of that
        // shop would do.
        if (g.shopType == enShopType::EquipmentShop) row = id;
    }
    ShopGoodsData& good = *GameDatas::shopGoodsDatas.find(row);
    // The amount is raised to 3 so that the 1 shown below cannot come from the table.
    good.set_sellCount(3);
    Offer(enShopType::EquipmentShop, {row});
    Open(engine::ScreenArgs(0, enShopType::EquipmentShop));
    EXPECT_EQ(Text("Goods/Content/Goods" + std::to_string(row) + "/NumText"), "X1");
    ASSERT_TRUE(TapGood(row));
    EXPECT_EQ(Text("Detail/NumText"), "1");
}

TEST_F(StoreTest, AVideoRenewsTheShownShopAndRestartsItsCountdown) {
    InterfaceManager& bridge = scene->Bridge();
    const int rare = RowOf(enShopType::RareShop, enBuyType::ViewAd);
    Offer(enShopType::RareShop, {rare});
    // The only rare offer is marked sold, so a grid without sold goods can only come from a
    // renewal.
    PlayerDatas::playerShopData->playerShopGoodsDatas.find(rare)->isSold = true;
    const auto othersBefore = PlayerDatas::playerShopData->playerShopGoodsDatas.size();
    Open(engine::ScreenArgs(0, enShopType::RareShop));
    // The interval is kept in hours: 8 hours would give 28800 seconds. The cast drops any fraction
    // of a second.
    const int interval = static_cast<int>(GameDatas::RefreshShopSpaceTimes.at(enShopType::RareShop) * 3600.0f);
    scene->PassSeconds(100);
    scene->Frames(1);
    EXPECT_EQ(Text("Bottom/ResetTextTip"), StorePanel::ConvertSecondsToHMS(interval - 100) + " 后重置");
    ASSERT_TRUE(scene->App().TapPath("StorePanel/Bottom/ResetButton"));
    WatchVideo(bridge);
    EXPECT_EQ(Text("Bottom/ResetTextTip"), StorePanel::ConvertSecondsToHMS(interval) + " 后重置");
    // New offers, none sold; the other shops kept theirs.
    ASSERT_FALSE(store->Cells().empty());
    for (PreStoreItem* c : store->Cells()) EXPECT_FALSE(Live(c->playerShopGoodsData.goodsId)->isSold);
    // The total covers the offers of all shops. With 20 before and 6 new rare cells, at least 20 -
    // 1 + 6 = 25 must remain, and fewer would mean that another shop lost goods.
    EXPECT_GE(PlayerDatas::playerShopData->playerShopGoodsDatas.size(), othersBefore - 1 + store->Cells().size());
}

TEST_F(StoreTest, TheCountdownReachingZeroShowsTheRenewedGoodsAndLightsTheOtherTabs) {
    Open();
    for (const char* dot : {"Resource", "Equipment", "Prop", "Rare"}) {
        // Renewed by the first timer run, none seen yet except the shown one (cleared in the first frame).
        EXPECT_EQ(Shown(std::string("Tabs/") + dot + "Button/RedDot"), std::string(dot) != "Resource") << dot;
    }
    ASSERT_TRUE(scene->App().TapPath("StorePanel/Tabs/PropButton"));
    scene->Frames(1);
    EXPECT_FALSE(Shown("Tabs/PropButton/RedDot"));
    // The flag in the player records must go out too, not only the dot on the screen.
    EXPECT_FALSE(*PlayerDatas::playerShopData->shopIsPrompts.find(enShopType::PropShop));

    // The prop shop's goods, all marked sold, so the renewal is visible.
    for (auto& [id, o] : PlayerDatas::playerShopData->playerShopGoodsDatas) o.isSold = true;
    // The cells were built before the records changed, so they are redrawn by hand.
    store->ReFreshPanel();
    const int interval = static_cast<int>(GameDatas::RefreshShopSpaceTimes.at(enShopType::PropShop) * 3600.0f);
    // Stops 60 seconds short. The next two steps pass 59 and 1, which brings the countdown to
    // exactly zero.
    scene->PassSeconds(interval - 60);
    scene->Frames(1);
    EXPECT_EQ(Text("Bottom/ResetTextTip"), "00:01:00 后重置");
    scene->PassSeconds(59);
    scene->Frames(1);
    EXPECT_EQ(Text("Bottom/ResetTextTip"), "00:00:01 后重置");
    scene->PassSeconds(1);
    // The clock has to reach the end first: the timer run renews the shops, and the frames after
    // it let the open screen show the result.
    GameCore::CheckTimerOnce();
    scene->Frames(2);
    EXPECT_EQ(Text("Bottom/ResetTextTip"), StorePanel::ConvertSecondsToHMS(interval) + " 后重置");
    ASSERT_FALSE(store->Cells().empty());
    for (PreStoreItem* c : store->Cells()) {
        EXPECT_FALSE(c->isSoldImage->ActiveSelf());
        // The cell's mark and the record are checked separately, since either could be stale
        // without the other.
        EXPECT_FALSE(Live(c->playerShopGoodsData.goodsId)->isSold);
    }
    // Every shop was renewed: the shown one is seen at once, the others wait with their dot.
    EXPECT_FALSE(Shown("Tabs/PropButton/RedDot"));
    // This tab lost its dot in the first frame of the test, so the dot seen here comes from the
    // second renewal.
    EXPECT_TRUE(Shown("Tabs/ResourceButton/RedDot"));
    EXPECT_TRUE(Shown("Tabs/RareButton/RedDot"));
}

TEST_F(StoreTest, TheCountdownReadsWholeSeconds) {
    // The fraction is cut and not rounded, so 59.9 does not become a minute.
    EXPECT_EQ(StorePanel::ConvertSecondsToHMS(59.9), "00:00:59");
    // 3725 is 1 * 3600 + 2 * 60 + 5, and the .9 is dropped.
    EXPECT_EQ(StorePanel::ConvertSecondsToHMS(3725.9), "01:02:05");
}

TEST_F(StoreTest, TheGoldButtonOpensTheDungeonHubWhoseBackOpensTheShopAgain) {
    // Starts on another shop than the default, so the resource shop at the end proves a fresh
    // opening and not a remembered tab.
    Open(engine::ScreenArgs(0, enShopType::PropShop));
    ASSERT_TRUE(scene->App().TapPath("StorePanel/TopBar/Gold/GoldAddButton"));
    scene->Frames(1);
    EXPECT_EQ(scene->Stack().Top()->ScreenName(), std::string("GodDomainConqueredPanel"));
    ASSERT_TRUE(scene->App().TapPath("GodDomainConqueredPanel/TopBar/BackButton"));
    scene->Frames(1);
    EXPECT_EQ(scene->Stack().Top()->ScreenName(), std::string("StorePanel"));
    // Opened again, on the resource shop as every opening.
    EXPECT_EQ(store->chooseEnShopType, enShopType::ResourceShop);
    EXPECT_TRUE(store->IsShowing());
}

}  // namespace
