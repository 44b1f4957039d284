#pragma once
// The shops: four shops (resource, equipment, prop, rare) each showing the goods on offer now as a grid.
// A good is bought once per renewal of its shop, for gold or for a number of watched rewarded videos
// (which of the two is the good's own buy type). A countdown in red tells when the shown shop renews its
// goods; a rewarded video renews it at once. A red dot on a tab tells that the shop renewed its goods
// since the player last looked at it.
//
// Opened with a back target and, optionally, the shop to show (an enShopType payload; the resource shop
// without one). "Back" leads to the main hub; the gold button opens the dungeon hub, whose back returns
// here.
//
// Layouts "ui/StorePanel" ("TopBar/BackButton", "TopBar/Gold/GoldCountText", "TopBar/Gold/GoldAddButton",
// the tabs "Tabs/<Resource|Equipment|Prop|Rare>Button" each with "Selected" and "RedDot", the grid
// "Goods/Content" with the cell template "PreStoreItem", the detail "Detail" with "Frame/ItemImage",
// "NameText", "NumText", "RemarkText", "BuyButton" (+ "/GoldTip", "/WatchTvTip", "/PriceText"), and
// "Bottom/ResetTextTip", "Bottom/ResetButton") and "ui/PreStoreItem" (one cell).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "player/PlayerRecords.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

// One good of the grid.
class PreStoreItem : public engine::Component {
public:
    engine::Image* preStoreItemImage = nullptr;
    engine::Text* preStoreItemNameText = nullptr;
    engine::Text* preStoreItemNumText = nullptr;
    // A copy of the offer as it was drawn; the live offer is looked up by its goods id.
    PlayerShopGoodsData playerShopGoodsData;
    engine::Node* isSoldImage = nullptr;
    engine::Node* isChoose = nullptr;
    std::function<void(PreStoreItem&)> onChoose;

    bool Bind();
    void SetStoreItemData(const PlayerShopGoodsData& good);
    void OnPreStoreItemClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreStoreItem>(); }
    const char* TypeName() const override { return "PreStoreItem"; }

private:
    bool bound_ = false;
};

class StorePanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "StorePanel";
    static constexpr const char* kLayout = "ui/StorePanel";
    static constexpr int kShops = 4;
    static constexpr const char* kCountdownSuffix = " 后重置";

    // "{0:D2}:{1:D2}:{2:D2}" of whole hours, minutes and seconds.
    static std::string ConvertSecondsToHMS(double seconds);

    enShopType chooseEnShopType = enShopType::ResourceShop;
    engine::Node* grid = nullptr;
    engine::Node* PreStoreItemGo = nullptr;
    engine::Text* resetTextTip = nullptr;
    engine::Image* shopItemDetailImage = nullptr;
    engine::Text* shopItemDetailName = nullptr;
    engine::Text* shopItemDetailNum = nullptr;
    engine::Text* shopItemDetailRemark = nullptr;
    PreStoreItem* choosePreStoreItem = nullptr;
    engine::Text* goldCountText = nullptr;
    std::array<engine::Node*, kShops> isShow{};  // tab highlights, by enShopType value
    engine::Node* detailObject = nullptr;
    engine::Node* buyButtom = nullptr;
    engine::Text* byGoodNeetGold = nullptr;
    engine::Node* goldTip = nullptr;
    engine::Node* watchTvButtom = nullptr;
    std::array<engine::Node*, kShops> yuanTips{};  // tab red dots, by enShopType value

    void ShowPanle();
    void ReFreshPanel();
    void ReFreshChooseShopItem(PreStoreItem* cell);
    void OnResourceButtonClick() { SelectShop(enShopType::ResourceShop); }
    void OnEquipmentButtonClick() { SelectShop(enShopType::EquipmentShop); }
    void OnPropButtonClick() { SelectShop(enShopType::PropShop); }
    void OnRareButtonClick() { SelectShop(enShopType::RareShop); }
    void OnBuyButtomClick();
    void OnResetButtonClick();
    void OnGoldAddButton();
    void OnBackButtonCick();

    // One pass of what runs at the end of every frame while the shop is shown: the countdown, then the
    // red dots.
    void RefreshCountdown();
    void RefreshRedDots();

    // The cells on show, in grid order.
    std::vector<PreStoreItem*> Cells() const;
    PreStoreItem* CellOf(int goodsId) const;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    bool OnBack() override {
        OnBackButtonCick();
        return true;
    }

private:
    void SelectShop(enShopType type);
    void ShowTab(enShopType type);
    void Buy(int goodsId);
    void StartLoop();
    engine::Routine FrameLoop();
    engine::RoutineHandle loop_;
    // The renewal time of the shown shop's goods when the grid was built (a change means new goods).
    DateTime builtAt_{};
    bool lapseRebuilt_ = false;
};
