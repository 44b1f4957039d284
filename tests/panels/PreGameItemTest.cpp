/*
 * Checks the cell that shows one item with its count, from filling it to what a tap on it does.
 * Each test starts with a hero and a potion in the static item table and one cell under a
 * "Rewards" row. The tests fill the cell by id and count or with a ready stack, read its widgets,
 * then tap it by node path and see where the tap goes: the caller's callback, the static hero
 * preview hook or the select panel. Table and hook outlive a test, so TearDown clears both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PanelFixture.h"
#include "data/GameDatas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "shell/PreGameItem.h"

namespace {

using panelstest::PanelTest;

constexpr int kHeroId = 125;
constexpr int kPotionId = 72;

class PreGameItemTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The table is static, so it is emptied before the two records go in; whatever an earlier
        // test left must not mix with them.
        GameDatas::ClearGameDatas();
        auto hero = std::make_unique<HeroData>();
        hero->itemId = kHeroId;
        hero->itemType = enItemType::Hero;
        hero->itemName = "白骑士·艾琳";
        hero->itemQuality = enItemQuality::SSR;
        hero->itemDescription = "霜原上的白骑士";
        // The pointer is moved into the insert, so hero must not be used after this line.
        GameDatas::gameItemDatas.insert(kHeroId, std::move(hero));
        auto potion = std::make_unique<ItemData>();
        potion->itemId = kPotionId;
        potion->itemType = enItemType::ExpPotion;
        potion->itemName = "初级经验药水";
        potion->itemQuality = enItemQuality::R;
        potion->itemDescription = "使用后英雄获得100点经验。\r\n可在英雄详情中使用。";
        GameDatas::gameItemDatas.insert(kPotionId, std::move(potion));

        // Cells side by side in a row, as a reward list shows them.
        row = app->Root().CreateChild("Rewards", 0);
        row->SetSizeDelta({900, 260});
        cell = PreGameItem::Create(*row);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use cell
        // without checking it again.
        ASSERT_NE(cell, nullptr);
    }
    void TearDown() override {
        // The hook is static and the tests' lambdas capture locals by reference; left in place, a
        // later tap could call into a finished test.
        PreGameItem::openHeroPreview = nullptr;
        GameDatas::ClearGameDatas();
        PanelTest::TearDown();
    }
    engine::Node* row = nullptr;
    PreGameItem* cell = nullptr;
};

TEST_F(PreGameItemTest, FilledByIdAndCountItShowsAnItemThePlayerDoesNotOwn) {
    // The player owns none of these, so the stack checked below has to come from the id and count
    // alone.
    ASSERT_TRUE(PlayerDatas::playerOrdinaryItemDatas.find(kPotionId) == nullptr);
    cell->SetDatas(kPotionId, 7);
    ASSERT_TRUE(cell->playerItemData);
    EXPECT_EQ(cell->playerItemData->itemId, kPotionId);
    EXPECT_EQ(cell->playerItemData->itemCount(), 7);
    // The frame follows the quality: R gives kuang_1 here, SSR gives kuang_3 in the next test.
    EXPECT_EQ(cell->itemBkImage->PicturePath(), "ArrayPanelHeroImages/kuang_1");
    EXPECT_EQ(cell->itemImage->PicturePath(), "ItemImages/72");
    EXPECT_EQ(cell->itemNameText->GetText(), "初级经验药水");
    EXPECT_EQ(cell->countText->GetText(), "x7");
    // The result is dereferenced at once, so the colour table must still hold R after the
    // ClearGameDatas in SetUp.
    const GameColor r = *GameDatas::qualityColors.find(enItemQuality::R);
    EXPECT_EQ(cell->itemNameText->color, engine::Color::FromBytes(r.r, r.g, r.b, r.a));
}

TEST_F(PreGameItemTest, AStackIsShownAsItIsAndHandedToTheCallbackOnATap) {
    auto stack = std::make_shared<PlayerItemData>(kHeroId, 1);
    std::shared_ptr<PlayerItemData> tapped;
    cell->SetDatas(stack, [&tapped](const std::shared_ptr<PlayerItemData>& s) { tapped = s; });
    EXPECT_EQ(cell->itemBkImage->PicturePath(), "ArrayPanelHeroImages/kuang_3");
    EXPECT_EQ(cell->countText->GetText(), "x1");
    bool previewed = false;
    PreGameItem::openHeroPreview = [&previewed](const std::shared_ptr<PlayerHeroData>&) { previewed = true; };
    ASSERT_TRUE(app->TapPath("Rewards/PreGameItem"));
    // Comparing shared pointers compares addresses: the cell must hand back this very stack, not
    // an equal copy.
    EXPECT_EQ(tapped, stack);
    EXPECT_FALSE(previewed);  // the user's callback replaces the default
    EXPECT_EQ(Clicks(), 0);   // sounds are not loaded in the first frames: skipped, not queued
}

TEST_F(PreGameItemTest, WithoutACallbackAHeroIsPreviewedAndAPropDescribed) {
    // Without loaded sounds the click count would stay at 0, as the test above shows.
    LoadAllSounds();
    std::shared_ptr<PlayerHeroData> preview;
    PreGameItem::openHeroPreview = [&preview](const std::shared_ptr<PlayerHeroData>& hero) { preview = hero; };
    cell->SetDatas(kHeroId, 1);
    ASSERT_TRUE(app->TapPath("Rewards/PreGameItem"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->itemId, kHeroId);
    EXPECT_EQ(preview->bagPosnr, -2);
    EXPECT_FALSE(Shown(panels.selectPanel));
    EXPECT_EQ(Clicks(), 1);

    // The same cell is filled again, so the tap must now follow the potion and not the hero shown
    // before.
    cell->SetDatas(kPotionId, 3);
    Frames(6);
    ASSERT_TRUE(app->TapPath("Rewards/PreGameItem"));
    SelectPanel& select = *panels.selectPanel;
    ASSERT_TRUE(Shown(&select));
    EXPECT_EQ(select.promptText->GetText(), "使用后英雄获得100点经验。\r\n可在英雄详情中使用。");
    EXPECT_EQ(select.ButtonCount(), 1);
    EXPECT_EQ(select.buttonTextList[0]->GetText(), "确  定");
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(PreGameItemTest, CellsClonedFromATemplateAnswerForThemselves) {
    cell->SetDatas(kPotionId, 1);
    // The argument is the parent: the copy lands under the row, beside the template, hence the
    // path "Rewards/Copy".
    engine::Node* copy = cell->Owner()->Instantiate(row);
    copy->SetName("Copy");
    // Moved aside so that the tap below lands on the copy and not on the template in the same
    // place.
    copy->SetAnchoredPosition({200, 0});
    auto* second = copy->GetComponent<PreGameItem>();
    ASSERT_NE(second, nullptr);
    std::shared_ptr<PlayerItemData> tapped;
    second->SetDatas(kHeroId, 2, [&tapped](const std::shared_ptr<PlayerItemData>& s) { tapped = s; });
    EXPECT_EQ(cell->countText->GetText(), "x1");  // the template kept its own texts
    EXPECT_EQ(second->countText->GetText(), "x2");
    ASSERT_TRUE(app->TapPath("Rewards/Copy"));
    ASSERT_TRUE(tapped);
    EXPECT_EQ(tapped->itemId, kHeroId);
}

TEST_F(PreGameItemTest, AnUnknownItemShowsItsCountAndNoName) {
    // SetUp adds only 125 and 72, so 9999 has no record; the count comes from the call and can
    // still be shown.
    cell->SetDatas(9999, 4);
    EXPECT_EQ(cell->itemNameText->GetText(), "");
    EXPECT_EQ(cell->itemImage->PicturePath(), "");
    EXPECT_EQ(cell->countText->GetText(), "x4");
    ASSERT_TRUE(app->TapPath("Rewards/PreGameItem"));  // nothing to describe
    EXPECT_FALSE(Shown(panels.selectPanel));
}

}  // namespace
