/*
 * Runs two screens: the tower skin list and the strategy tips. The skin list keeps no incremental
 * state: a tap on a cell changes the rules' data or the hint, then RefreshUI throws the cells away
 * and builds them again from GameDatas and GameCore. The hint survives that rebuild because it is
 * kept in a string and not just in the text widget. The tips are laid out once per opening, top to
 * bottom, with each row telling its own height, and a row's go button is turned into a screen name
 * through StrategyPanel::TargetOf. Both lists copy their cells from a template node found in
 * OnBind, so binding has to succeed first.
 */
#include "screens/progress/TowerSkinPanel.h"

#include <algorithm>

#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(TowerSkinPanel)
FK_REGISTER_SCREEN(StrategyPanel)

namespace {

constexpr const char* kCampaignScreen = "AncientBattlePanel";

// The tower screen's sounds skip the repeat guard.
void Click() {
    if (SoundController* sound = SoundController::Current()) sound->PlaySound(enSoundType::Cj001, false);
}

// Shows a one-button message through the shared SelectPanel; without that panel the text is
// dropped silently.
void Notice(std::string_view text) {
    if (SelectPanel* select = FindPanel<SelectPanel>()) select->ShowPanel(std::string(text), "确  定", nullptr, true);
}

// A tower without a player record counts as zero watched videos, so its cell can still show "0/5"
// for a need of 5.
int AdCountOf(int towerId) {
    const PlayerTowerData* record = PlayerDatas::playerTowerDatas.find(towerId);
    return record != nullptr ? record->adCount : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Tower skins

void TowerSkinPanel::OnBind(engine::Binder& b) {
    // The binder's own click sound is off because OnReturnClick plays one itself; otherwise a tap
    // would sound twice.
    b.OnClick("TopBar/ReturnButton", [this] { OnReturnClick(); }, engine::kSilentClick);
    TowerSkinContentGrid = b.Child("Skins/Content");
    preTowerSkinGo = b.Child("Skins/Content/PreTowerSkin");
    promptText = b.Get<engine::Text>("PromptText");
    // Every part a cell needs, checked once on the template.
    for (const char* part : {"PreTowerSkin/SkinImage", "PreTowerSkin/StatusButtonImage",
                             "PreTowerSkin/UnlockConditionRoot/UnlockConditionImage"}) {
        b.Get<engine::Image>(std::string("Skins/Content/") + part);
    }
    // The results of these lookups are thrown away: they are here so that a broken template shows
    // up at binding. GenerateSkinItem dereferences the same paths in every cell without testing
    // them, so a part added there belongs in these checks too.
    b.Get<engine::Text>("Skins/Content/PreTowerSkin/StatusButtonImage/Text");
    b.Get<engine::Text>("Skins/Content/PreTowerSkin/UnlockConditionRoot/UnlockConditionText");
    // The template lives in the same container as the cells; hidden, it takes no place among the
    // skins, which is why every copy is switched on by hand.
    if (preTowerSkinGo != nullptr) preTowerSkinGo->SetActive(false);
}

// Only opens the screen; the cells are built by OnEnter through RefreshUI.
void TowerSkinPanel::DoSelectTowerSkin() {
    Click();
    OpenSelf();
}

// Stores the text as well as showing it, since GenerateSkinItem writes promptTextString back to
// the widget on every rebuild.
void TowerSkinPanel::SetHint(std::string text) {
    promptTextString = std::move(text);
    promptText->SetText(promptTextString);
}

// Walks from the last child to the first, because DestroyImmediate shortens the child list and a
// forward walk would skip the neighbour of each removed cell. The template is a child too and must
// stay, or the next rebuild has nothing to copy.
void TowerSkinPanel::ClearSkin() {
    for (std::size_t i = TowerSkinContentGrid->ChildCount(); i-- > 0;) {
        engine::Node* c = TowerSkinContentGrid->Child(i);
        if (c != preTowerSkinGo) c->DestroyImmediate();
    }
}

void TowerSkinPanel::RefreshUI() {
    ClearSkin();
    GenerateSkinItem();
}

// Appends one cell per tower, so it expects ClearSkin to have run before it; called alone on a
// filled list it would double the cells. RefreshUI keeps that order.
void TowerSkinPanel::GenerateSkinItem() {
    std::vector<const TowerData*> towers;
    for (const auto& [id, tower] : GameDatas::towerDatas) towers.push_back(&tower);
    // Unlocked before locked, each by id.
    std::stable_sort(towers.begin(), towers.end(), [](const TowerData* a, const TowerData* b) {
        // With towers 1 (locked), 2 and 3 (both unlocked) the cells come out as 2, 3, 1. A skin
        // therefore moves forward on the rebuild after it is unlocked.
        const bool ua = GameCore::IsTowerUnlock(a->towerId);
        const bool ub = GameCore::IsTowerUnlock(b->towerId);
        if (ua != ub) return ua;
        return a->towerId < b->towerId;
    });
    const int active = GameCore::GetActiveTowerId();
    for (const TowerData* tower : towers) {
        engine::Node* cell = preTowerSkinGo->Instantiate(TowerSkinContentGrid);
        // CellTowerIds reads the id back out of this name, so the four-letter prefix and its
        // substr(4) have to change together.
        cell->SetName("Skin" + std::to_string(tower->towerId));
        cell->SetActive(true);
        const bool unlocked = GameCore::IsTowerUnlock(tower->towerId);
        cell->Find("SkinImage")->GetComponent<engine::Image>()->SetPicture("BattlePanel/TowerSkin/" +
                                                                            std::to_string(tower->towerId));
        auto* status = cell->Find("StatusButtonImage")->GetComponent<engine::Image>();
        auto* statusText = cell->Find("StatusButtonImage/Text")->GetComponent<engine::Text>();
        // The active id counts only for an unlocked tower; a locked one shows the unlock button
        // even if its id is the active one.
        if (unlocked && tower->towerId == active) {
            statusText->SetText("使用中");
            status->SetPicture("BattlePanel/TowerSkin/TowerSkinStatusYellowButton");
        } else if (unlocked) {
            statusText->SetText("已获取");
            status->SetPicture("BattlePanel/TowerSkin/TowerSkinStatusGreyButton");
        } else {
            statusText->SetText("解锁");
            status->SetPicture("BattlePanel/TowerSkin/TowerSkinStatusBlueButton");
        }
        cell->Find("UnlockConditionRoot/UnlockConditionImage")
            ->GetComponent<engine::Image>()
            ->SetPicture("BattlePanel/TowerSkin/SkinUnlockIcon" + std::to_string(static_cast<int>(tower->unlockType)));
        unlockConditionTextTr = cell->Find("UnlockConditionRoot/UnlockConditionText")->GetComponent<engine::Text>();
        // A gold skin shows its bare price, for example "500"; the other kinds show progress, so 2
        // videos watched out of 5 reads "2/5".
        if (tower->unlockType == enTowerUnlockType::Gold) {
            unlockConditionTextTr->SetText(std::to_string(tower->unlockValue));
        } else {
            unlockConditionTextTr->SetText(std::to_string(AdCountOf(tower->towerId)) + "/" +
                                           std::to_string(tower->unlockValue));
        }
        // The handlers keep the state the cell was built with.
        const TowerData* data = tower;
        // Uses the node's button if it has one and adds one otherwise, so the template's images
        // need not be buttons in the layout.
        auto addClick = [](engine::Node* node, std::function<void()> fn) {
            auto* button = node->GetComponent<engine::Button>();
            if (button == nullptr) button = node->AddComponent<engine::Button>();
            button->onClick.AddListener(std::move(fn));
        };
        // Both handlers hold a pointer to the table's TowerData and not to anything in the cell,
        // so the data does not go away with the cell when a rebuild destroys it.
        addClick(cell->Find("StatusButtonImage"), [this, unlocked, data] { OnUnlockButtonClick(unlocked, *data); });
        addClick(cell->Find("SkinImage"), [this, unlocked, data] { OnSkinClick(unlocked, *data); });
    }
    promptText->SetText(promptTextString);
}

std::vector<int> TowerSkinPanel::CellTowerIds() const {
    std::vector<int> ids;
    for (const auto& c : TowerSkinContentGrid->Children()) {
        // The template has no "Skin" name and must be passed over, as std::stoi throws on text
        // without a leading number. "Skin12" gives 12.
        if (c.get() == preTowerSkinGo || c->IsDestroyed()) continue;
        ids.push_back(std::stoi(c->Name().substr(4)));
    }
    return ids;
}

// Handles the status button in its three cases: an unlocked skin only gets the hint on how to use
// it, a gold skin is bought at once if the gold suffices, and the other kinds ask for a rewarded
// video.
void TowerSkinPanel::OnUnlockButtonClick(bool isTowerUnlock, const TowerData& towerData) {
    Click();
    if (isTowerUnlock) {
        SetHint(kUseHint);
    } else if (towerData.unlockType == enTowerUnlockType::Gold) {
        // Gold equal to the price is enough: with a price of 500, 499 is refused and 500 buys.
        if (GameCore::GetPlayerGold() < towerData.unlockValue) {
            SetHint("金币不足，暂无法解锁");
        } else {
            GameCore::DoUnlockTowerByGold(towerData.towerId);
        }
    } else if (InterfaceManager* platform = InterfaceManager::interfaceManagerInsta) {
        // Copied out so that the reward callback, which may run after this method has returned,
        // does not depend on the towerData reference.
        const int towerId = towerData.towerId;
        const int needed = towerData.unlockValue;
        platform->ShowRewardVideoAd(
            [this, towerId, needed] {
                GameCore::DoTowerShowAd(towerId);
                const int seen = AdCountOf(towerId);
                // The count is read after DoTowerShowAd has recorded the video. With 5 needed and
                // 2 seen the hint asks for 3 more; a tower that is already unlocked gets the
                // unlocked hint whatever its count says.
                if (seen < needed && !GameCore::IsTowerUnlock(towerId)) {
                    SetHint("皮肤解锁还需观看" + std::to_string(needed - seen) + "次广告");
                } else {
                    SetHint("皮肤已解锁，可点击皮肤使用");
                }
                // The refresh at the end of the method may come before the video is over, so the
                // callback needs its own to show the new count or status.
                RefreshUI();
            },
            [] { Notice(GameDatas::NoUserRewardString); }, [] { Notice(GameDatas::NoRewardVedioAd); });
    } else {
        Notice(GameDatas::NoRewardVedioAd);
    }
    RefreshUI();
}

void TowerSkinPanel::OnSkinClick(bool isTowerUnlock, const TowerData& towerData) {
    Click();
    if (isTowerUnlock) {
        GameCore::DoActiveTower(towerData.towerId);
    } else {
        SetHint("请先解锁皮肤");
    }
    // Rebuilds every cell, since putting one skin in use also changes the status of the one used
    // before.
    RefreshUI();
}

// Close uncovers the campaign screen when it is already open in the stack. It is also the fallback
// when there is no stack or that screen is not registered.
void TowerSkinPanel::OnReturnClick() {
    Click();
    // Back to the campaign screen it was opened from (still beneath), or to a fresh one.
    if (Stack() != nullptr && !Stack()->IsOpen(kCampaignScreen) && engine::ScreenRegistry::Find(kCampaignScreen)) {
        Stack()->BackTo(kCampaignScreen);
    } else {
        Close();
    }
}

// ---------------------------------------------------------------------------------------------------
// Strategy tips

bool PreStrategyItem::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreStrategyItem");
    strategyText = b.Get<engine::Text>("StrategyText");
    bkImage = b.Get<engine::Image>("");
    goButtonGo = b.Child("GoButton");
    b.OnClick("GoButton", [this] { OnGoButtonClick(); });
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

// A row that cannot bind returns height 0 and stays unfilled. The row keeps a pointer to data for
// its go button, so the table entry must outlive the row.
float PreStrategyItem::SetData(const StrategyData& data) {
    if (!Bind()) return 0.0f;
    strategyData = &data;
    strategyText->SetText(data.strategyString);
    // Click id 0 marks a plain tip: 60 high, background 0, white text at size 35. Any other id
    // makes a 120 high row with background 1 and the go button, and leaves the text's own colour
    // and size alone.
    if (data.buttonClickId != 0) {
        goButtonGo->SetActive(true);
        bkImage->SetPicture(bkSpriteList[1]);
        GetNode().SetSize({GetNode().Size().x, kButtonRowHeight});
        return kButtonRowHeight;
    }
    goButtonGo->SetActive(false);
    strategyText->color = engine::Color::White();
    strategyText->fontSize = 35;
    bkImage->SetPicture(bkSpriteList[0]);
    GetNode().SetSize({GetNode().Size().x, kPlainRowHeight});
    return kPlainRowHeight;
}

// An id without a target does nothing, while a target whose screen is not registered tells the
// player it will open soon.
void PreStrategyItem::OnGoButtonClick() {
    if (strategyData == nullptr) return;
    const StrategyPanel::Target target = StrategyPanel::TargetOf(strategyData->buttonClickId);
    if (target.screen.empty()) return;
    engine::ScreenStack* stack = engine::ScreenStack::Current();
    if (stack == nullptr || engine::ScreenRegistry::Find(target.screen) == nullptr) {
        PromptPanel::Show("即将开放", false);
        return;
    }
    // Over the tips, which stay where they are.
    stack->Push(target.screen, target.args);
}

// Ids 1, 9, 11 and 12 open the same store and differ only in the shop passed as payload. An
// unlisted id gives an empty screen name, which OnGoButtonClick tests for.
StrategyPanel::Target StrategyPanel::TargetOf(int id) {
    switch (id) {
        case 1: return {"StorePanel", engine::ScreenArgs(0, enShopType::PropShop)};
        case 2: return {"GodDomainConqueredPanel", engine::ScreenArgs(0)};
        case 3: return {"AncientBattlePanel", engine::ScreenArgs(0)};
        case 4: return {"StoreroomPanel", engine::ScreenArgs(0)};
        case 5: return {"RoadOfGuidancePanel", engine::ScreenArgs(0)};
        case 6: return {"PlayerHeroPanel", engine::ScreenArgs(0)};
        case 7: return {"ArrayingHeroPanel", engine::ScreenArgs(3)};
        case 8: return {"SanctuaryPanel", engine::ScreenArgs(0)};
        case 9: return {"StorePanel", engine::ScreenArgs(0, enShopType::RareShop)};
        case 10: return {"CallHeroPanel", engine::ScreenArgs(0)};
        case 11: return {"StorePanel", engine::ScreenArgs(0, enShopType::EquipmentShop)};
        case 12: return {"StorePanel", engine::ScreenArgs(0, enShopType::ResourceShop)};
        default: return {};
    }
}

void StrategyPanel::OnBind(engine::Binder& b) {
    b.OnClick("Window/CloseButton", [this] { OnCloseButtonClick(); });
    contentTransfrom = b.Child("Window/List/Content");
    preStrategyItemGo = b.Child("Window/Templates/PreStrategyItem");
    if (preStrategyItemGo != nullptr) {
        // Binding the template here finds a bad layout early. The copies do not inherit its
        // pointers: Clone returns a fresh, unbound PreStrategyItem, so each row binds to its own
        // node in SetData.
        auto* row = preStrategyItemGo->GetComponent<PreStrategyItem>();
        if (row == nullptr) row = preStrategyItemGo->AddComponent<PreStrategyItem>();
        if (!row->Bind()) b.Report("the row template \"Window/Templates/PreStrategyItem\" is incomplete");
    }
    // LayOut and OnCloseButtonClick remove children until one is left; without the fixed one, the
    // first tip would be taken for it and kept.
    if (contentTransfrom != nullptr && contentTransfrom->ChildCount() == 0) {
        b.Report("\"Window/List/Content\" needs its fixed first child");
    }
}

void StrategyPanel::OnEnter(const engine::ScreenArgs&) { LayOut(); }

void StrategyPanel::LayOut() {
    // A second opening lays the tips out afresh.
    while (contentTransfrom->ChildCount() > 1) contentTransfrom->Child(contentTransfrom->ChildCount() - 1)->DestroyImmediate();
    // y runs downwards as a negative number. A plain row at -80 puts the next at -150 (60 + 10);
    // if that one has a button, the following position is -280 (120 + 10), and the content becomes
    // 280 high. With no tips it is 80 high.
    float y = kFirstRowY;
    int index = 0;
    for (const StrategyData& data : GameDatas::strategyDataList) {
        engine::Node* node = preStrategyItemGo->Instantiate(contentTransfrom);
        node->SetName("Tip" + std::to_string(index++));
        node->SetActive(true);
        auto* row = node->GetComponent<PreStrategyItem>();
        if (row == nullptr) row = node->AddComponent<PreStrategyItem>();
        const float h = row->SetData(data);
        node->SetAnchoredPosition({0.0f, y});
        y -= h + kRowGap;
    }
    contentTransfrom->SetSize({contentTransfrom->Size().x, -y});
}

void StrategyPanel::OnCloseButtonClick() {
    // Every row goes; the fixed first child stays.
    while (contentTransfrom->ChildCount() > 1) contentTransfrom->Child(contentTransfrom->ChildCount() - 1)->DestroyImmediate();
    Close();
}
