#include "screens/hero/HeroEquipment.h"
#include "screens/hero/PropUseWindow.h"

#include <algorithm>
#include <string>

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

bool Contains(const std::vector<enEquipmentPosition>& list, int position) {
    return std::any_of(list.begin(), list.end(), [&](enEquipmentPosition p) { return EnumValue(p) == position; });
}

std::string EntryLine(const PlayerEquipmentEntryData& entry) {
    const EquipmentEntryData* data = GameDatas::equipmentEntryDatas.find(entry.entryId);
    if (data == nullptr) return {};
    const std::string name = CommonFunctions::GetEnumDescription(data->entryType);
    return name + " +" + herosc::PercentText(entry.entryValue());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Slots

bool PreWearButton::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    equipPositionImage = b.Get<engine::Image>("PositionImage");
    isEquipEquipmentTip = b.Child("Tip");
    b.OnClick("", [this] { OnAddEquipButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreWearButton::SetWearButton(int position, std::shared_ptr<PlayerHeroData> hero) {
    equipmentPosition = position;
    playerHeroData = std::move(hero);
    equipPositionImage->SetPicture("HeroDetailImages/EquipmentPosition" + std::to_string(position));
    isEquipEquipmentTip->SetActive(Contains(playerHeroData->IsEquipEquipment(), position));
}

void PreWearButton::OnAddEquipButtonClick() {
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

void PreWearedEquipmentCell::SetEquipmentCell(std::shared_ptr<PlayerHeroData> hero,
                                              std::shared_ptr<PlayerEquipmentData> piece, int position) {
    playerHeroData = std::move(hero);
    ped = std::move(piece);
    const EquipmentData& data = ped->GetEquipmentData();
    equipImageBg->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(data.itemQuality)));
    equip->SetPicture("ItemImages/" + std::to_string(ped->itemId));
    equipLevel->SetText("强：" + std::to_string(ped->equipmentLevel()));
    isChoose->SetActive(false);
    const bool tip = Contains(playerHeroData->IsUpgradeEquipmentLevel(), position) ||
                     Contains(playerHeroData->IsUpgradeEquipmentStar(), position) ||
                     Contains(playerHeroData->IsUnlockEquipmentEntryPosition(), position) ||
                     Contains(playerHeroData->IsChangeEquipment(), position);
    isUpgradeEquipmentTip->SetActive(tip);
}

void PreWearedEquipmentCell::OnEquipButtonClick() {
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
    for (const auto& child : panel->StoreroomGridNode()->Children()) {
        if (engine::Node* mark = child->Find("IsChoose")) mark->SetActive(false);
    }
    isChoose->SetActive(true);
    panel->ShowChooserDetail(ped);
}

// ---------------------------------------------------------------------------------------------------
// Detail view

bool PreEquipDetailOfHeroDetail::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    bg_ = b.Get<engine::Image>("Bg");
    picture_ = b.Get<engine::Image>("Bg/Picture");
    name_ = b.Get<engine::Text>("Name");
    level_ = b.Get<engine::Text>("EquipQualityAndLevel/Level");
    star_ = b.Get<engine::Text>("EquipQualityAndLevel/Star");
    entries_ = b.Get<engine::Text>("Entries");
    wearButton_ = b.Child("WearButton");
    takeOffButton_ = b.Child("TakeOffButton");
    upgradeButton_ = b.Child("EquipQualityAndLevel/UpgradeButton");
    risingStarButton_ = b.Child("EquipQualityAndLevel/RisingStarButton");
    b.OnClick("WearButton", [this] { OnWearingButtonClick(); });
    b.OnClick("TakeOffButton", [this] { OnTakeOffButtonClick(); });
    b.OnClick("EquipQualityAndLevel/UpgradeButton", [this] { OnUpgradeButtonClick(); });
    b.OnClick("EquipQualityAndLevel/RisingStarButton", [this] { OnRisingStarButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreEquipDetailOfHeroDetail::SetDetail(std::shared_ptr<PlayerEquipmentData> piece,
                                           std::shared_ptr<PlayerHeroData> hero, std::string cls) {
    playerEquipmentData = std::move(piece);
    playerHeroData = std::move(hero);
    className = std::move(cls);
    Refresh();
}

void PreEquipDetailOfHeroDetail::Refresh() {
    if (!playerEquipmentData) return;
    const EquipmentData& data = playerEquipmentData->GetEquipmentData();
    bg_->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(data.itemQuality)));
    picture_->SetPicture("ItemImages/" + std::to_string(playerEquipmentData->itemId));
    name_->SetText(data.itemName);
    name_->color = herosc::QualityColor(data.itemQuality);
    level_->SetText("强：" + std::to_string(playerEquipmentData->equipmentLevel()));
    star_->SetText("星：" + std::to_string(playerEquipmentData->equipmentStar()));
    std::string lines;
    for (const auto& [position, entry] : playerEquipmentData->entryDatas) {
        if (!lines.empty()) lines += "\n";
        lines += EntryLine(entry);
    }
    entries_->SetText(lines);
    const bool worn = playerEquipmentData->IsEquip();
    wearButton_->SetActive(!worn && playerHeroData != nullptr);
    takeOffButton_->SetActive(worn);
}

void PreEquipDetailOfHeroDetail::OnWearingButtonClick() {
    if (!playerEquipmentData || !playerHeroData) return;
    GameCore::EquipEquipment(playerEquipmentData, playerHeroData);
    if (!playerEquipmentData->IsEquip()) return;
    wearButton_->SetActive(false);
    takeOffButton_->SetActive(true);
    if (panel != nullptr) panel->OnEquipmentChanged();
}

void PreEquipDetailOfHeroDetail::OnTakeOffButtonClick() {
    if (!playerEquipmentData) return;
    GameCore::TakeOffEquipment(playerEquipmentData);
    if (playerEquipmentData->IsEquip()) return;
    takeOffButton_->SetActive(false);
    if (playerHeroData) wearButton_->SetActive(true);
    if (panel != nullptr) panel->OnEquipmentChanged();
}

void PreEquipDetailOfHeroDetail::OnUpgradeButtonClick() {
    if (panel == nullptr || !playerEquipmentData) return;
    if (playerEquipmentData->equipmentLevel() >= GameDatas::MaxEquipmentLevel) {
        PromptPanel::Show("已达到最高级！", true);
        return;
    }
    panel->playerEquipmentData = playerEquipmentData;
    panel->PropUsePanelLocate(false);
    SetUpgradeButtonsPressable(false);
    panel->RefreshPropUseInterface(enPropUseType::UpgradeEquipmentLevel, className);
    if (!panel->PropWindowShown()) SetUpgradeButtonsPressable(true);
}

void PreEquipDetailOfHeroDetail::OnRisingStarButtonClick() {
    if (panel == nullptr || !playerEquipmentData) return;
    panel->playerEquipmentData = playerEquipmentData;
    panel->PropUsePanelLocate(false);
    SetUpgradeButtonsPressable(false);
    panel->RefreshPropUseInterface(enPropUseType::UpgradeEquipmentStar, className);
    if (!panel->PropWindowShown()) SetUpgradeButtonsPressable(true);
}

void PreEquipDetailOfHeroDetail::SetUpgradeButtonsPressable(bool pressable) {
    for (engine::Node* n : {upgradeButton_, risingStarButton_}) {
        if (auto* button = n->GetComponent<engine::Button>()) button->SetInteractable(pressable);
    }
}

// ---------------------------------------------------------------------------------------------------
// The panel's side

void PlayerHeroDetailPanel::BindEquipment(engine::Binder& b) {
    preStoreRoomItemGo_ = b.Child("Templates/ChooserCell");
    preEquipDetailGo_ = b.Child("Templates/EquipDetail");
    equipUnloadPanel = b.Child("EquipUnloadPanel");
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

void PlayerHeroDetailPanel::ShowWornItem(const std::shared_ptr<PlayerEquipmentData>& piece) {
    equipUnloadPanel->SetActive(true);
    equipUnloadPanel->SetAsLastSibling();
    equipLowerPart_->DestroyAllChildren(true);
    lockEntryPositionList.clear();
    playerEquipmentData = piece;
    if (auto* view = MakeCell<PreEquipDetailOfHeroDetail>(preEquipDetailGo_, equipLowerPart_)) {
        view->panel = this;
        view->SetDetail(piece, playerHeroData, kWornCellClass);
    }
}

void PlayerHeroDetailPanel::OpenChooser(int position) {
    storeroomPanel->SetActive(true);
    storeroomPanel->SetAsLastSibling();
    herosc::ClearCells(*storeroomGrid);
    auto& pieces = PlayerDatas::playerEquipmentDataList;
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a->itemId < b->itemId; });
    detailInterface->DestroyAllChildren(true);
    int count = 0;
    for (const auto& piece : pieces) {
        if (!piece || piece->playerHeroBagPosnr != -1) continue;
        if (EnumValue(piece->GetEquipmentData().position) != position) continue;
        if (auto* cell = MakeCell<PreStoreroomCellOfHeroDetail>(preStoreRoomItemGo_, storeroomGrid)) {
            cell->panel = this;
            cell->SetStoreroomCell(piece, playerHeroData);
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
    if (auto* view = MakeCell<PreEquipDetailOfHeroDetail>(preEquipDetailGo_, detailInterface)) {
        view->panel = this;
        view->SetDetail(piece, playerHeroData, kChooserCellClass);
    }
}

void PlayerHeroDetailPanel::OnEquipmentChanged() {
    CloseEquipmentWindows();
    if (playerHeroData) RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::SynchronousRefreshStoreroomPanel() {
    storeroomPanel->SetActive(true);
    for (const auto& child : storeroomGrid->Children()) {
        if (auto* cell = child->GetComponent<PreStoreroomCellOfHeroDetail>()) cell->refreshStoreroomCell();
    }
    for (const auto& child : detailInterface->Children()) {
        if (auto* view = child->GetComponent<PreEquipDetailOfHeroDetail>()) view->Refresh();
    }
}

void PlayerHeroDetailPanel::SynchronousRefreshEquipDetail() {
    if (!equipUnloadPanel->ActiveSelf() || !playerEquipmentData) return;
    equipLowerPart_->DestroyAllChildren(true);
    if (auto* view = MakeCell<PreEquipDetailOfHeroDetail>(preEquipDetailGo_, equipLowerPart_)) {
        view->panel = this;
        view->SetDetail(playerEquipmentData, playerHeroData, className);
        view->SetUpgradeButtonsPressable(!PropWindowShown());
    }
}

void PlayerHeroDetailPanel::ReleaseEquipDetailButtons() {
    for (engine::Node* area : {equipLowerPart_, detailInterface}) {
        if (area == nullptr) continue;
        for (const auto& child : area->Children()) {
            if (auto* view = child->GetComponent<PreEquipDetailOfHeroDetail>()) view->SetUpgradeButtonsPressable(true);
        }
    }
}

void PlayerHeroDetailPanel::OnEquipUnloadPanelCloseButtonClick() {
    if (propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
    equipUnloadPanel->SetActive(false);
    if (playerHeroData) RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::OnStoreroomBackButtonClick() {
    className.clear();
    storeroomPanel->SetActive(false);
    if (playerHeroData) RefreshPanel(playerHeroData);
}

bool PlayerHeroDetailPanel::UseEquipmentRound() {
    auto stone = SelectedProp();
    if (!playerEquipmentData || !stone) {
        HideSelection();
        return false;
    }
    const enPropUseType type = PropUseType();
    int result = 0;
    if (type == enPropUseType::UpgradeEquipmentLevel) {
        if (playerEquipmentData->equipmentLevel() >= GameDatas::MaxEquipmentLevel) {
            PromptPanel::Show("已达到最高级！", true);
            return false;
        }
        result = GameCore::UpgradeEquipmentLevel(playerEquipmentData, stone);
        switch (result) {
            case 0:
                PromptPanel::Show("装备强化成功!", false);
                SoundController::PlayButtonSound(enSoundType::Cj010);
                break;
            case 1:
                PromptPanel::Show("装备强化失败！", true);
                SoundController::PlayButtonSound(enSoundType::Cj009);
                break;
            case -1: PromptPanel::Show("装备强化石数量不足！", true); break;
            case -2: PromptPanel::Show("金币不足！", true); break;
            default: PromptPanel::Show("数据出错，请联系管理员！", true); break;
        }
    } else if (type == enPropUseType::UpgradeEquipmentStar) {
        result = GameCore::UpgradeEquipmentStar(playerEquipmentData, stone);
        switch (result) {
            case 0: PromptPanel::Show("装备升星成功!", false); break;
            case -1: PromptPanel::Show("装备升星石数量不足！", true); break;
            case -2: PromptPanel::Show("装备升星石的品质低于了装备的品质！", true); break;
            case -3: PromptPanel::Show("装备已达最大星级！", true); break;
            case -4: PromptPanel::Show("金币不足！", true); break;
            case -5: PromptPanel::Show("装备升品石不足！", true); break;
            default: PromptPanel::Show("数据出错，请联系管理员！", true); break;
        }
    } else {
        // Entry positions and entry washing belong to the storeroom's equipment detail.
        return false;
    }
    SynchronousRefreshEquipDetail();
    RefreshPropUseInterface(type, className);
    RefreshHeroEquipmentsOfDetailPanel(playerHeroData);
    RefreshBattleValue();
    if (className == kChooserCellClass) SynchronousRefreshStoreroomPanel();
    return true;
}
