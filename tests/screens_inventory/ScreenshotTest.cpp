// Screenshots of the storeroom and the shops with a late-game save at 16:9, 21:9 and 4:3, saved only
// when FK_SHOTS_DIR names a folder (for looking at them, not for comparing). Every run checks that the
// screens open and show their content at each size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "screens/inventory/StorePanel.h"
#include "screens/inventory/StoreroomPanel.h"
#include "support/LateGamePlayer.h"
#include "support/ScreenScene.h"
#include "support/ShotsDir.h"

namespace {

struct Size {
    int w, h;
    const char* tag;
};

class InventoryShots : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_inventory_shots_", GetParam().w, GetParam().h);
        fktest::FillLateGamePlayer();
        // The first run renews every shop; the second one settles the anchors at the current interval.
        GameCore::CheckTimerOnce();
        GameCore::CheckTimerOnce();
    }
    void Shot(const std::string& name) {
        scene->Frames(1);
        EXPECT_TRUE(fktest::SaveShot(scene->App(), name + "-" + GetParam().tag + ".png"));
    }
    std::unique_ptr<fktest::ScreenScene> scene;
};

TEST_P(InventoryShots, StoreroomTabsAndAPropDetail) {
    scene->Stack().Push("StoreroomPanel", engine::ScreenArgs(0));
    auto* room = scene->Stack().Find<StoreroomPanel>();
    EXPECT_EQ(room->Cells().size(), PlayerDatas::playerEquipmentDataList.size() + PlayerDatas::playerOrdinaryItemDatas.size());
    Shot("storeroom-all");
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/Tabs/EquipButton"));
    Shot("storeroom-equipment");
    // A worn piece's detail beside the list.
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/List/Content/Equip0"));
    EXPECT_TRUE(scene->Shown("StoreroomPanel/DetailInterface/PreEquipDetail/TakeoffButton"));
    scene->Frames(120);
    Shot("storeroom-equipment-detail");
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/Tabs/PropButton"));
    ASSERT_FALSE(room->Cells().empty());
    int prop = 0;
    for (PreStoreroomCell* c : room->Cells()) {
        const ItemData* item = GameDatas::FindItemData(c->itemId);
        if (item->isUpgrade) {
            prop = c->itemId;
            break;
        }
    }
    ASSERT_TRUE(scene->App().TapPath("StoreroomPanel/List/Content/Prop" + std::to_string(prop)));
    EXPECT_TRUE(scene->Shown("StoreroomPanel/DetailInterface/PrePropDetail/SynthesizeButton"));
    Shot("storeroom-props");
}

TEST_P(InventoryShots, EachShop) {
    const char* names[] = {"resource", "equipment", "prop", "rare"};
    for (int i = 0; i < StorePanel::kShops; ++i) {
        scene->Stack().Push("StorePanel", engine::ScreenArgs(0, static_cast<enShopType>(i)));
        auto* store = scene->Stack().Find<StorePanel>();
        scene->Frames(1);
        ASSERT_FALSE(store->Cells().empty()) << names[i];
        // The first good selected, the second sold.
        store->Cells().front()->OnPreStoreItemClick();
        if (store->Cells().size() > 1) {
            const int id = store->Cells()[1]->playerShopGoodsData.goodsId;
            PlayerDatas::playerShopData->playerShopGoodsDatas.find(id)->isSold = true;
            store->Cells()[1]->SetStoreItemData(*PlayerDatas::playerShopData->playerShopGoodsDatas.find(id));
        }
        EXPECT_TRUE(scene->Shown("StorePanel/Detail"));
        Shot(std::string("shop-") + names[i]);
        scene->Stack().Pop();
        scene->Frames(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, InventoryShots,
                         ::testing::Values(Size{1920, 1080, "1920x1080"}, Size{2520, 1080, "2520x1080"},
                                           Size{1440, 1080, "1440x1080"}),
                         [](const auto& info) { return std::string(info.param.tag); });

}  // namespace
