// The storeroom's side of the equipment detail: its prop-use window, its view in the detail area and
// what a use, a take-off or a dismantle redraws (the storeroom's list).
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "screens/inventory/PreEquipDetail.h"
#include "screens/inventory/StoreroomPanel.h"
#include "shell/SoundController.h"

void StoreroomPanel::RefreshPropUseInterface(enPropUseType type) { propUseWindow_->RefreshPropUseInterface(type); }

// Tests a range of enum values, so the result depends on declaration order: a type inserted
// between these two bounds would be served by the storeroom as well.
bool StoreroomPanel::PropUseServes(enPropUseType type) const {
    const int t = EnumValue(type);
    return t >= EnumValue(enPropUseType::UpgradeEquipmentLevel) && t <= EnumValue(enPropUseType::SpecifyHeroInstance);
}

PropUseCellBase* StoreroomPanel::AddPropUseCell(engine::Node& node) {
    return node.AddComponent<PrePropUseCellOfStoreroom>();
}

bool StoreroomPanel::PropUseRound(enPropUseType type) { return EquipmentUseRound(type); }

// Other use types return before the click sound, so a single use has an effect here only for
// SpecifyHeroInstance, which goes through a confirmation first.
void StoreroomPanel::PropSingleUse(enPropUseType type) {
    if (type != enPropUseType::SpecifyHeroInstance) return;
    SoundController::PlayButtonSound();
    SecondConfirmation();
}

void StoreroomPanel::OnCover() { propUseWindow_->StopUseRepetition(); }

void StoreroomPanel::OnExit() { propUseWindow_->Hide(); }

void StoreroomPanel::OnPropUseWindowClosed() {
    if (PreEquipDetail* view = EquipDetail()) view->SetUpgradeButtonsPressable(true);
}

// Searches the detail area on each call instead of keeping a pointer, because ShowEquipDetail
// replaces the view's node. Null means no equipment is on view, as after a null piece.
PreEquipDetail* StoreroomPanel::EquipDetail() const {
    if (detailInterface == nullptr) return nullptr;
    for (const auto& c : detailInterface->Children()) {
        if (c->IsDestroyed()) continue;
        if (auto* d = c->GetComponent<PreEquipDetail>()) return d;
    }
    return nullptr;
}

// Replaces whatever the detail area held. A null piece just empties it.
void StoreroomPanel::ShowEquipDetail(const std::shared_ptr<PlayerEquipmentData>& piece) {
    detailInterface->DestroyAllChildren(true);
    if (!piece) return;
    detailInterface->SetActive(true);
    engine::Node* node = preEquipDetailGo->Instantiate(detailInterface);
    node->SetName("PreEquipDetail");
    node->SetActive(true);
    auto* view = node->GetComponent<PreEquipDetail>();
    if (view == nullptr) view = node->AddComponent<PreEquipDetail>();
    // Set before the view is filled, so that SetPreEquipDetail already finds its owning panel.
    view->panel = this;
    view->SetPreEquipDetail(piece);
}

void StoreroomPanel::SynchronousRefreshEquipDetail() { ShowEquipDetail(playerEquipmentData); }

std::shared_ptr<PlayerItemData> StoreroomPanel::EquipStone() const {
    const auto* s = PlayerDatas::playerOrdinaryItemDatas.find(usedPropId);
    // An absent entry, a null pointer and a count of 0 all come back as null, so callers need one
    // test to know whether a stone can be used.
    return s != nullptr && *s && (*s)->itemCount() > 0 ? *s : nullptr;
}

PropUseWindow* StoreroomPanel::EquipPropWindow() const { return propUseWindow_; }

void StoreroomPanel::OpenEquipPropWindow(enPropUseType use) { RefreshPropUseInterface(use); }

void StoreroomPanel::AfterEquipmentUse(enPropUseType use) {
    // The operation redrew the equipment view (in place after a wash); the list shows the new counts.
    SynchronousRefreshStoreroomPanel();
    // Reopens the window's content for the same use type, after the list has been redrawn.
    RefreshPropUseInterface(use);
}

// Refills the existing view with its own piece instead of calling ShowEquipDetail, which would
// destroy the view passed in.
void StoreroomPanel::AfterWearerChanged(PreEquipDetail& view) {
    SynchronousRefreshStoreroomPanel();
    view.SetPreEquipDetail(view.playerEquipmentData);
}

// The dismantled piece is not needed, since the list is redrawn as a whole.
void StoreroomPanel::AfterDismantle(const std::shared_ptr<PlayerEquipmentData>&) { SynchronousRefreshStoreroomPanel(); }
