/*
 * Builds the storeroom screen from the player's equipment list and ordinary item stacks, and
 * applies the operations started from it. Fill turns the selected tab's data into cloned cells; a
 * tapped cell goes back to the panel through ShowDetailOf, which clones a detail for its item.
 * Composing changes the player's data first, then asks the panel to rebuild the list, and
 * StillOwned decides whether the stack on show can be drawn again. OnBind has to succeed before
 * anything else runs, because the other methods use the nodes it found, mostly without testing
 * them. A routine restarted on enter and resume keeps the compose marks current.
 */
#include "screens/inventory/StoreroomPanel.h"

#include <algorithm>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/inventory/InventoryShared.h"
#include "screens/inventory/PreEquipDetail.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(StoreroomPanel)

namespace {

constexpr const char* kHubScreen = "StartGamePanel";
constexpr const char* kHeroDetailScreen = "PlayerHeroDetailPanel";
constexpr const char* kFramePrefix = "HeroDetailImages/imgkuang_";
constexpr const char* kItemImagePrefix = "ItemImages/";
constexpr const char* kDataError = "数据出错，请联系管理员！";
// About 0.0167 seconds; ComposeRepeatedly stops using timed waits once the computed wait falls
// below this.
constexpr float kOneFrame = 1.0f / 60.0f;

// The frame number is the item's quality value, so quality 3 gives a name ending in "_3". An id
// with no item data falls back to frame 0 instead of failing.
std::string FrameOf(const ItemData* item) {
    return kFramePrefix + std::to_string(item != nullptr ? EnumValue(item->itemQuality) : 0);
}

// The stack of that item the player holds now, when it is still `stack` itself.
bool StillOwned(const std::shared_ptr<PlayerItemData>& stack) {
    // Identity matters here, not only the id: a stack object that was replaced by another with the
    // same item id counts as gone, and so does one whose count reached zero. Callers keep old
    // pointers across operations and ask this before drawing them again.
    if (!stack) return false;
    const auto* held = PlayerDatas::playerOrdinaryItemDatas.find(stack->itemId);
    return held != nullptr && *held == stack && stack->itemCount() > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Cell

bool PreStoreroomCell::Bind() {
    // Fill and OnBind can both reach this, so a bound cell returns at once and its click handler
    // is added a single time. A failed attempt leaves bound_ false, and the next call tries again.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreStoreroomCell");
    BgImage = b.Get<engine::Image>("BgImage");
    itemImage = b.Get<engine::Image>("BgImage/ItemImage");
    IsWeared = b.Child("IsWeared");
    itemValue = b.Get<engine::Text>("ItemValue");
    itemName = b.Get<engine::Text>("ItemName");
    isChoose = b.Child("IsChoose");
    promptFlgGo = b.Child("PromptFlg");
    b.OnClick("", [this] { OnDetailButtonClick(); });
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

void PreStoreroomCell::SetStoreroomCell(std::shared_ptr<PlayerItemData> item, engine::Node* detail,
                                        std::shared_ptr<PlayerHeroData> hero) {
    // Binding comes first because everything below writes to the found nodes. When it fails, or
    // the item is null, the cell keeps its earlier content.
    if (!Bind() || !item) return;
    playerHeroData = std::move(hero);
    detailInterface = detail;
    pid = std::move(item);
    // Read through pid, since item was moved from on the line before and is empty now.
    itemId = pid->itemId;
    const ItemData* data = GameDatas::FindItemData(itemId);
    BgImage->SetPicture(FrameOf(data));
    itemImage->SetPicture(kItemImagePrefix + std::to_string(itemId));
    itemName->SetText(data != nullptr ? data->itemName : std::string());
    itemName->color = inventory::QualityColour(data);
    // The dynamic type separates the two kinds of cell: a piece of equipment shows its worn mark
    // and no count, any other stack shows its count, such as "x12", and no worn mark.
    const auto* piece = dynamic_cast<const PlayerEquipmentData*>(pid.get());
    if (piece != nullptr) {
        IsWeared->SetActive(piece->IsEquip());
        itemValue->GetNode().SetActive(false);
    } else {
        itemValue->GetNode().SetActive(true);
        itemValue->SetText("x" + std::to_string(pid->itemCount()));
        IsWeared->SetActive(false);
    }
    // Worked out once here so that RefreshPromptFlags, which runs every frame, can pass over other
    // cells without looking up their item data.
    isFragments_ = piece == nullptr && data != nullptr && data->itemType == enItemType::HeroFragments;
    // The mark starts hidden even for fragments that can be composed; the next RefreshPromptFlags
    // pass turns it on.
    promptFlgGo->SetActive(false);
    isChoose->SetActive(false);
}

void PreStoreroomCell::OnDetailButtonClick() {
    // The panel is assigned when Fill clones the cell. The template has none, so a click on it
    // does nothing.
    if (panel != nullptr) panel->ShowDetailOf(*this);
}

// ---------------------------------------------------------------------------------------------------
// Prop detail

bool PrePropDetail::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PrePropDetail");
    propNameAndImage = b.Child("PropNameAndImage");
    propImageBg = b.Get<engine::Image>("PropNameAndImage/PropImageBg");
    propImage = b.Get<engine::Image>("PropNameAndImage/PropImageBg/PropImage");
    propName = b.Get<engine::Text>("PropNameAndImage/PropName");
    propQuantity = b.Get<engine::Text>("PropNameAndImage/PropQuantity");
    propDescription = b.Get<engine::Text>("PropDescription");
    synthesizeButton = b.Child("SynthesizeButton");
    // Both names point to the same node, so hiding synthesizeButton also hides the hold area.
    useButton = synthesizeButton;
    auto* trigger = b.Get<engine::EventTrigger>("SynthesizeButton");
    singleUseButton = b.Child("SingleUseButton");
    composeHeroButtonGo = b.Child("ComposeHeroButton");
    b.OnClick("SingleUseButton", [this] { OnSingleUseButton(); });
    b.OnClick("ComposeHeroButton", [this] { OnComposeHeroButtonClick(); });
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    // The trigger is used only after the Ok test, because a layout without that node would leave
    // it null.
    trigger->onPointerDown.AddListener([this](engine::PointerEvent&) { OnUseButtonDown(); });
    trigger->onPointerUp.AddListener([this](engine::PointerEvent&) { OnUseButtonUp(); });
    // A held button whose release never comes (the game lost the focus) stops as if released.
    if (engine::App* app = engine::App::Current()) {
        // The listener captures this but is held by the application's input object, so its id is
        // kept for OnDetach to remove it. Left registered, it would call into a destroyed detail.
        focusListener_ = app->Input().onApplicationFocus.AddListener([this](bool focused) {
            if (!focused) StopRepetition();
        });
    }
    bound_ = true;
    return true;
}

// Ends what could still call into this component: first the running repetition, then the focus
// listener. Zero means that no listener was added or that it was removed already.
void PrePropDetail::OnDetach() {
    StopRepetition();
    if (focusListener_ != 0) {
        if (engine::App* app = engine::App::Current()) app->Input().onApplicationFocus.RemoveListener(focusListener_);
        focusListener_ = 0;
    }
}

// Used for a fresh detail and to redraw the same one after a compose. Both pointers come by value,
// so passing the detail's own pid is fine although pid is assigned here.
void PrePropDetail::SetPrePropDetail(std::shared_ptr<PlayerItemData> stack, std::shared_ptr<PlayerHeroData> hero) {
    if (!Bind() || !stack) return;
    usedPropId = stack->itemId;
    pid = std::move(stack);
    playerHeroData = std::move(hero);
    GetNode().SetActive(true);
    // UpgradingProp hides these children when the stack has run out, so a reused detail has to
    // show them again.
    for (const auto& c : propNameAndImage->Children()) c->SetActive(true);
    propDescription->GetNode().SetActive(true);
    const ItemData* item = GameDatas::FindItemData(usedPropId);
    propImageBg->SetPicture(FrameOf(item));
    propImage->SetPicture(kItemImagePrefix + std::to_string(usedPropId));
    propName->SetText(item != nullptr ? item->itemName : std::string());
    propName->color = inventory::QualityColour(item);
    propQuantity->SetText("x" + std::to_string(pid->itemCount()));
    propDescription->SetText(item != nullptr ? item->itemDescription : std::string());
    // A combinable prop gets the hold button and never the single-use one, even if it is a
    // hero-dungeon scroll. The hero button is decided separately by the fragment type, so it can
    // stand beside the hold button.
    const bool combinable = item != nullptr && item->isUpgrade;
    synthesizeButton->SetActive(combinable);
    singleUseButton->SetActive(!combinable && item != nullptr && item->itemType == enItemType::HeroDungeonAssignment);
    composeHeroButtonGo->SetActive(item != nullptr && item->itemType == enItemType::HeroFragments);
}

void PrePropDetail::StopRepetition() { useButtonRoutine.Stop(); }

void PrePropDetail::OnUseButtonDown() {
    // A second press (another finger) replaces the first repetition; it never runs beside it.
    StopRepetition();
    // A press is ignored unless both the detail and the compose button are visible, so nothing is
    // composed after a refusal has hidden the button.
    if (!GetNode().ActiveInHierarchy() || synthesizeButton == nullptr || !synthesizeButton->ActiveInHierarchy()) return;
    useButtonRoutine = GetNode().StartRoutine(ComposeRepeatedly());
}

void PrePropDetail::OnUseButtonUp() { StopRepetition(); }

// Composes first and waits afterwards, so a short press still gives one compose. The loop has no
// end of its own: it stops on a refusal from UpgradingProp, or from outside through StopRepetition
// on release, lost focus or detach.
engine::Routine PrePropDetail::ComposeRepeatedly() {
    for (int round = 1;; ++round) {
        SoundController::PlayButtonSound();
        if (!UpgradingProp(usedPropId)) co_return;
        // This rebuilds the list alone. The detail must survive it, because this routine runs on
        // the detail's own node.
        if (panel != nullptr) panel->SynchronousRefreshStoreroomPanel();
        // A stack that is used up is not drawn again; if the button is still held, the next round
        // fails the ownership test in UpgradingProp, which clears the detail and ends the loop.
        if (StillOwned(pid)) SetPrePropDetail(pid, nullptr);
        // The wait shrinks by 0.01 each round: 0.24 seconds after round 1, 0.15 after round 10,
        // 0.02 after round 23. Round 24 gives 0.01, less than one frame, so from there on it
        // composes once per frame.
        const float wait = kFirstWait - kWaitStep * static_cast<float>(round);
        if (wait < kOneFrame) {
            co_await engine::NextFrame();
        } else {
            co_await engine::WaitSecondsUnscaled(wait);
        }
    }
}

bool PrePropDetail::UpgradingProp(int propId) {
    SoundController::PlayButtonSound();
    // The stack can vanish between two rounds, so ownership is tested again before GameCore is
    // asked. The id test also refuses a propId that doesn't belong to the stack on show.
    if (!pid || pid->itemId != propId || !StillOwned(pid)) {
        for (const auto& c : propNameAndImage->Children()) c->SetActive(false);
        propDescription->GetNode().SetActive(false);
        PromptPanel::Show("物品数量不足！", true);
        synthesizeButton->SetActive(false);
        return false;
    }
    const int code = GameCore::UpgradeItem(pid);
    if (StillOwned(pid)) propQuantity->SetText("x" + std::to_string(pid->itemCount()));
    SoundController::PlayButtonSound(enSoundType::Cj008);
    // Zero is the only success. The negative codes each have their own message: not combinable,
    // already at the top grade, too few; anything else is reported as a data error.
    switch (code) {
        case 0: PromptPanel::Show("物品合成成功！", false); break;
        case -1: PromptPanel::Show("该物品不可合成升级！", true); break;
        case -2: PromptPanel::Show("该物品已经是最高品质!", true); break;
        case -3: PromptPanel::Show("物品数量不足！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
    // Nothing more can be composed after a refusal: the repetition ends with its message.
    return code == 0;
}

void PrePropDetail::OnSingleUseButton() {
    if (panel == nullptr) return;
    // The scroll has to be handed over before the window opens: the window's choice fills the
    // panel's usedPropId with a hero, and SecondConfirmation later needs both.
    panel->usedPropPID = pid;
    panel->RefreshPropUseInterface(enPropUseType::SpecifyHeroInstance);
}

// Gathers everything the question needs, then leaves the work to the dialog's answer. The
// fragments give the hero's id, and their quality gives the cost shown in the text; a missing
// entry ends with a data error before any dialog appears.
void PrePropDetail::OnComposeHeroButtonClick() {
    const ItemData* fragments = GameDatas::FindItemData(usedPropId);
    const int heroId = GameCore::GetHeroIdBySuiPianId(usedPropId);
    const ItemData* hero = GameDatas::FindItemData(heroId);
    const int* cost = fragments != nullptr ? GameDatas::heroComposeDatas.find(fragments->itemQuality) : nullptr;
    SelectPanel* select = FindPanel<SelectPanel>();
    if (fragments == nullptr || hero == nullptr || cost == nullptr || select == nullptr) {
        PromptPanel::Show(kDataError, true);
        return;
    }
    const std::string prompt = "确认消耗" + std::to_string(*cost) + "个" + fragments->itemName + "用以合成" +
                               hero->itemName + "？";
    // The answer may come after this detail was replaced: it works on the stack and the panel only.
    std::shared_ptr<PlayerItemData> stack = pid;
    StoreroomPanel* owner = panel;
    select->ShowPanel(prompt, "取  消", "确  定", [stack, owner, heroId](int index) {
        // Index 1 is the confirming button, the second of the two labels passed above; any other
        // answer changes nothing.
        if (index != 1) return;
        // Whether enough fragments are held is decided here, at the time of the answer, not when
        // the question was built.
        switch (GameCore::DoComposeHero(stack)) {
            case -2: PromptPanel::Show("战神碎片不足，无法合成", true); return;
            case -1: PromptPanel::Show("已经拥有该战神，无法合成", true); return;
            case 0: break;
            default: return;
        }
        PromptPanel::Show("合成战神成功", false);
        if (owner != nullptr) {
            owner->SynchronousRefreshStoreroomPanel();
            PrePropDetail* shown = owner->PropDetail();
            // Another detail may be on show by now. Only one that still holds this very stack is
            // redrawn, or hidden if the fragments are used up.
            if (shown != nullptr && shown->pid == stack) {
                if (StillOwned(stack)) {
                    shown->SetPrePropDetail(stack, nullptr);
                } else {
                    shown->GetNode().SetActive(false);
                }
            }
        }
        // DoComposeHero returns just a code, so the new hero is found by its item id in the
        // player's list. Its detail opens only if it was found and that screen is registered.
        std::shared_ptr<PlayerHeroData> composed;
        for (const auto& h : PlayerDatas::playerHeroDataList) {
            if (h && h->itemId == heroId) {
                composed = h;
                break;
            }
        }
        engine::ScreenStack* stackOfScreens = owner != nullptr ? owner->Stack() : nullptr;
        if (composed && stackOfScreens != nullptr && engine::ScreenRegistry::Find(kHeroDetailScreen) != nullptr) {
            stackOfScreens->Push(kHeroDetailScreen, engine::ScreenArgs(0, composed));
        }
    }, false);
}

// ---------------------------------------------------------------------------------------------------
// Storeroom

void StoreroomPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    // One cue shared by all six tab buttons, handed to OnClick as the button's sound.
    const int tabCue = static_cast<int>(enSoundType::Cj009);
    allButton = b.Child("Tabs/AllButton");
    boldAllButton = b.Child("Tabs/BoldAllButton");
    equipButton = b.Child("Tabs/EquipButton");
    boldEquipButton = b.Child("Tabs/BoldEquipButton");
    propButton = b.Child("Tabs/PropButton");
    boldPropButton = b.Child("Tabs/BoldPropButton");
    b.OnClick("Tabs/AllButton", [this] { OnAllButtonClick(); }, tabCue);
    b.OnClick("Tabs/BoldAllButton", [this] { OnBoldAllButtonClick(); }, tabCue);
    b.OnClick("Tabs/EquipButton", [this] { OnEquipButtonClick(); }, tabCue);
    b.OnClick("Tabs/BoldEquipButton", [this] { OnBoldEquipButtonClick(); }, tabCue);
    b.OnClick("Tabs/PropButton", [this] { OnPropButtonClick(); }, tabCue);
    b.OnClick("Tabs/BoldPropButton", [this] { OnBoldPropButtonClick(); }, tabCue);
    // Each tab exists as a plain and a bold node with only one visible, so both carry the mark and
    // are switched together. Nodes not found are left out, which lets RefreshPromptFlags skip null
    // tests.
    for (const char* flag : {"Tabs/AllButton/PromptFlg", "Tabs/BoldAllButton/PromptFlg", "Tabs/PropButton/PromptFlg",
                             "Tabs/BoldPropButton/PromptFlg"}) {
        if (engine::Node* n = b.Child(flag)) propPromptFlgList.push_back(n);
    }
    grid = b.Child("List/Content");
    detailInterface = b.Child("DetailInterface");
    preStoreRoomItemGo = b.Child("Templates/PreStoreroomCell");
    prePropDetailGo = b.Child("Templates/PrePropDetail");
    // The template is bound here already so that an incomplete layout is reported while the screen
    // binds, not when Fill clones the first cell. The two detail templates below are checked in
    // the same way.
    if (preStoreRoomItemGo != nullptr) {
        auto* cell = preStoreRoomItemGo->GetComponent<PreStoreroomCell>();
        if (cell == nullptr) cell = preStoreRoomItemGo->AddComponent<PreStoreroomCell>();
        if (!cell->Bind()) b.Report("the cell template \"Templates/PreStoreroomCell\" is incomplete");
    }
    // The prop-use window, the same one the hero detail has; what differs is this panel's owner part.
    propUseWindow_ = PropUseWindow::Attach(b.Child("PropUsePanel"), *this, b);
    preEquipDetailGo = b.Child("Templates/PreEquipDetail");
    if (preEquipDetailGo != nullptr) {
        auto* view = preEquipDetailGo->GetComponent<PreEquipDetail>();
        if (view == nullptr) view = preEquipDetailGo->AddComponent<PreEquipDetail>();
        if (!view->Bind()) b.Report("the detail template \"Templates/PreEquipDetail\" is incomplete");
    }
    if (prePropDetailGo != nullptr) {
        auto* detail = prePropDetailGo->GetComponent<PrePropDetail>();
        if (detail == nullptr) detail = prePropDetailGo->AddComponent<PrePropDetail>();
        if (!detail->Bind()) b.Report("the detail template \"Templates/PrePropDetail\" is incomplete");
    }
    selectPanel = b.Child("SelectPanel");
    promptText = b.Get<engine::Text>("SelectPanel/Window/PromptText");
    selectPanelBgImage = b.Get<engine::Image>("SelectPanel/Window/BgImage");
    selectPanelitemImage = b.Get<engine::Image>("SelectPanel/Window/BgImage/ItemImage");
    // The position in both lists is the button's index, and the same index reaches the dialog's
    // handler: 0 for the left button, 1 for the right. It is captured by value because the loop
    // variable is gone when the click comes.
    for (int i = 0; i < 2; ++i) {
        const std::string button = "SelectPanel/Window/Buttons/Button" + std::to_string(i);
        buttonList.push_back(b.Child(button));
        buttonTextList.push_back(b.Get<engine::Text>(button + "/Text"));
        b.OnClick(button, [this, i] { OnSelectButtonClick(i); });
    }
    b.OnClick("SelectPanel/Bk", [this] { OnBkButtonClick(); });
}

void StoreroomPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(0)); }

// Each entry starts on the all tab with both overlays hidden. The list is filled before the watch
// starts, so the watch's first pass already sets the marks of the new cells.
void StoreroomPanel::OnEnter(const engine::ScreenArgs&) {
    selectPanel->SetActive(false);
    propUseWindow_->Hide();
    SelectTab(Tab::All, false);
    StartWatch();
}

// Also called on resume, so the old routine is stopped first and two never run together. One pass
// is made at once, without waiting for the next frame.
void StoreroomPanel::StartWatch() {
    watch_.Stop();
    RefreshPromptFlags();
    if (GetNode().ActiveInHierarchy()) watch_ = GetNode().StartRoutine(Watch());
}

engine::Routine StoreroomPanel::Watch() {
    for (;;) {
        // Waits before its first pass because StartWatch has just made one. Cells rebuilt by Fill
        // come with hidden marks and are corrected by this loop.
        co_await engine::NextFrame();
        RefreshPromptFlags();
    }
}

void StoreroomPanel::RefreshPromptFlags() {
    // One answer covers the tab marks, whichever tab is open, while each fragment cell below asks
    // about its own stack.
    const bool any = GameCore::IsShowStoreRoomPrompt();
    for (engine::Node* n : propPromptFlgList) n->SetActive(any);
    for (PreStoreroomCell* c : Cells()) {
        if (c->IsFragments()) c->promptFlgGo->SetActive(GameCore::IsCanHeroCompose(c->pid));
    }
}

// The active bold button is the only record of the selected tab; no field holds it. Code that
// switches these nodes elsewhere would therefore change what the next refresh lists.
StoreroomPanel::Tab StoreroomPanel::SelectedTab() const {
    if (boldAllButton->ActiveSelf()) return Tab::All;
    if (boldEquipButton->ActiveSelf()) return Tab::Equipment;
    return Tab::Props;
}

// Shows one bold button and the plain buttons of the other two tabs. The detail is cleared because
// its item may not be listed under the new tab.
void StoreroomPanel::SelectTab(Tab tab, bool) {
    boldAllButton->SetActive(tab == Tab::All);
    allButton->SetActive(tab != Tab::All);
    boldEquipButton->SetActive(tab == Tab::Equipment);
    equipButton->SetActive(tab != Tab::Equipment);
    boldPropButton->SetActive(tab == Tab::Props);
    propButton->SetActive(tab != Tab::Props);
    ClearDetail();
    Fill(tab);
}

void StoreroomPanel::ClearDetail() {
    detailInterface->DestroyAllChildren(true);
    // An empty detail area is not shown until a cell is tapped.
    detailInterface->SetActive(false);
}

// Keeps the tab and leaves the detail area alone, which the hold-to-compose routine depends on.
void StoreroomPanel::SynchronousRefreshStoreroomPanel() { Fill(SelectedTab()); }

void StoreroomPanel::Fill(Tab tab) {
    // Goes backwards because each removal shortens the child list: with three children the indices
    // are 2, 1, 0. An empty grid skips the loop, as the test comes before the unsigned index is
    // used.
    for (std::size_t i = grid->ChildCount(); i-- > 0;) grid->Child(i)->DestroyImmediate();
    int count = 0;
    auto add = [&](const std::shared_ptr<PlayerItemData>& item, const std::string& name) {
        engine::Node* node = preStoreRoomItemGo->Instantiate(grid);
        node->SetName(name);
        // Cells() passes over inactive nodes, so a clone left inactive would get neither compose
        // marks nor its selection cleared.
        node->SetActive(true);
        auto* cell = node->GetComponent<PreStoreroomCell>();
        if (cell == nullptr) cell = node->AddComponent<PreStoreroomCell>();
        cell->panel = this;
        cell->SetStoreroomCell(item, detailInterface, nullptr);
        ++count;
    };
    // Each part is skipped only for the other part's tab, so the all tab gets both, equipment
    // first.
    if (tab != Tab::Props) {
        auto& pieces = PlayerDatas::playerEquipmentDataList;
        // Sorts the player's own list in place, not a copy. Pieces with equal ids keep their
        // order, so they don't swap places between refreshes. Null entries count as id 0: ids 30,
        // null, 10 become null, 10, 30.
        std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
            return (a ? a->itemId : 0) < (b ? b->itemId : 0);
        });
        int k = 0;
        for (const auto& piece : pieces) {
            if (piece) add(piece, "Equip" + std::to_string(k));
            // Null entries are counted too, so the number in a node's name is the piece's position
            // in the sorted list; in the case above the cells are "Equip1" and "Equip2".
            ++k;
        }
    }
    if (tab != Tab::Equipment) {
        // The stacks are gathered in a separate vector, so the player's container stays as it is
        // while they are sorted. Stacks with a count of zero get no cell.
        std::vector<std::shared_ptr<PlayerItemData>> stacks;
        for (const auto& [id, stack] : PlayerDatas::playerOrdinaryItemDatas) {
            if (stack && stack->itemCount() > 0) stacks.push_back(stack);
        }
        std::sort(stacks.begin(), stacks.end(), [](const auto& a, const auto& b) { return a->itemId < b->itemId; });
        for (const auto& stack : stacks) add(stack, "Prop" + std::to_string(stack->itemId));
    }
    // As many columns as the list is wide enough for (a wide screen shows more per row).
    auto* layout = grid->GetComponent<engine::GridLayout>();
    int columns = kColumns;
    if (layout != nullptr) {
        // A row of n cells has only n - 1 gaps, so one extra spacing is added to make the division
        // come out even. Without padding, width 430, cell 100 and spacing 10 give 440 / 110 = 4
        // columns.
        const float usable = grid->Size().x - layout->paddingLeft - layout->paddingRight + layout->spacing.x;
        // The cast drops a partly fitting column, and the lower limit of 1 keeps a very narrow
        // list from ending up with no columns.
        columns = std::max(1, static_cast<int>(usable / (layout->cellSize.x + layout->spacing.x)));
        layout->columns = columns;
    }
    // Uses the columns just computed, not kColumns, so the scroll height fits the real number of
    // rows. The size is set before the layout is applied.
    const float height = CommonFunctions::SetGridHeight(count, columns, kCellHeight, kCellSpacing);
    grid->SetSize({grid->Size().x, height + kExtraHeight});
    if (layout != nullptr) layout->Apply();
}

// The pointers are good only until the next Fill, which destroys the cells, so callers use the
// result at once and don't keep it.
std::vector<PreStoreroomCell*> StoreroomPanel::Cells() const {
    std::vector<PreStoreroomCell*> cells;
    if (grid == nullptr) return cells;
    cells.reserve(grid->ChildCount());
    for (const auto& c : grid->Children()) {
        if (c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (auto* cell = c->GetComponent<PreStoreroomCell>()) cells.push_back(cell);
    }
    return cells;
}

// Null when the area is empty or shows a piece of equipment, so callers must test the result.
PrePropDetail* StoreroomPanel::PropDetail() const {
    if (detailInterface == nullptr) return nullptr;
    for (const auto& c : detailInterface->Children()) {
        if (c->IsDestroyed()) continue;
        if (auto* d = c->GetComponent<PrePropDetail>()) return d;
    }
    return nullptr;
}

void StoreroomPanel::ShowDetailOf(PreStoreroomCell& cell) {
    detailInterface->SetActive(true);
    for (PreStoreroomCell* c : Cells()) c->isChoose->SetActive(false);
    cell.isChoose->SetActive(true);
    detailInterface->DestroyAllChildren(true);
    if (auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(cell.pid)) {
        // The locked entry positions belong to the piece shown before. The prop-use window works
        // on this same vector, so it is emptied before the new piece appears.
        lockEntryPositionList.clear();
        ShowEquipDetail(piece);
        return;
    }
    SynchronousRefreshPropDetail(cell.pid);
}

void StoreroomPanel::SynchronousRefreshPropDetail(const std::shared_ptr<PlayerItemData>& stack) {
    // SecondConfirmation calls this directly while an old detail is on show, so the area is
    // emptied here as well; otherwise two details would lie in it.
    detailInterface->DestroyAllChildren(true);
    if (!stack) return;
    detailInterface->SetActive(true);
    engine::Node* node = prePropDetailGo->Instantiate(detailInterface);
    node->SetName("PrePropDetail");
    node->SetActive(true);
    auto* detail = node->GetComponent<PrePropDetail>();
    if (detail == nullptr) detail = node->AddComponent<PrePropDetail>();
    // Without the panel the detail's scroll button does nothing and its compose rounds would not
    // refresh the list.
    detail->panel = this;
    detail->SetPrePropDetail(stack, nullptr);
}

// Serves the back button and, through OnBack, the system's back action. It returns to the hub if
// that screen is registered and otherwise just closes this one.
void StoreroomPanel::OnBackButtonClick() {
    if (selectPanel->ActiveSelf()) {
        // Esc over the dialog answers it like a tap beside it.
        OnBkButtonClick();
        return;
    }
    for (std::size_t i = grid->ChildCount(); i-- > 0;) grid->Child(i)->DestroyImmediate();
    ClearDetail();
    if (Stack() != nullptr && engine::ScreenRegistry::Find(kHubScreen) != nullptr) {
        Stack()->BackTo(kHubScreen);
    } else {
        Close();
    }
}

void StoreroomPanel::ShowSelectPanel(const std::string& prompt, const std::string& bgSprite,
                                     const std::string& itemSprite, const std::string& left, const std::string& right,
                                     std::function<void(int)> click, bool bkClose) {
    // The shared overload hides the picture, so it has to run first; the picture is switched on
    // and filled afterwards.
    ShowSelectPanel(prompt, left, right, std::move(click), bkClose);
    selectPanel->SetAsLastSibling();
    selectPanelBgImage->GetNode().SetActive(true);
    selectPanelBgImage->SetPicture(bgSprite);
    selectPanelitemImage->SetPicture(itemSprite);
}

void StoreroomPanel::ShowSelectPanel(const std::string& prompt, const std::string& left, const std::string& right,
                                     std::function<void(int)> click, bool bkClose) {
    selectPanel->SetActive(true);
    selectPanelBgImage->GetNode().SetActive(false);
    // Set anew on every opening, as are the texts and the handler, so nothing from the previous
    // question remains in effect.
    isClickBkClose = bkClose;
    promptText->SetText(prompt);
    buttonList[0]->SetActive(true);
    buttonList[1]->SetActive(true);
    buttonTextList[0]->SetText(left);
    buttonTextList[1]->SetText(right);
    doClick = std::move(click);
}

void StoreroomPanel::ShowSelectPanel(const std::string& prompt, const std::string& button,
                                     std::function<void(int)> click, bool bkClose) {
    selectPanel->SetActive(true);
    selectPanelBgImage->GetNode().SetActive(false);
    isClickBkClose = bkClose;
    promptText->SetText(prompt);
    // With one button only node 0 stays visible, so the handler receives index 0, the index that
    // means cancel in the two-button questions.
    buttonList[0]->SetActive(false);
    buttonList[1]->SetActive(false);
    buttonList[0]->SetActive(true);
    buttonTextList[0]->SetText(button);
    doClick = std::move(click);
}

void StoreroomPanel::OnSelectButtonClick(int index) {
    // Hidden before the handler runs; the other way round, a dialog opened by the handler would be
    // closed again at once.
    selectPanel->SetActive(false);
    if (doClick) {
        const auto handler = doClick;  // the handler may show the dialog again
        handler(index);
    }
}

void StoreroomPanel::OnBkButtonClick() {
    // Closing this way does not call the handler, so it counts as no answer. If the dialog was
    // opened with bkClose false it stays, and the back button can't leave the screen until a
    // button is pressed.
    if (isClickBkClose) selectPanel->SetActive(false);
}

void StoreroomPanel::SecondConfirmation() {
    // In this window usedPropId holds the chosen hero, not a prop. It is copied so that the answer
    // applies to the hero named in the question, even if the selection changes.
    const int heroId = usedPropId;
    const ItemData* hero = GameDatas::FindItemData(heroId);
    ShowSelectPanel("请确认，是否指定下次战神副本为以下战神的副本？", FrameOf(hero),
                    kItemImagePrefix + std::to_string(heroId), "取消", "确定",
                    [this, heroId](int index) {
                        if (index != 1) return;
                        // The value -1 means that no assigned dungeon is waiting. This is tested
                        // before UseHeroDungeonAssignment is called, so a refusal here uses no
                        // scroll.
                        if (PlayerDatas::assignmentHeroDungeonsId != -1) {
                            PromptPanel::Show("使用失败，有未挑战的指定战神副本!", true);
                            return;
                        }
                        switch (GameCore::UseHeroDungeonAssignment(usedPropPID, heroId)) {
                            case 0: break;
                            case -1: PromptPanel::Show("战神副本卷轴数量不足！", true); return;
                            default: PromptPanel::Show(kDataError, true); return;
                        }
                        PromptPanel::Show("战神副本卷轴使用成功！", false);
                        selectPanel->SetActive(false);
                        // The list is rebuilt first, then the detail. If scrolls remain, the
                        // detail is cloned again with the new count; otherwise the area is cleared
                        // and hidden.
                        SynchronousRefreshStoreroomPanel();
                        if (StillOwned(usedPropPID)) {
                            SynchronousRefreshPropDetail(usedPropPID);
                        } else {
                            ClearDetail();
                        }
                        // The window stays for another scroll; with none left there is nothing to choose for.
                        if (StillOwned(usedPropPID)) {
                            RefreshPropUseInterface(enPropUseType::SpecifyHeroInstance);
                        } else {
                            propUseWindow_->Hide();
                        }
                    },
                    true);
}
