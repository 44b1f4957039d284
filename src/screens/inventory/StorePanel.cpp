/*
 * Draws the shop screen, sells goods for gold or watched videos, and keeps the countdown and red
 * dots current. Opening or switching a shop sets chooseEnShopType first, because ReFreshPanel
 * filters the player's offers by it and clones one cell per match. A clicked cell reaches
 * ReFreshChooseShopItem through onChoose, and the buy button works from that selection down to
 * Buy, which hands the offer to GameCore. Cells hold copies, so the live offer is looked up again
 * by goods id before a purchase. A rebuild destroys the cells and drops the selection; the frame
 * loop starts one when the renewal time differs from builtAt_.
 */
#include "screens/inventory/StorePanel.h"

#include <algorithm>
#include <cmath>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/campaign/GodDomainConqueredPanel.h"
#include "screens/inventory/InventoryShared.h"
#include "shell/InterfaceManager.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(StorePanel)

namespace {

constexpr const char* kHubScreen = "StartGamePanel";
constexpr const char* kDungeonHubScreen = "GodDomainConqueredPanel";
constexpr int kDungeonHubBackToShop = 1;
constexpr float kCellHeight = 270.0f;
constexpr float kCellSpacing = 26.0f;
constexpr float kGridPadding = 48.0f;
constexpr int kPriceFontSize = 30;
constexpr engine::Color kCountdownRed{1.0f, 0.29f, 0.24f, 1.0f};

// The tab of each shop, by enShopType value.
constexpr const char* kTabOf[StorePanel::kShops] = {"Tabs/ResourceButton", "Tabs/EquipmentButton", "Tabs/PropButton",
                                                    "Tabs/RareButton"};

const ShopGoodsData* GoodsOf(int goodsId) { return GameDatas::shopGoodsDatas.find(goodsId); }

// Null both before the shop data exists and once the goods id is no longer on offer, so a caller
// holding an id from an earlier click has to test the result.
PlayerShopGoodsData* OfferOf(int goodsId) {
    return PlayerDatas::playerShopData ? PlayerDatas::playerShopData->playerShopGoodsDatas.find(goodsId) : nullptr;
}

// Sort key for the equipment shop. An item without an equipment record gets 0 instead of failing.
int EquipmentPositionOf(int itemId) {
    const EquipmentData* e = GameDatas::FindEquipmentData(itemId);
    return e != nullptr ? static_cast<int>(EnumValue(e->position)) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Cell

bool PreStoreItem::Bind() {
    // Repeated calls are cheap, so SetStoreItemData can call this each time. PreStoreItem::Clone
    // returns a fresh component with bound_ false, which makes an instantiated cell bind its own
    // child nodes rather than keep pointers into the template.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreStoreItem");
    preStoreItemImage = b.Get<engine::Image>("Frame/ItemImage");
    preStoreItemNameText = b.Get<engine::Text>("NameText");
    preStoreItemNumText = b.Get<engine::Text>("NumText");
    isSoldImage = b.Child("SoldImage");
    isChoose = b.Child("IsChoose");
    b.OnClick("", [this] { OnPreStoreItemClick(); });
    // Missing children are checked once, after all lookups. On failure bound_ stays false, so
    // SetStoreItemData returns before it touches a widget pointer.
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

// An offer whose goods or item record is missing still gets a cell, with empty texts where the
// data is lacking. The selection mark is switched off here, so a new cell starts unchosen.
void PreStoreItem::SetStoreItemData(const PlayerShopGoodsData& good) {
    if (!Bind()) return;
    playerShopGoodsData = good;
    const ShopGoodsData* data = GoodsOf(good.goodsId);
    const ItemData* item = data != nullptr ? GameDatas::FindItemData(data->itemId) : nullptr;
    preStoreItemNameText->SetText(item != nullptr ? item->itemName : std::string());
    preStoreItemNameText->color = inventory::QualityColour(item);
    // Shows the amount the player is granted, which GrantedCount works out from the item and the
    // sell count; a result of 5 reads "X5".
    preStoreItemNumText->SetText(data != nullptr ? "X" + std::to_string(inventory::GrantedCount(data->itemId, data->sellCount()))
                                                 : std::string());
    preStoreItemImage->SetPicture(data != nullptr ? "ItemImages/" + std::to_string(data->itemId) : std::string());
    isSoldImage->SetActive(good.isSold);
    isChoose->SetActive(false);
}

void PreStoreItem::OnPreStoreItemClick() {
    if (onChoose) onChoose(*this);
}

// ---------------------------------------------------------------------------------------------------
// Shop

std::string StorePanel::ConvertSecondsToHMS(double seconds) { return GodDomainConqueredPanel::ConvertSecondsToHMS(seconds); }

void StorePanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonCick(); });
    b.OnClick("TopBar/Gold/GoldAddButton", [this] { OnGoldAddButton(); });
    goldCountText = b.Get<engine::Text>("TopBar/Gold/GoldCountText");
    for (int i = 0; i < kShops; ++i) {
        const std::string tab = kTabOf[i];
        // The loop index doubles as the enShopType value, so kTabOf, isShow and yuanTips must keep
        // the order of that enum. The click handler captures type by value because the loop
        // variable is gone by the time of a click.
        const auto type = static_cast<enShopType>(i);
        isShow[i] = b.Child(tab + "/Selected");
        yuanTips[i] = b.Child(tab + "/RedDot");
        b.OnClick(tab, [this, type] { SelectShop(type); });
    }
    grid = b.Child("Goods/Content");
    PreStoreItemGo = b.Child("Goods/Content/PreStoreItem");
    detailObject = b.Child("Detail");
    shopItemDetailImage = b.Get<engine::Image>("Detail/Frame/ItemImage");
    shopItemDetailName = b.Get<engine::Text>("Detail/NameText");
    shopItemDetailNum = b.Get<engine::Text>("Detail/NumText");
    shopItemDetailRemark = b.Get<engine::Text>("Detail/RemarkText");
    buyButtom = b.Child("Detail/BuyButton");
    b.OnClick("Detail/BuyButton", [this] { OnBuyButtomClick(); }, static_cast<int>(enSoundType::Cj012));
    goldTip = b.Child("Detail/BuyButton/GoldTip");
    watchTvButtom = b.Child("Detail/BuyButton/WatchTvTip");
    byGoodNeetGold = b.Get<engine::Text>("Detail/BuyButton/PriceText");
    resetTextTip = b.Get<engine::Text>("Bottom/ResetTextTip");
    b.OnClick("Bottom/ResetButton", [this] { OnResetButtonClick(); });
    // The template is bound once here so that an incomplete cell layout is reported when the
    // screen binds, not when the first good is drawn. It is then hidden, since it sits in the grid
    // among the real cells.
    if (PreStoreItemGo != nullptr) {
        auto* cell = PreStoreItemGo->GetComponent<PreStoreItem>();
        if (cell == nullptr) cell = PreStoreItemGo->AddComponent<PreStoreItem>();
        if (!cell->Bind()) b.Report("the cell template \"Goods/Content/PreStoreItem\" is incomplete");
        PreStoreItemGo->SetActive(false);
    }
}

// Passes no shop in the arguments, so OnEnter falls back to the resource shop.
void StorePanel::ShowPanle() { OpenSelf(engine::ScreenArgs(0)); }

void StorePanel::OnEnter(const engine::ScreenArgs& args) {
    const auto* shop = args.Get<enShopType>();
    // A missing payload, or a value of kShops (4) or above, selects the resource shop, which keeps
    // later uses of the value within the four tabs.
    chooseEnShopType = shop != nullptr && EnumValue(*shop) < kShops ? *shop : enShopType::ResourceShop;
    // The highlight follows the shop shown, whichever shop the previous visit ended on.
    ShowTab(chooseEnShopType);
    GameCore::OpenShopType(chooseEnShopType);
    ReFreshPanel();
    StartLoop();
}

void StorePanel::OnResume() {
    // A message or a full screen over the shop closed: the selection stays; the gold may have changed
    // (the frame loop catches a renewal of the goods).
    goldCountText->SetText(std::to_string(GameCore::GetPlayerGold()));
    StartLoop();
}

void StorePanel::StartLoop() {
    // Entering and resuming both come through here, so a loop that is still running is stopped
    // first; otherwise two would refresh the panel in the same frame.
    loop_.Stop();
    RefreshCountdown();
    RefreshRedDots();
    // The direct refreshes above have already done the first pass, so the loop can begin by
    // waiting for the end of the frame. An inactive node gets no loop.
    if (GetNode().ActiveInHierarchy()) loop_ = GetNode().StartRoutine(FrameLoop());
}

engine::Routine StorePanel::FrameLoop() {
    for (;;) {
        co_await engine::EndOfFrame();
        RefreshCountdown();
        RefreshRedDots();
    }
}

void StorePanel::ShowTab(enShopType type) {
    for (int i = 0; i < kShops; ++i) {
        if (isShow[i] != nullptr) isShow[i]->SetActive(i == EnumValue(type));
    }
}

void StorePanel::SelectShop(enShopType type) {
    // Must precede ReFreshPanel, which reads it to pick the goods and the renewal time. Choosing
    // the tab already shown also rebuilds the grid and clears the selection.
    chooseEnShopType = type;
    ReFreshPanel();
    ShowTab(type);
    GameCore::OpenShopType(type);
}

void StorePanel::ReFreshPanel() {
    goldCountText->SetText(std::to_string(GameCore::GetPlayerGold()));
    // Cleared before the cells are destroyed, so the pointer never outlives the cell it refers to.
    choosePreStoreItem = nullptr;
    // Walks from the last child to the first, so removing one does not shift the indexes still to
    // be visited. The template is spared because the new cells are cloned from it.
    for (std::size_t i = grid->ChildCount(); i-- > 0;) {
        engine::Node* c = grid->Child(i);
        if (c != PreStoreItemGo) c->DestroyImmediate();
    }
    std::vector<PlayerShopGoodsData> goods;
    if (PlayerDatas::playerShopData) {
        for (const auto& [id, offer] : PlayerDatas::playerShopData->playerShopGoodsDatas) {
            const ShopGoodsData* data = GoodsOf(id);
            // Goods without a record are dropped here, which is what lets the sort below
            // dereference GoodsOf without a check. The offers are copied, so sorting leaves the
            // player's own data in its order.
            if (data != nullptr && data->shopType == chooseEnShopType) goods.push_back(offer);
        }
        const DateTime* renewed = PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.find(chooseEnShopType);
        // RefreshCountdown compares this with the current renewal time. A shop with no recorded
        // time stores the default DateTime, and its first recorded renewal then counts as a
        // change.
        builtAt_ = renewed != nullptr ? *renewed : DateTime{};
    }
    if (chooseEnShopType == enShopType::EquipmentShop) {
        // Orders pieces by equipment position. The sort is stable, so pieces sharing a position
        // keep the order in which the player's offers were iterated.
        std::stable_sort(goods.begin(), goods.end(), [](const PlayerShopGoodsData& a, const PlayerShopGoodsData& b) {
            return EquipmentPositionOf(GoodsOf(a.goodsId)->itemId) < EquipmentPositionOf(GoodsOf(b.goodsId)->itemId);
        });
    }
    for (const PlayerShopGoodsData& good : goods) {
        engine::Node* node = PreStoreItemGo->Instantiate(grid);
        node->SetName("Goods" + std::to_string(good.goodsId));
        // The clone comes from a deactivated template, so it has to be switched on; Cells would
        // skip it otherwise.
        node->SetActive(true);
        auto* cell = node->GetComponent<PreStoreItem>();
        if (cell == nullptr) cell = node->AddComponent<PreStoreItem>();
        // Keeps the choice exclusive: the mark is removed from all cells before the clicked one
        // gets it, and then the detail is filled. The clicked cell arrives as an argument, so the
        // handler needs to capture only the panel.
        cell->onChoose = [this](PreStoreItem& chosen) {
            for (PreStoreItem* c : Cells()) c->isChoose->SetActive(false);
            chosen.isChoose->SetActive(true);
            ReFreshChooseShopItem(&chosen);
        };
        cell->SetStoreItemData(good);
    }
    auto* layout = grid->GetComponent<engine::GridLayout>();
    int columns = 4;
    if (layout != nullptr) {
        // As many columns as the area is wide enough for.
        const float usable = grid->Size().x - layout->paddingLeft - layout->paddingRight + layout->spacing.x;
        // n columns need n cells but only n - 1 gaps, so one extra spacing was added to the usable
        // width before dividing. With cells of 200, gaps of 20, no padding and a width of 860,
        // (860 + 20) / 220 gives 4; without the extra gap it would round down to 3. At least one
        // column is kept in a very narrow area.
        columns = std::max(1, static_cast<int>(usable / (layout->cellSize.x + layout->spacing.x)));
        layout->columns = columns;
    }
    // The height uses kCellHeight and kCellSpacing while the columns use the layout's own cell
    // size, so a resized cell must be changed in both places. Without a layout component the count
    // stays at 4 columns.
    const float height = CommonFunctions::SetGridHeight(static_cast<int>(goods.size()), columns, kCellHeight, kCellSpacing);
    grid->SetSize({grid->Size().x, height + kGridPadding});
    // Applied last, once the cells, the column count and the grid size are all final.
    if (layout != nullptr) layout->Apply();
    ReFreshChooseShopItem(nullptr);
    // Rearms the single rebuild that RefreshCountdown makes when the countdown runs out.
    lapseRebuilt_ = false;
}

// Fills the detail area for the given cell. Null, or a good whose records are missing, hides the
// area instead; in the second case the cell still remains the selection.
void StorePanel::ReFreshChooseShopItem(PreStoreItem* cell) {
    choosePreStoreItem = cell;
    if (cell == nullptr) {
        detailObject->SetActive(false);
        return;
    }
    const int goodsId = cell->playerShopGoodsData.goodsId;
    const ShopGoodsData* data = GoodsOf(goodsId);
    const ItemData* item = data != nullptr ? GameDatas::FindItemData(data->itemId) : nullptr;
    if (data == nullptr || item == nullptr) {
        detailObject->SetActive(false);
        return;
    }
    // The live offer: ads watched and the sold mark change after the cell was drawn.
    const PlayerShopGoodsData* live = OfferOf(goodsId);
    // Falls back to the cell's copy when the good has left the offers, so the detail can still be
    // drawn.
    const PlayerShopGoodsData& offer = live != nullptr ? *live : cell->playerShopGoodsData;
    detailObject->SetActive(true);
    shopItemDetailName->SetText(item->itemName);
    shopItemDetailName->color = inventory::QualityColour(item);
    shopItemDetailRemark->SetText(item->itemDescription);
    shopItemDetailNum->SetText(std::to_string(inventory::GrantedCount(data->itemId, data->sellCount())));
    shopItemDetailImage->SetPicture("ItemImages/" + std::to_string(data->itemId));
    byGoodNeetGold->SetText(std::to_string(data->buyConsumeCount));
    const bool sold = offer.isSold;
    buyButtom->SetActive(!sold);
    byGoodNeetGold->GetNode().SetActive(!sold);
    goldTip->SetActive(!sold);
    if (sold) watchTvButtom->SetActive(false);
    // Overrides the gold price and tips set above. For a video good the same number is the count
    // of videos required, so one watched out of three reads " 1 / 3".
    if (data->buyType == enBuyType::ViewAd) {
        goldTip->SetActive(false);
        watchTvButtom->SetActive(!sold);
        byGoodNeetGold->SetText(" " + std::to_string(offer.viewAdCount()) + " / " + std::to_string(data->buyConsumeCount));
    } else {
        goldTip->SetActive(!sold);
        watchTvButtom->SetActive(false);
        byGoodNeetGold->fontSize = kPriceFontSize;
    }
}

std::vector<PreStoreItem*> StorePanel::Cells() const {
    std::vector<PreStoreItem*> cells;
    if (grid == nullptr) return cells;
    for (const auto& c : grid->Children()) {
        // The template is a child of the same grid and is inactive, so it is skipped, as are nodes
        // already destroyed.
        if (c.get() == PreStoreItemGo || c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (auto* cell = c->GetComponent<PreStoreItem>()) cells.push_back(cell);
    }
    return cells;
}

PreStoreItem* StorePanel::CellOf(int goodsId) const {
    for (PreStoreItem* c : Cells()) {
        if (c->playerShopGoodsData.goodsId == goodsId) return c;
    }
    return nullptr;
}

void StorePanel::OnBuyButtomClick() {
    if (choosePreStoreItem == nullptr) return;
    const int goodsId = choosePreStoreItem->playerShopGoodsData.goodsId;
    const ShopGoodsData* data = GoodsOf(goodsId);
    if (data == nullptr) return;
    // The good's own buy type decides how it is paid, in whichever shop it is sold.
    if (data->buyType != enBuyType::ViewAd) {
        Buy(goodsId);
        return;
    }
    InterfaceManager* platform = InterfaceManager::interfaceManagerInsta;
    if (platform == nullptr) {
        inventory::NoticeNoAd();
        return;
    }
    // The callbacks run later, when the grid may have been rebuilt, so they carry the goods id and
    // not the cell or offer pointer.
    platform->ShowRewardVideoAd(
        [this, goodsId] {
            const PlayerShopGoodsData* offer = OfferOf(goodsId);
            const ShopGoodsData* good = GoodsOf(goodsId);
            if (offer == nullptr || good == nullptr) {
                // The shop renewed its goods while the video ran: the video still counts as watched.
                GameCore::DoShowAdStatistics();
                PromptPanel::Show("该商品已经被售出", true);
                if (IsShowing()) ReFreshPanel();
                return;
            }
            GameCore::AddViewAdCount(*offer);
            offer = OfferOf(goodsId);
            // With a requirement of 3, the second video only updates the detail, while the third
            // goes straight on to Buy without another click. The offer is fetched again after
            // counting; if it has gone, Buy reports it as sold.
            if (offer != nullptr && offer->viewAdCount() < good->buyConsumeCount) {
                // The detail is redrawn only if this good is still the selected one, so a finished
                // video does not replace another good the player has since chosen.
                if (PreStoreItem* cell = CellOf(goodsId); cell != nullptr && cell == choosePreStoreItem) {
                    ReFreshChooseShopItem(cell);
                }
                return;
            }
            Buy(goodsId);
        },
        [] { inventory::NoticeAdClosedEarly(); }, [] { inventory::NoticeNoAd(); });
}

// Shared by gold and video purchases. An offer that has vanished means the grid is out of date, so
// it is rebuilt after the message.
void StorePanel::Buy(int goodsId) {
    const PlayerShopGoodsData* offer = OfferOf(goodsId);
    if (offer == nullptr) {
        PromptPanel::Show("该商品已经被售出", true);
        ReFreshPanel();
        return;
    }
    // Result 0 is a purchase and rebuilds the grid, which redraws the sold mark and closes the
    // detail. Results 1 to 3 only show why it was refused (already sold, too little gold, too few
    // videos) and keep the selection; other results are silent.
    switch (GameCore::DoBuyShopGoods(*offer)) {
        case 0:
            PromptPanel::Show("购买成功", false);
            ReFreshPanel();
            break;
        case 1: PromptPanel::Show("该商品已经被售出", true); break;
        case 2: PromptPanel::Show("金币不足", true); break;
        case 3: PromptPanel::Show("观看广告次数不足", true); break;
        default: break;
    }
}

void StorePanel::OnResetButtonClick() {
    InterfaceManager* platform = InterfaceManager::interfaceManagerInsta;
    if (platform == nullptr) {
        inventory::NoticeNoAd();
        return;
    }
    // Remembers the shop for which the video was requested. That shop is renewed even if another
    // tab is selected by then, and the grid is rebuilt only if it is still shown, since SelectShop
    // rebuilds on a return anyway.
    const enShopType shop = chooseEnShopType;
    platform->ShowRewardVideoAd(
        [this, shop] {
            GameCore::RefreshShop(shop, true);
            if (chooseEnShopType == shop) ReFreshPanel();
        },
        [] { inventory::NoticeAdClosedEarly(); }, [] { inventory::NoticeNoAd(); });
}

void StorePanel::OnGoldAddButton() {
    // Without a screen stack or a registered dungeon hub there is nowhere to go, so the player
    // gets a "coming soon" message.
    if (Stack() == nullptr || engine::ScreenRegistry::Find(kDungeonHubScreen) == nullptr) {
        PromptPanel::Show("即将开放", false);
        return;
    }
    Stack()->Push(kDungeonHubScreen, engine::ScreenArgs(kDungeonHubBackToShop));
}

void StorePanel::OnBackButtonCick() {
    // Closes just this screen when the main hub cannot be reached. The system back action takes
    // the same path through OnBack.
    if (Stack() != nullptr && engine::ScreenRegistry::Find(kHubScreen) != nullptr) {
        Stack()->BackTo(kHubScreen);
    } else {
        Close();
    }
}

void StorePanel::RefreshCountdown() {
    if (!PlayerDatas::playerShopData) return;
    const DateTime* renewed = PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.find(chooseEnShopType);
    // ReFreshPanel stores the new time in builtAt_, so one renewal causes one rebuild and not one
    // per frame.
    if (renewed != nullptr && *renewed != builtAt_) {
        // The timer renewed the shown shop's goods: show the new ones.
        ReFreshPanel();
    }
    const double r = PlayerDatas::playerShopData->GetAutoRefreshGoodsRemainder(chooseEnShopType);
    if (r <= 0) {
        // Due: the timer renews the goods at the end of this frame; rebuild once meanwhile.
        if (!lapseRebuilt_) {
            ReFreshPanel();
            // Set after the rebuild because ReFreshPanel resets it to false; in the other order
            // the grid would be rebuilt each frame while the remainder stays at or below zero.
            lapseRebuilt_ = true;
        }
        resetTextTip->SetText(ConvertSecondsToHMS(0) + kCountdownSuffix);
    } else {
        resetTextTip->SetText(ConvertSecondsToHMS(r) + kCountdownSuffix);
    }
    resetTextTip->color = kCountdownRed;
}

void StorePanel::RefreshRedDots() {
    if (!PlayerDatas::playerShopData) return;
    const auto& prompts = PlayerDatas::playerShopData->shopIsPrompts;
    for (int i = 0; i < kShops; ++i) {
        const bool* flag = prompts.find(static_cast<enShopType>(i));
        // A shop with no entry in the prompts counts as having nothing new, so its dot is off.
        if (yuanTips[i] != nullptr) yuanTips[i]->SetActive(flag != nullptr && *flag);
    }
    // The shown shop has been seen; its flag is cleared (and saved) only when it was set.
    const bool* shown = prompts.find(chooseEnShopType);
    if (shown != nullptr && *shown) GameCore::OpenShopType(chooseEnShopType);
}
