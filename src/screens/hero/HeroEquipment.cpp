/*
 * Fills the hero detail panel's six equipment slots and runs the two windows behind them: one for
 * a worn piece, one for choosing a piece for an empty slot. A tap on a slot goes from its cell to
 * the panel, which opens the matching window and builds a detail view inside it. The panel's
 * playerEquipmentData and className record which piece is open and from which window, and later
 * refreshes depend on them. After an upgrade, a change of wearer or a dismantle, the After... and
 * OnEquipmentChanged handlers redraw what the change affected. BindEquipment has to run before the
 * windows are used.
 */
#include "screens/hero/HeroEquipment.h"
#include "screens/hero/PropUseWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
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
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

namespace {

constexpr const char* kCellLayout = "ui/PlayerHeroDetailPanel#Equipment";

// Slots travel through this code as plain ints, so each enum entry is compared by its numeric
// value.
bool Contains(const std::vector<enEquipmentPosition>& list, int position) {
    return std::any_of(list.begin(), list.end(), [&](enEquipmentPosition p) { return EnumValue(p) == position; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Slots

bool PreWearButton::Bind() {
    // A failed lookup is logged and returned as false. SetWearButton uses both pointers directly,
    // so the cell may be filled only after Bind has succeeded.
    engine::Binder b(GetNode(), kCellLayout);
    equipPositionImage = b.Get<engine::Image>("PositionImage");
    isEquipEquipmentTip = b.Child("Tip");
    b.OnClick("", [this] { OnAddEquipButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

// The position selects the picture by name, so slot 3 shows "HeroDetailImages/EquipmentPosition3".
// The hero must not be null, because its IsEquipEquipment list decides whether the tip is lit.
void PreWearButton::SetWearButton(int position, std::shared_ptr<PlayerHeroData> hero) {
    equipmentPosition = position;
    playerHeroData = std::move(hero);
    equipPositionImage->SetPicture("HeroDetailImages/EquipmentPosition" + std::to_string(position));
    isEquipEquipmentTip->SetActive(Contains(playerHeroData->IsEquipEquipment(), position));
}

void PreWearButton::OnAddEquipButtonClick() {
    // Only the slot number is passed on; the chooser takes the hero from the panel's own
    // playerHeroData.
    if (panel != nullptr) panel->OpenChooser(equipmentPosition);
}

bool PreWearedEquipmentCell::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    equipImageBg = b.Get<engine::Image>("Bg");
    equip = b.Get<engine::Image>("Bg/Equip");
    equipLevel = b.Get<engine::Text>("Level");
    isChoose = b.Child("IsChoose");
    isUpgradeEquipmentTip = b.Child("Tip");
    b.OnClick("", [this] { OnEquipButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

// Both hero and piece must be set, as they are read straight away. The piece gives the frame,
// picture and level, while the position is used only for the tip.
void PreWearedEquipmentCell::SetEquipmentCell(std::shared_ptr<PlayerHeroData> hero,
                                              std::shared_ptr<PlayerEquipmentData> piece, int position) {
    playerHeroData = std::move(hero);
    ped = std::move(piece);
    const EquipmentData& data = ped->GetEquipmentData();
    equipImageBg->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(data.itemQuality)));
    equip->SetPicture("ItemImages/" + std::to_string(ped->itemId));
    equipLevel->SetText("强：" + std::to_string(ped->equipmentLevel()));
    isChoose->SetActive(false);
    // One tip stands for four separate hints, and a single match lights it: a slot listed only by
    // IsChangeEquipment shows the same mark as one listed by all four.
    const bool tip = Contains(playerHeroData->IsUpgradeEquipmentLevel(), position) ||
                     Contains(playerHeroData->IsUpgradeEquipmentStar(), position) ||
                     Contains(playerHeroData->IsUnlockEquipmentEntryPosition(), position) ||
                     Contains(playerHeroData->IsChangeEquipment(), position);
    isUpgradeEquipmentTip->SetActive(tip);
}

void PreWearedEquipmentCell::OnEquipButtonClick() {
    // The mark is not taken off here. It goes when the slots are rebuilt, since SetEquipmentCell
    // starts each new cell unmarked.
    isChoose->SetActive(true);
    if (panel != nullptr) panel->ShowWornItem(ped);
}

// ---------------------------------------------------------------------------------------------------
// Chooser cells

bool PreStoreroomCellOfHeroDetail::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    BgImage = b.Get<engine::Image>("BgImage");
    itemImage = b.Get<engine::Image>("BgImage/ItemImage");
    IsWeared = b.Child("IsWeared");
    itemValue = b.Get<engine::Text>("ItemValue");
    itemName = b.Get<engine::Text>("ItemName");
    isChoose = b.Child("IsChoose");
    b.OnClick("", [this] { OnDetailButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreStoreroomCellOfHeroDetail::SetStoreroomCell(std::shared_ptr<PlayerEquipmentData> item,
                                                    std::shared_ptr<PlayerHeroData> hero) {
    ped = std::move(item);
    playerHeroData = std::move(hero);
    refreshStoreroomCell();
}

// Redraws from the stored piece, so it can be called again after the piece has changed without
// rebuilding the cell. With no piece, or an id that is unknown or not equipment, it returns early
// and the cell keeps its previous look. The choice mark is left alone, so a refresh does not lose
// the player's selection.
void PreStoreroomCellOfHeroDetail::refreshStoreroomCell() {
    if (!ped) return;
    itemId = ped->itemId;
    const ItemData* item = GameDatas::FindItemData(itemId);
    if (item == nullptr || item->itemType != enItemType::Equipment) return;
    itemImage->SetPicture("ItemImages/" + std::to_string(itemId));
    BgImage->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(item->itemQuality)));
    itemName->SetText(item->itemName);
    itemName->color = herosc::QualityColor(item->itemQuality);
    IsWeared->SetActive(ped->IsEquip());
    itemValue->GetNode().SetActive(false);
}

void PreStoreroomCellOfHeroDetail::OnDetailButtonClick() {
    if (panel == nullptr || panel->StoreroomGridNode() == nullptr) return;
    // Keeps the choice single: the marks of all cells in the grid are cleared first, this cell's
    // own included, and then this one is set. The marks are found by the node name "IsChoose", so
    // renaming that node in the layout would leave old marks standing.
    for (const auto& child : panel->StoreroomGridNode()->Children()) {
        if (engine::Node* mark = child->Find("IsChoose")) mark->SetActive(false);
    }
    isChoose->SetActive(true);
    panel->ShowChooserDetail(ped);
}

// ---------------------------------------------------------------------------------------------------
// The panel's side

void PlayerHeroDetailPanel::BindEquipment(engine::Binder& b) {
    preStoreRoomItemGo_ = b.Child("Templates/ChooserCell");
    preEquipDetailGo_ = b.Child("Templates/EquipDetail");
    equipUnloadPanel = b.Child("EquipUnloadPanel");
    // Only this part is emptied when another piece is shown; the close button lies outside it and
    // survives.
    equipLowerPart_ = b.Child("EquipUnloadPanel/EquipDisplayInterface/LowerPart");
    b.OnClick("EquipUnloadPanel/EquipDisplayInterface/CloseButton", [this] { OnEquipUnloadPanelCloseButtonClick(); });
    storeroomPanel = b.Child("StoreroomPanel");
    storeroomGrid = b.Child("StoreroomPanel/List/Content");
    detailInterface = b.Child("StoreroomPanel/DetailInterface");
    b.OnClick("StoreroomPanel/BackButton", [this] { OnStoreroomBackButtonClick(); });
}

void PlayerHeroDetailPanel::CloseEquipmentWindows() {
    if (equipUnloadPanel != nullptr) equipUnloadPanel->SetActive(false);
    if (storeroomPanel != nullptr) storeroomPanel->SetActive(false);
}

// Rebuilds the six slots from scratch. The loop index is at once the index into equipImages, the
// enEquipmentPosition value and the position given to the cell, so these three must keep the same
// order. A slot with a piece gets a worn cell, an empty one an add button.
void PlayerHeroDetailPanel::RefreshHeroEquipmentsOfDetailPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    const auto worn = heroData->GetPlayerEquipmentDataList();
    for (int i = 0; i < 6; ++i) {
        engine::Node* slot = equipImages[static_cast<std::size_t>(i)];
        if (slot == nullptr) continue;
        slot->DestroyAllChildren(true);
        const auto* piece = worn.find(static_cast<enEquipmentPosition>(i));
        if (piece != nullptr && *piece) {
            if (auto* cell = MakeCell<PreWearedEquipmentCell>(preWearedEquipmentCellGo, slot)) {
                cell->panel = this;
                cell->SetEquipmentCell(heroData, *piece, i);
            }
        } else if (heroData->bagPosnr != -2) {
            if (auto* cell = MakeCell<PreWearButton>(preWearButtonGo, slot)) {
                cell->panel = this;
                cell->SetWearButton(i, heroData);
            }
        }
    }
}

// Builds a detail view in the given area and returns null if the template, area or piece is
// missing or binding fails. It does not clear the area, so callers empty it first to avoid two
// views side by side. cls tells the view which window it belongs to.
PreEquipDetail* PlayerHeroDetailPanel::MakeEquipDetail(engine::Node* area,
                                                       const std::shared_ptr<PlayerEquipmentData>& piece,
                                                       const std::string& cls) {
    if (preEquipDetailGo_ == nullptr || area == nullptr || !piece) return nullptr;
    engine::Node* node = herosc::MakeCell(*preEquipDetailGo_, *area);
    if (node == nullptr) return nullptr;
    // The component is added only when the cell made from the template does not already carry one.
    auto* view = node->GetComponent<PreEquipDetail>();
    if (view == nullptr) view = node->AddComponent<PreEquipDetail>();
    view->panel = this;
    if (!view->Bind()) {
        // A view that could not bind is removed at once, so EquipDetail cannot find a half-built
        // one later.
        node->DestroyImmediate();
        return nullptr;
    }
    view->SetPreEquipDetailOfHeroDetail(piece, playerHeroData, cls);
    return view;
}

void PlayerHeroDetailPanel::ShowWornItem(const std::shared_ptr<PlayerEquipmentData>& piece) {
    equipUnloadPanel->SetActive(true);
    equipUnloadPanel->SetAsLastSibling();
    equipLowerPart_->DestroyAllChildren(true);
    // Entry positions gathered for the piece shown before must not carry over to this one.
    lockEntryPositionList.clear();
    playerEquipmentData = piece;
    className = kWornCellClass;
    MakeEquipDetail(equipLowerPart_, piece, kWornCellClass);
}

void PlayerHeroDetailPanel::OpenChooser(int position) {
    // The window is opened before it is known whether any piece fits; it is closed again below if
    // none does.
    storeroomPanel->SetActive(true);
    storeroomPanel->SetAsLastSibling();
    herosc::ClearCells(*storeroomGrid);
    auto& pieces = PlayerDatas::playerEquipmentDataList;
    // This sorts the player's own equipment list, not a copy, so the new order stays after the
    // chooser closes. Pieces with equal ids keep their relative order: ids 30, 10, 30 become 10,
    // 30, 30 with the two 30s as they stood.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a->itemId < b->itemId; });
    detailInterface->DestroyAllChildren(true);
    int count = 0;
    for (const auto& piece : pieces) {
        // Only pieces whose playerHeroBagPosnr is -1 are offered, and of those only the ones made
        // for the tapped slot.
        if (!piece || piece->playerHeroBagPosnr != -1) continue;
        if (EnumValue(piece->GetEquipmentData().position) != position) continue;
        if (auto* cell = MakeCell<PreStoreroomCellOfHeroDetail>(preStoreRoomItemGo_, storeroomGrid)) {
            cell->panel = this;
            cell->SetStoreroomCell(piece, playerHeroData);
            // SetStoreroomCell does not touch the mark, so it is cleared here for a new cell.
            cell->isChoose->SetActive(false);
            ++count;
        }
    }
    if (count == 0) {
        storeroomPanel->SetActive(false);
        PromptPanel::Show("无可佩戴的装备！", true);
    }
    if (auto* layout = storeroomGrid->GetComponent<engine::GridLayout>()) layout->Apply();
}

void PlayerHeroDetailPanel::ShowChooserDetail(const std::shared_ptr<PlayerEquipmentData>& piece) {
    detailInterface->SetActive(true);
    detailInterface->DestroyAllChildren(true);
    lockEntryPositionList.clear();
    playerEquipmentData = piece;
    className = kChooserCellClass;
    MakeEquipDetail(detailInterface, piece, kChooserCellClass);
}

// Both windows close before the redraw, so no detail view is left showing the state from before
// the change.
void PlayerHeroDetailPanel::OnEquipmentChanged() {
    CloseEquipmentWindows();
    if (playerHeroData) RefreshPanel(playerHeroData);
}

// Updates the cells and the open detail view in place, which keeps the selection. It also switches
// the chooser on, so call it only when the chooser is the window in use.
void PlayerHeroDetailPanel::SynchronousRefreshStoreroomPanel() {
    storeroomPanel->SetActive(true);
    for (const auto& child : storeroomGrid->Children()) {
        if (child->IsDestroyed()) continue;
        if (auto* cell = child->GetComponent<PreStoreroomCellOfHeroDetail>()) cell->refreshStoreroomCell();
    }
    if (auto* layout = storeroomGrid->GetComponent<engine::GridLayout>()) layout->Apply();
    for (const auto& child : detailInterface->Children()) {
        if (child->IsDestroyed()) continue;
        auto* view = child->GetComponent<PreEquipDetail>();
        if (view == nullptr || !view->playerEquipmentData) continue;
        view->RedrawHeader();
        view->RefillEntries();
        view->ShowButtons();
    }
}

// Finds the detail view on screen. The worn-piece window is asked first, so it wins if both
// windows are active; with neither active the result is null.
PreEquipDetail* PlayerHeroDetailPanel::EquipDetail() const {
    engine::Node* area = nullptr;
    if (equipUnloadPanel != nullptr && equipUnloadPanel->ActiveSelf()) area = equipLowerPart_;
    else if (storeroomPanel != nullptr && storeroomPanel->ActiveSelf()) area = detailInterface;
    if (area == nullptr) return nullptr;
    for (const auto& child : area->Children()) {
        if (child->IsDestroyed()) continue;
        if (auto* view = child->GetComponent<PreEquipDetail>()) return view;
    }
    return nullptr;
}

void PlayerHeroDetailPanel::SynchronousRefreshEquipDetail() {
    PreEquipDetail* shown = EquipDetail();
    if (shown == nullptr || !playerEquipmentData) return;
    // The area and the class name are taken before the children are destroyed, because the shown
    // view is one of them and must not be read afterwards.
    engine::Node* area = shown->GetNode().Parent();
    const std::string cls = shown->className;
    area->DestroyAllChildren(true);
    if (PreEquipDetail* view = MakeEquipDetail(area, playerEquipmentData, cls)) {
        // The new view replaces one whose buttons may have been held, so the state is worked out
        // again: they stay unpressable while the prop window is open for locking entries, and are
        // pressable otherwise. ReleaseEquipDetailButtons lifts the hold.
        view->SetUpgradeButtonsPressable(!(PropWindowShown() && PropUseType() == enPropUseType::LockEquipmentEntry));
    }
}

std::shared_ptr<PlayerItemData> PlayerHeroDetailPanel::EquipStone() const { return propUseWindow_->SelectedProp(); }

void PlayerHeroDetailPanel::OpenEquipPropWindow(enPropUseType use) {
    const PreEquipDetail* view = EquipDetail();
    // The view on screen decides the side; the panel's className is used only when no view is
    // showing.
    const std::string cls = view != nullptr ? view->className : className;
    // A chooser piece has the window on the left (the chooser's detail stands right), a worn one on
    // the right.
    PropUsePanelLocate(cls == kChooserCellClass);
    if (use == enPropUseType::UpgradeEquipmentLevel || use == enPropUseType::UpgradeEquipmentStar) {
        propUseWindow_->CloseImage()->SetActive(true);
    }
    RefreshPropUseInterface(use, cls);
}

// Redraws the prop window, the slots, the attributes and the battle value after a prop was used.
// The hero must be set, since the slot rebuild reads it directly.
void PlayerHeroDetailPanel::AfterEquipmentUse(enPropUseType use) {
    RefreshPropUseInterface(use, className);
    RefreshHeroEquipmentsOfDetailPanel(playerHeroData);
    RefreshHeroAttibutesOfDetailPanel(playerHeroData);
    RefreshBattleValue();
    // Without this check, using a prop on a worn piece would open the chooser, because the refresh
    // activates its panel.
    if (className == kChooserCellClass) SynchronousRefreshStoreroomPanel();
}

void PlayerHeroDetailPanel::AfterWearerChanged(PreEquipDetail&) { OnEquipmentChanged(); }

void PlayerHeroDetailPanel::AfterDismantle(const std::shared_ptr<PlayerEquipmentData>& piece) {
    // A chooser piece leaves the chooser; the chooser closes with its last piece.
    int left = 0;
    // Matching cells are collected first and destroyed after the loop, so the child list does not
    // change while it is being walked. With three cells and one dismantled, left is 2 and the
    // chooser stays open; with a single cell, left is 0 and it closes.
    std::vector<engine::Node*> gone;
    for (const auto& child : storeroomGrid->Children()) {
        if (child->IsDestroyed()) continue;
        auto* cell = child->GetComponent<PreStoreroomCellOfHeroDetail>();
        if (cell == nullptr) continue;
        if (cell->ped == piece) gone.push_back(&*child);
        else ++left;
    }
    for (engine::Node* node : gone) node->DestroyImmediate();
    if (auto* layout = storeroomGrid->GetComponent<engine::GridLayout>()) layout->Apply();
    detailInterface->DestroyAllChildren(true);
    // Dropping the reference keeps SynchronousRefreshEquipDetail from rebuilding a view for the
    // dismantled piece.
    if (playerEquipmentData == piece) playerEquipmentData = nullptr;
    lockEntryPositionList.clear();
    equipUnloadPanel->SetActive(false);
    if (left == 0) storeroomPanel->SetActive(false);
    // The hero may have lost the piece it wore: slots, attributes and battle value again.
    if (playerHeroData) RefreshPanel(playerHeroData);
}

// Covers both areas whichever window is visible, so a view in a hidden window does not keep its
// buttons held.
void PlayerHeroDetailPanel::ReleaseEquipDetailButtons() {
    for (engine::Node* area : {equipLowerPart_, detailInterface}) {
        if (area == nullptr) continue;
        for (const auto& child : area->Children()) {
            if (auto* view = child->GetComponent<PreEquipDetail>()) view->SetUpgradeButtonsPressable(true);
        }
    }
}

void PlayerHeroDetailPanel::OnEquipUnloadPanelCloseButtonClick() {
    // A worn piece puts the prop window on the right. A positive x means it is still there, so it
    // is moved back to the left before this window closes.
    if (propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
    equipUnloadPanel->SetActive(false);
    if (playerHeroData) RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::OnStoreroomBackButtonClick() {
    // With the class name emptied, a later AfterEquipmentUse does not take the chooser branch and
    // reopen the panel being closed here.
    className.clear();
    storeroomPanel->SetActive(false);
    if (playerHeroData) RefreshPanel(playerHeroData);
}
