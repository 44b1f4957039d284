/*
 * Lists the items that fit one operation, shows the chosen one with its costs, and hands each use
 * to the owner. Attach must succeed first, since the other methods use the bound nodes without
 * testing them. RefreshPropUseInterface sets the operation and builds the cells; selecting a cell
 * then sets usedPropId, the buttons and the costs. Holding the use button runs owner rounds
 * through the repeater, while the single button asks for one use. The owner also supplies the
 * hero, the equipment, the entry locks and the lock ore, and hears of selections and closing.
 */
#include "screens/hero/PropUseWindow.h"

#include <algorithm>
#include <string>

#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroScreenCommon.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

namespace {

constexpr const char* kDataError = "数据出错，请联系管理员！";

// A type without a row in the price table is shown as costing 0.
int GoldPrice(enGoldConsumeType type) {
    const int* price = GameDatas::goldConsumeTypeDatas.find(type);
    return price != nullptr ? *price : 0;
}

// Gives null for a missing stack and for one with count 0 alike, so callers need a single test.
std::shared_ptr<PlayerItemData> OwnedProp(int itemId) {
    const auto* stack = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    return stack != nullptr && *stack && (*stack)->itemCount() > 0 ? *stack : nullptr;
}

bool IsHero(int itemId) {
    const ItemData* item = GameDatas::FindItemData(itemId);
    return item != nullptr && item->itemType == enItemType::Hero;
}

// What the window shows as the count of an item: a hero is one, a prop what is owned of it.
int ShownCount(int itemId) {
    if (IsHero(itemId)) return 1;
    const auto owned = OwnedProp(itemId);
    return owned ? owned->itemCount() : 0;
}

std::string Count(int n) { return "x" + std::to_string(n); }

// The types used by holding. SelectPropCell picks the button and cost group by this, and
// OnUseButtonDown ignores other types, so a new repeating operation has to be added here.
bool IsHoldType(enPropUseType t) {
    switch (t) {
        case enPropUseType::ExpPotion:
        case enPropUseType::UpgradeHeroStar:
        case enPropUseType::UpgradeEquipmentLevel:
        case enPropUseType::UpgradeEquipmentStar:
        case enPropUseType::NewEquipmentEntry:
        case enPropUseType::EquipmentWashing: return true;
        default: return false;
    }
}

// Single-use types that show a cost group; SpecifyHeroInstance gets the single button without one.
bool HasSingleCost(enPropUseType t) { return t == enPropUseType::HeroGainSkills || t == enPropUseType::WashingSkill; }

// The item type an operation lists; false for the types that list nothing.
bool ListedItemType(enPropUseType t, enItemType& out) {
    // out is written only when the answer is true, so a caller must not read it after false.
    switch (t) {
        case enPropUseType::ExpPotion: out = enItemType::ExpPotion; return true;
        case enPropUseType::UpgradeHeroStar: out = enItemType::UpgradeHeroStar; return true;
        case enPropUseType::WashingSkill: out = enItemType::WashingSkill; return true;
        case enPropUseType::HeroGainSkills: out = enItemType::HeroGainSkills; return true;
        case enPropUseType::UpgradeEquipmentLevel: out = enItemType::UpgradeEquipmentLevel; return true;
        case enPropUseType::UpgradeEquipmentStar: out = enItemType::UpgradeEquipmentStar; return true;
        case enPropUseType::NewEquipmentEntry: out = enItemType::NewEquipmentEntryPosition; return true;
        case enPropUseType::EquipmentWashing: out = enItemType::EquipmentWashing; return true;
        case enPropUseType::LockEquipmentEntry: out = enItemType::LockEquipmentEntry; return true;
        case enPropUseType::SpecifyHeroInstance: out = enItemType::Hero; return true;
        default: return false;
    }
}

// The prompt when nothing can be listed; nullptr for the lists that have none.
const char* NoPropText(enItemType t) {
    switch (t) {
        case enItemType::ExpPotion: return "无经验药水,战神无法升级！";
        case enItemType::UpgradeHeroStar: return "无战神升星石,战神无法升星！";
        case enItemType::WashingSkill: return "无战技洗练石,战神无法重置战技！";
        case enItemType::HeroGainSkills: return "无战技石,战神无法获取战技！";
        case enItemType::NewEquipmentEntryPosition: return "无装备打孔石,装备无法打孔！";
        case enItemType::EquipmentWashing: return "无装备洗练石,装备无法洗练词条！";
        case enItemType::LockEquipmentEntry: return "无稳定矿石,装备无法锁定词条！";
        case enItemType::UpgradeEquipmentStar: return "无装备升星石,装备无法升星！";
        case enItemType::UpgradeEquipmentLevel: return "无装备强化石,装备无法升级！";
        case enItemType::Hero: return nullptr;
        default: return kDataError;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Cells

bool PropUseCellBase::Bind() {
    engine::Binder b(GetNode(), std::string(PropUseWindow::kLayout) + " cell");
    BgImage = b.Get<engine::Image>("BgImage");
    itemImage = b.Get<engine::Image>("BgImage/ItemImage");
    itemCount = b.Get<engine::Text>("ItemCount");
    itemName = b.Get<engine::Text>("ItemName");
    isChoose = b.Child("IsChoose");
    // The tap reaches the window through the window pointer, which MakeCell sets only after Bind()
    // has succeeded.
    b.OnClick("", [this] { OnPropClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

// The id is stored before the lookup, so a cell whose item is unknown keeps its template look but
// still carries its id.
void PropUseCellBase::Fill(int id) {
    itemId = id;
    const ItemData* item = GameDatas::FindItemData(itemId);
    if (item == nullptr) return;
    BgImage->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(item->itemQuality)));
    itemImage->SetPicture("ItemImages/" + std::to_string(itemId));
    itemCount->SetText(Count(ShownCount(itemId)));
    itemName->SetText(item->itemName);
    itemName->color = herosc::QualityColor(item->itemQuality);
}

// Cells that are only for show have pressable off: the essences, and the lock ores after the
// first.
void PropUseCellBase::OnPropClick() {
    if (!pressable || window == nullptr) return;
    window->SelectPropCell(*this);
}

void PrePropUseCell::SetPropUseCell(int id, std::shared_ptr<PlayerHeroData> heroData,
                                    std::shared_ptr<PlayerEquipmentData> piece) {
    // Set here as well as in Fill, because a hero id returns before Fill is reached.
    itemId = id;
    playerHeroData = std::move(heroData);
    playerEquipmentData = std::move(piece);
    // The hero detail never lists heroes; a hero record fills nothing more.
    if (IsHero(id)) return;
    Fill(id);
}

void PrePropUseCellOfStoreroom::SetPropUseCell(int id) { Fill(id); }

// ---------------------------------------------------------------------------------------------------
// Binding

PropUseWindow* PropUseWindow::Attach(engine::Node* node, PropUseWindowOwner& owner, engine::Binder& screen) {
    // The problem goes to the screen's binder, so a missing window counts among the screen's own
    // binding errors.
    if (node == nullptr) {
        screen.Report("the prop-use window \"PropUsePanel\" is missing");
        return nullptr;
    }
    auto* window = node->GetComponent<PropUseWindow>();
    // Attaching to the same node again reuses its component.
    if (window == nullptr) window = node->AddComponent<PropUseWindow>();
    // Kept as a plain pointer, so the owner must live as long as the window is in use.
    window->owner_ = &owner;
    // A binder of its own makes the paths relative to the window's node; its problems are copied
    // to the screen's binder with the layout name in front.
    engine::Binder b(*node, kLayout);
    if (!window->Bind(b)) {
        for (const auto& problem : b.Problems()) screen.Report(std::string(kLayout) + ": " + problem);
        return nullptr;
    }
    return window;
}

// The repetition and the focus listener both hold this pointer, so both must end here. The app is
// compared by address before use, because the one listened to may already be gone.
PropUseWindow::~PropUseWindow() {
    repeater_.Stop();
    if (focusApp_ != nullptr && engine::App::Current() == focusApp_) {
        focusApp_->Input().onApplicationFocus.RemoveListener(focusListener_);
    }
}

bool PropUseWindow::Bind(engine::Binder& b) {
    closeImage_ = b.Child("CloseImage");
    propDisplayInterface_ = b.Child("PropDisplayInterface");
    closeButton_ = b.Child("PropDisplayInterface/TopPart/CloseButton");
    leftCloseButton_ = b.Child("PropDisplayInterface/TopPart/LeftCloseButton");
    // Three nodes share one close handler. Their clicks are silent because the handler plays the
    // button sound itself.
    const auto close = [this] { OnPropDisplayInterfaceCloseButtonClick(); };
    b.OnClick("CloseImage", close, engine::kSilentClick);
    b.OnClick("PropDisplayInterface/TopPart/CloseButton", close, engine::kSilentClick);
    b.OnClick("PropDisplayInterface/TopPart/LeftCloseButton", close, engine::kSilentClick);
    goldValue = b.Get<engine::Text>("PropDisplayInterface/TopPart/GoldValue");
    propUserPanelGrid = b.Child("PropDisplayInterface/PropList/Content");
    prePropUseCellGo = b.Child("Templates/PropUseCell");
    propNameAndImage = b.Child("PropDisplayInterface/PropNameAndImage");
    propBgImage = b.Get<engine::Image>("PropDisplayInterface/PropNameAndImage/PropBgImage");
    propImage = b.Get<engine::Image>("PropDisplayInterface/PropNameAndImage/PropImage");
    propName = b.Get<engine::Text>("PropDisplayInterface/PropNameAndImage/PropName");
    propQuantity = b.Get<engine::Text>("PropDisplayInterface/PropNameAndImage/PropImage/BgImage/PropQuantity");
    propDescription_ = b.Get<engine::Text>("PropDisplayInterface/PropNameAndImage/DescriptionText");
    useButton_ = b.Child("PropDisplayInterface/PropArea/UseButton");
    singleUseButton_ = b.Child("PropDisplayInterface/PropArea/SingleUseButton");
    b.OnClick("PropDisplayInterface/PropArea/SingleUseButton", [this] { OnSingleUseButton(); }, engine::kSilentClick);
    // Holding needs the press and the release, which a click does not tell apart. The node may
    // still be null here, as failed lookups are not checked until b.Ok() further down.
    if (useButton_ != nullptr) {
        auto* trigger = useButton_->GetComponent<engine::EventTrigger>();
        if (trigger == nullptr) trigger = useButton_->AddComponent<engine::EventTrigger>();
        trigger->onPointerDown.AddListener([this](engine::PointerEvent&) { OnUseButtonDown(); });
        trigger->onPointerUp.AddListener([this](engine::PointerEvent&) { OnUseButtonUp(); });
    }
    // The trailing slash serves the child paths; substr drops it to bind the group node itself.
    const std::string hold = "PropDisplayInterface/PropArea/HoldCost/";
    holdCost_ = b.Child(hold.substr(0, hold.size() - 1));
    needGold = b.Get<engine::Text>(hold + "NeedGold");
    goldTip = b.Get<engine::Image>(hold + "GoldTip");
    needProp = b.Get<engine::Text>(hold + "NeedProp");
    propTip = b.Get<engine::Image>(hold + "PropTip");
    midNeedProp = b.Get<engine::Text>(hold + "MidNeedProp");
    midPropTip = b.Get<engine::Image>(hold + "MidPropTip");
    const std::string single = "PropDisplayInterface/PropArea/SingleCost/";
    singleCost_ = b.Child(single.substr(0, single.size() - 1));
    singleNeedGold = b.Get<engine::Text>(single + "NeedGold");
    singleGoldTip = b.Get<engine::Image>(single + "GoldTip");
    singleNeedProp = b.Get<engine::Text>(single + "NeedProp");
    singlePropTip = b.Get<engine::Image>(single + "PropTip");
    // Must come before the probe, which dereferences the cell template and the list content.
    if (!b.Ok()) return false;

    // A cell template that lacks a part would make every list empty: refuse it now.
    engine::Node* probe = herosc::MakeCell(*prePropUseCellGo, *propUserPanelGrid);
    if (probe != nullptr) {
        // Either cell class would do, as the children are looked up in the shared base. The probe
        // is destroyed at once, so it never shows up in a list.
        auto* cell = probe->AddComponent<PrePropUseCellOfStoreroom>();
        const bool ok = cell->Bind();
        probe->DestroyImmediate();
        if (!ok) b.Report("the cell template \"Templates/PropUseCell\" is incomplete");
    }

    // The hold-to-use repetition never outlives a change of the application's focus.
    if (engine::App* app = engine::App::Current()) {
        // Kept together with the listener handle, because the destructor needs both to remove the
        // listener.
        focusApp_ = app;
        // The argument is ignored, so gaining focus ends a repetition just as losing it does.
        focusListener_ = app->Input().onApplicationFocus.AddListener([this](bool) { StopUseRepetition(); });
    }
    return b.Ok();
}

// ---------------------------------------------------------------------------------------------------
// The list

bool PropUseWindow::Shown() const { return GetNode().ActiveInHierarchy(); }

bool PropUseWindow::UseButtonShown() const { return useButton_->ActiveSelf(); }

// Looks the stack up anew on each call, so it turns null when the last piece is used although
// usedPropId keeps its value.
std::shared_ptr<PlayerItemData> PropUseWindow::SelectedProp() const { return OwnedProp(usedPropId); }

// Hides the children and not the group itself; SelectPropCell turns the same children on again.
void PropUseWindow::HideSelection() {
    for (const auto& child : propNameAndImage->Children()) child->SetActive(false);
}

// With nothing left the old text stays, so "x0" is not written here.
void PropUseWindow::ShowQuantity() {
    if (ShownCount(usedPropId) > 0) propQuantity->SetText(Count(ShownCount(usedPropId)));
}

// Closes without a sound and without telling the owner, unlike the close button.
void PropUseWindow::Hide() {
    StopUseRepetition();
    GetNode().SetActive(false);
}

// The owner decides the cell class by the component it adds. If it adds none, or the cell lacks a
// part, the node is destroyed and null returned, so no half-built cell stays in the list.
PropUseCellBase* PropUseWindow::MakeCell() {
    engine::Node* node = herosc::MakeCell(*prePropUseCellGo, *propUserPanelGrid);
    if (node == nullptr) return nullptr;
    PropUseCellBase* cell = owner_->AddPropUseCell(*node);
    if (cell == nullptr || !cell->Bind()) {
        node->DestroyImmediate();
        return nullptr;
    }
    cell->window = this;
    cell->isChoose->SetActive(false);
    return cell;
}

// The type must be set before the cells are built, because the selection made during building
// reads it. When the owner does not serve the type, or it lists nothing, the old cells are still
// cleared and the window stays shown or hidden as it was.
void PropUseWindow::RefreshPropUseInterface(enPropUseType type) {
    goldValue->SetText(std::to_string(GameCore::GetPlayerGold()));
    propUseType = type;
    herosc::ClearCells(*propUserPanelGrid);
    // Has no value until ListedItemType answers true, and the early return keeps it from being
    // read before that.
    enItemType itemType;
    if (!owner_->PropUseServes(type) || !ListedItemType(type, itemType)) return;
    GeneratePropCellsOfPropUseInterface(itemType);
}

// Gathers the fitting ids, decides whether the window opens, then builds the cells and selects
// one. It also runs while the window is open, where an empty result shows an empty list instead of
// a prompt.
void PropUseWindow::GeneratePropCellsOfPropUseInterface(enItemType t) {
    const auto hero = owner_->PropUseHero();
    const auto piece = owner_->PropUseEquipment();
    std::vector<int>& locks = owner_->PropUseLocks();
    std::vector<int> candidates;
    std::vector<int> essences;
    if (t == enItemType::Hero) {
        // The dungeon scroll: every hero of the game, owned or not.
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            if (item && item->itemType == enItemType::Hero) candidates.push_back(id);
        }
    } else {
        // Without a piece this is -1, so the filter below drops stones of quality 0 and above.
        const int equipmentQuality = piece ? EnumValue(piece->GetEquipmentData().itemQuality) : -1;
        for (const auto& [id, stack] : PlayerDatas::playerOrdinaryItemDatas) {
            if (!stack || stack->itemCount() <= 0) continue;
            const ItemData* item = GameDatas::FindItemData(id);
            if (item == nullptr) continue;
            if (item->itemType == t) {
                candidates.push_back(id);
            } else if (t == enItemType::UpgradeEquipmentStar && item->itemType == enItemType::EquipmentEssence) {
                // Kept apart from the candidates, because essences are shown beside the star
                // stones but cannot be chosen.
                essences.push_back(id);
            } else if (t == enItemType::UpgradeHeroStar && item->itemType == enItemType::HeroFragments && hero &&
                       GameCore::GetHeroIdBySuiPianId(id) == hero->itemId) {
                // Fragments count only for the hero on show; without a hero none are listed.
                candidates.push_back(id);
            }
        }
        if (t == enItemType::EquipmentWashing || t == enItemType::UpgradeEquipmentStar) {
            // The stone must have exactly the quality of the piece: for quality 3, stones of
            // quality 2 and 4 are dropped. The lookup cannot give null here, as each id was found
            // in the table when it was gathered.
            std::erase_if(candidates, [&](int id) {
                const ItemData* item = GameDatas::FindItemData(id);
                return item->itemType == t && EnumValue(item->itemQuality) != equipmentQuality;
            });
        }
    }
    // Lowest id first; the default choice and the single pressable lock ore both depend on this
    // order.
    std::sort(candidates.begin(), candidates.end());

    if (candidates.empty()) {
        const char* text = NoPropText(t);
        // Prompts only when the window was closed, so using up the last prop in an open window
        // brings no message.
        if (!GetNode().ActiveSelf() && text != nullptr) PromptPanel::Show(text, true);
        // Stays closed unless the owner wants an empty window. An open window goes on, so that its
        // emptied list and hidden buttons are shown.
        if (!GetNode().ActiveSelf() && !owner_->PropUseOpensEmpty()) return;
    }
    // A fresh opening closes on a tap beside the body; an owner may take that away while it stays open.
    if (!GetNode().ActiveSelf()) closeImage_->SetActive(true);
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();

    std::vector<PropUseCellBase*> cells;
    for (int id : candidates) {
        if (t == enItemType::LockEquipmentEntry) {
            const ItemData* item = GameDatas::FindItemData(id);
            // An ore's value is the number of locks it covers: with 3 entries locked, an ore of
            // value 2 is left out and one of value 3 stays.
            if (item->itemValue < static_cast<float>(locks.size())) continue;
        }
        if (PropUseCellBase* cell = MakeCell()) {
            // The hero detail's cell also takes the hero and the piece; the storeroom's needs just
            // the id.
            if (auto* heroCell = dynamic_cast<PrePropUseCell*>(cell)) {
                heroCell->SetPropUseCell(id, hero, piece);
            } else if (auto* roomCell = dynamic_cast<PrePropUseCellOfStoreroom*>(cell)) {
                roomCell->SetPropUseCell(id);
            } else {
                cell->Fill(id);
            }
            cells.push_back(cell);
        }
    }
    if (t == enItemType::LockEquipmentEntry) {
        // Of the ores that cover the locks, the one with the lowest id is used; the rest are shown
        // but do not react to taps.
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i]->pressable = i == 0;
        if (!cells.empty()) {
            // Stored with the owner before the selection, since the washing cost later reads the
            // ore from there.
            owner_->PropUseLockOre() = OwnedProp(cells[0]->itemId);
            SelectPropCell(*cells[0]);
        }
    } else if (t == enItemType::UpgradeEquipmentStar) {
        // Selecting a cell unmarks the others, so the last one stays chosen: with ids 11 and 12
        // the choice ends on 12, and the owner hears of both.
        for (PropUseCellBase* cell : cells) SelectPropCell(*cell);
        for (int id : essences) {
            if (PropUseCellBase* cell = MakeCell()) {
                // Added after the selection loop, so an essence never becomes the chosen item.
                cell->Fill(id);
                cell->pressable = false;
                cells.push_back(cell);
            }
        }
    } else if (!cells.empty()) {
        // Keeps the earlier choice across a rebuild: in a list of 5, 7 and 9 with usedPropId 7 it
        // takes 7, and once 7 is used up it falls back to 5.
        PropUseCellBase* chosen = cells.front();
        for (PropUseCellBase* cell : cells) {
            if (cell->itemId == usedPropId) chosen = cell;
        }
        SelectPropCell(*chosen);
    }
    // Tests the cells and not the candidates, because ores of too small a value and cells that
    // failed to bind drop out in between.
    if (cells.empty()) {
        // Nothing (left) to list: an empty list, no use buttons.
        HideSelection();
        StopUseRepetition();
        useButton_->SetActive(false);
        singleUseButton_->SetActive(false);
        holdCost_->SetActive(false);
        singleCost_->SetActive(false);
    }
    // Runs last, so the essence cells are placed too.
    if (auto* layout = propUserPanelGrid->GetComponent<engine::GridLayout>()) layout->Apply();
}

// ---------------------------------------------------------------------------------------------------
// Selection and costs

void PropUseWindow::ShowCost(engine::Text* gold, int goldCount, engine::Text* count, engine::Image* icon, int itemId,
                             int itemCount, engine::Text* secondCount, engine::Image* secondIcon, int secondId,
                             int secondNeed) {
    gold->SetText(std::to_string(goldCount));
    count->SetText(Count(itemCount));
    icon->SetPicture("ItemImages/" + std::to_string(itemId));
    // The single cost group has no second pair and passes null for it.
    if (secondCount != nullptr && secondIcon != nullptr) {
        // A need below 1 hides the second pair, so callers pass 0, 0 when there is no second item.
        const bool shown = secondNeed >= 1;
        secondCount->GetNode().SetActive(shown);
        secondIcon->GetNode().SetActive(shown);
        if (shown) {
            secondCount->SetText(Count(secondNeed));
            secondIcon->SetPicture("ItemImages/" + std::to_string(secondId));
        }
    }
}

// Marks one cell and fills the details, buttons and costs from it. The pressable flag is tested in
// OnPropClick and not here, so code can select a cell whatever its flag.
void PropUseWindow::SelectPropCell(PropUseCellBase& cell) {
    for (const auto& child : propUserPanelGrid->Children()) {
        // The list may have just been cleared, and destroyed cells can still be among the
        // children.
        if (child->IsDestroyed()) continue;
        if (auto* other = child->GetComponent<PropUseCellBase>()) other->isChoose->SetActive(false);
    }
    cell.isChoose->SetActive(true);
    for (const auto& child : propNameAndImage->Children()) child->SetActive(true);
    const ItemData* item = GameDatas::FindItemData(cell.itemId);
    // For an unknown item only the mark has moved; usedPropId keeps its old value and the owner is
    // not told.
    if (item == nullptr) return;
    propBgImage->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(item->itemQuality)));
    propImage->SetPicture("ItemImages/" + std::to_string(cell.itemId));
    propName->SetText(item->itemName);
    propName->color = herosc::QualityColor(item->itemQuality);
    propQuantity->SetText(Count(ShownCount(cell.itemId)));
    std::string description = item->itemDescription;
    // Item texts use '&' for a line break, so "A&B" becomes two lines. Each pass removes one '&',
    // so the loop ends.
    for (std::size_t p; (p = description.find('&')) != std::string::npos;) description.replace(p, 1, "\n");
    propDescription_->SetText(description);

    const bool hold = IsHoldType(propUseType);
    // Choosing a lock ore is not a use in itself, so that list shows neither button and no costs.
    const bool none = propUseType == enPropUseType::LockEquipmentEntry;
    useButton_->SetActive(hold && !none);
    singleUseButton_->SetActive(!hold && !none);
    holdCost_->SetActive(hold && !none);
    singleCost_->SetActive(!hold && !none && HasSingleCost(propUseType));

    const int id = cell.itemId;
    const auto hero = owner_->PropUseHero();
    const auto piece = owner_->PropUseEquipment();
    // Writes the costs into the group made visible above. Types without a case have no visible
    // group, so leaving the old texts there does not show.
    switch (propUseType) {
        case enPropUseType::ExpPotion:
            ShowCost(needGold, GoldPrice(enGoldConsumeType::HeroUpgrade), needProp, propTip, id, 1, midNeedProp, midPropTip, 0, 0);
            break;
        case enPropUseType::UpgradeHeroStar:
            // Without a hero the need is shown as 0.
            ShowCost(needGold, GoldPrice(enGoldConsumeType::HeroStar), needProp, propTip, id,
                     hero ? hero->GetUpgradeHeroStartNeedCount() : 0, midNeedProp, midPropTip, 0, 0);
            break;
        case enPropUseType::UpgradeEquipmentLevel:
            ShowCost(needGold, GoldPrice(enGoldConsumeType::EquipmentUpgrade), needProp, propTip, id, 1, midNeedProp,
                     midPropTip, 0, 0);
            break;
        case enPropUseType::UpgradeEquipmentStar:
            // Without a piece there is nothing to compute from, and the cost texts stay as they
            // were.
            if (piece) {
                ShowCost(needGold, piece->GetUpgradeConsumeGoldCount(), needProp, propTip, id,
                         piece->GetConsumeUpgradeStarItemCount(), midNeedProp, midPropTip, GameDatas::equipmentEssenceId,
                         piece->GetConsumeEquipmentEssenceCount());
            }
            break;
        case enPropUseType::NewEquipmentEntry:
            ShowCost(needGold, 0, needProp, propTip, id, 1, midNeedProp, midPropTip, 0, 0);
            break;
        case enPropUseType::EquipmentWashing: {
            const int n = static_cast<int>(owner_->PropUseLocks().size());
            // The ore is the second need, and one piece is shown only when an entry is locked and
            // an ore has been set.
            const auto& ore = owner_->PropUseLockOre();
            // The price depends on the number of locks, through consecutive enum values: 2 locks
            // use the row two after EquipmentResetEntryLock0, and 9 locks use the same row as 7.
            // Those values must stay in sequence.
            const int row = EnumValue(enGoldConsumeType::EquipmentResetEntryLock0) + std::min(n, 7);
            ShowCost(needGold, GoldPrice(static_cast<enGoldConsumeType>(row)), needProp, propTip, id, 1, midNeedProp,
                     midPropTip, ore ? ore->itemId : 0, n >= 1 && ore ? 1 : 0);
            break;
        }
        case enPropUseType::HeroGainSkills:
            ShowCost(singleNeedGold, 0, singleNeedProp, singlePropTip, id, 1, nullptr, nullptr, 0, 0);
            break;
        case enPropUseType::WashingSkill:
            ShowCost(singleNeedGold, GoldPrice(enGoldConsumeType::HeroResetZhanJi), singleNeedProp, singlePropTip, id, 1,
                     nullptr, nullptr, 0, 0);
            break;
        default: break;
    }
    // Set before the owner is told, so SelectedProp() already answers for the new item inside
    // OnPropSelected.
    usedPropId = id;
    owner_->OnPropSelected(id);
}

// ---------------------------------------------------------------------------------------------------
// Placement and closing

void PropUseWindow::PropUsePanelLocate(bool left) {
    engine::Vec2 p = propDisplayInterface_->AnchoredPosition();
    // Mirrors the body to the other side by negating x: asked for the left at x 300, it moves to
    // -300. When it is already on that side, or x is 0, nothing changes, the close buttons
    // included.
    if ((left && p.x > 0) || (!left && p.x < 0)) {
        propDisplayInterface_->SetAnchoredPosition({-p.x, p.y});
        propDisplayInterface_->SetZ(0.0f);
    } else {
        return;
    }
    closeButton_->SetActive(left);
    leftCloseButton_->SetActive(!left);
}

// The owner is called twice: first while the window is still active, then after it is hidden. Work
// that needs the window visible belongs in the first call.
void PropUseWindow::OnPropDisplayInterfaceCloseButtonClick() {
    SoundController::PlayButtonSound();
    // Ended before the owner's calls, so no further round starts during the closing.
    StopUseRepetition();
    // Undoes an owner's hiding of the tap area beside the body.
    closeImage_->SetActive(true);
    owner_->OnPropUseWindowClosing();
    // The second need is hidden here, so it does not linger until the next selection sets it.
    midNeedProp->GetNode().SetActive(false);
    midPropTip->GetNode().SetActive(false);
    GetNode().SetActive(false);
    owner_->OnPropUseWindowClosed();
}

// ---------------------------------------------------------------------------------------------------
// Uses

void PropUseWindow::OnUseButtonDown() {
    if (!IsHoldType(propUseType)) return;
    // Press() ends a repetition still running from an earlier press first.
    repeater_.Press(GetNode(), [this] {
        // Tested at each round, because the window may have been hidden since the previous one.
        if (!Shown()) return false;
        SoundController::PlayButtonSound();
        // The type is read at each round and not fixed at the press. The tests that follow look up
        // the selection and the button anew, so a list rebuilt during the round is taken into
        // account.
        if (!owner_->PropUseRound(propUseType)) return false;
        // Used up (the list found nothing): no further round.
        return SelectedProp() != nullptr && useButton_->ActiveSelf();
    });
}

void PropUseWindow::OnUseButtonUp() { repeater_.Release(); }

// One call per click, without the repeater; the owner gets the type and can fetch the item through
// SelectedProp().
void PropUseWindow::OnSingleUseButton() { owner_->PropSingleUse(propUseType); }
