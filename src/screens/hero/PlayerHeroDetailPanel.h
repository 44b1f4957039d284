#pragma once
// The hero detail: one hero's figure, name, quality, position, battle value, level with its experience
// bar, stars, god-skill, five war-skill slots, seven attribute rows and six equipment slots. Level,
// star, new war-skills and war-skill washing go through the prop-use window of this panel, which lists
// the matching props, shows the cost of one use and uses the selected one by a single press or, for
// level and star, repeatedly while its hold button is held (PropUseRepeater).
//
// Opened with ScreenArgs(back, std::shared_ptr<PlayerHeroData>); a hero with bagPosnr -2 is a preview
// (shown without owning it: no level, star or wear buttons). Previous / next walk the hero list's
// current order (PlayerHeroPanel::CurrentHeroList); before a hero list was built in this run both
// navigation buttons stay hidden.
//
// Layout "ui/PlayerHeroDetailPanel" (paths in OnBind); cell templates under "Templates".
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Screen.h"
#include "engine/Node.h"
#include "screens/hero/HeroScreenCommon.h"
#include "screens/hero/PropUseWindow.h"
#include "screens/inventory/PreEquipDetail.h"

namespace engine {
class AnimationView;
class App;
class Image;
class Node;
class Text;
struct PointerEvent;
}  // namespace engine

class PlayerHeroData;
class PlayerItemData;
class PlayerEquipmentData;
class PlayerHeroDetailPanel;

class PreHeroAttribute : public engine::Component {
public:
    engine::Image* attriImage = nullptr;
    engine::Text* attriName = nullptr;
    engine::Text* attriValue = nullptr;
    bool Bind();
    void Set(const std::string& icon, const std::string& name, const std::string& value);
    const char* TypeName() const override { return "PreHeroAttribute"; }
};

class PreHeroDetailInnateSkill : public engine::Component {
public:
    engine::Image* skillImage = nullptr;
    engine::Image* skillBgImage = nullptr;
    engine::Text* skillName = nullptr;
    engine::Text* skillDescription = nullptr;
    engine::Text* skillTypeDesc = nullptr;
    bool Bind();
    void SetSkill(int skillId);
    const char* TypeName() const override { return "PreHeroDetailInnateSkill"; }
};

class PreOwnedFightingSkill : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::Image* skillBgImage = nullptr;
    engine::Image* skillImage = nullptr;
    engine::Text* skillName = nullptr;
    engine::Text* skillDescription2 = nullptr;
    engine::Text* skillDescription3 = nullptr;
    std::pair<int, int> pair{-1, 0};  // (position, skill id)
    engine::Node* isChoose = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetSkill(std::shared_ptr<PlayerHeroData> hero, std::pair<int, int> positionAndSkill);
    void OnResetButtonClick();
    const char* TypeName() const override { return "PreOwnedFightingSkill"; }
};

class PreUnlockedFightingSkill : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    int usedPropId = 0;
    engine::Node* adddHeroImageTip = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetSlot(std::shared_ptr<PlayerHeroData> hero);
    void OnAddButtonClick();
    const char* TypeName() const override { return "PreUnlockedFightingSkill"; }
};

class PreLockedFightingSkill : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::Node* riseStarButton = nullptr;
    engine::Text* skillPosion = nullptr;
    engine::Node* risingStarHeroImageTip = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetSlot(std::shared_ptr<PlayerHeroData> hero, int slotIndex);
    void OnRiseButtonClick();
    const char* TypeName() const override { return "PreLockedFightingSkill"; }
};

class PlayerHeroDetailPanel : public engine::Screen, public PropUseWindowOwner, public EquipDetailHost {
public:
    static constexpr const char* kScreenName = "PlayerHeroDetailPanel";
    static constexpr const char* kLayout = "ui/PlayerHeroDetailPanel";
    static constexpr const char* kDungeonHubScreen = "GodDomainConqueredPanel";
    static constexpr const char* kChooserCellClass = "PreStoreroomCellOfHeroDetail";
    static constexpr const char* kWornCellClass = "PreWearedEquipmentCell";

    ~PlayerHeroDetailPanel() override;

    // ---- opening and refreshing ----
    void ShowPanel(std::shared_ptr<PlayerHeroData> hero);
    void RefreshPanel(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroLevelOfDetailPanel(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroStarLevelOfDetailPanel(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroFightingSkillsOfDetailPanel(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroFightingSkillsOfDetailPanelAfterResetting(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroAttibutesOfDetailPanel(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshHeroEquipmentsOfDetailPanel(const std::shared_ptr<PlayerHeroData>& hero);
    static engine::Color GetItemColor(int quality);

    // ---- hero operations (called by the prop-use window) ----
    void UpgradingHeroLevel();
    void UpgradingHeroStarLevel();
    void OnSingleUseButton();

    // ---- buttons ----
    void OnBackButtonClick();
    void OnUpgradeButtonClick();
    void OnRisingStarButtonClick();
    void OnLeftButtonClick();
    void OnRightButtonClick();
    void OnSlideDown(const engine::PointerEvent& e);
    void OnSlideUp(const engine::PointerEvent& e);
    void OnAddGoldClick();
    // Slot cells call these.
    void OpenAddSkill();
    void OpenWashSkill(PreOwnedFightingSkill& cell);
    void OpenStarFromLockedSlot();

    // ---- prop-use window ----
    void RefreshPropUseInterface(enPropUseType type, const std::string& className);
    void GeneratePropCellsOfPropUseInterface(enItemType type);
    void PropUsePanelLocate(bool left);
    void OnUseButtonDown();
    void OnUseButtonUp();
    void OnPropDisplayInterfaceCloseButtonClick();
    void AddInterfaceCloseButtonClick();
    void UnlockInterfaceCloseButtonClick();
    void SelectPropCell(PrePropUseCell& cell);
    // Stops the hold-to-use repetition (released, hidden, prop used up, focus changed).
    void StopUseRepetition();

    // ---- the hero's equipment ----
    void SynchronousRefreshStoreroomPanel();
    void SynchronousRefreshEquipDetail() override;
    void OnEquipUnloadPanelCloseButtonClick();
    void OnStoreroomBackButtonClick();
    // Opens the worn-item window with a worn piece's detail / the chooser for a position.
    void ShowWornItem(const std::shared_ptr<PlayerEquipmentData>& piece);
    void OpenChooser(int equipmentPosition);
    void ShowChooserDetail(const std::shared_ptr<PlayerEquipmentData>& piece);
    // After a piece was put on, taken off or dismantled through a detail view: the windows close and
    // the whole hero detail is redrawn.
    void OnEquipmentChanged();

    // ---- the equipment detail's host (EquipDetailHost) ----
    // The view in the worn-item window while it is open, else the chooser's; the stone selected in
    // the window; the window on the left for a chooser piece and on the right for a worn one; after a
    // use the slots, the hero's attributes and battle value, the gold and (for a chooser piece) the
    // chooser redrawn; the star cap answers "装备已达最大星级！".
    PreEquipDetail* EquipDetail() const override;
    std::shared_ptr<PlayerItemData> EquipStone() const override;
    PropUseWindow* EquipPropWindow() const override { return propUseWindow_; }
    void OpenEquipPropWindow(enPropUseType use) override;
    void AfterEquipmentUse(enPropUseType use) override;
    void AfterWearerChanged(PreEquipDetail& view) override;
    void AfterDismantle(const std::shared_ptr<PlayerEquipmentData>& piece) override;
    const char* StarCapPrompt() const override { return "装备已达最大星级！"; }
    engine::Node* StoreroomPanelNode() const { return storeroomPanel; }
    engine::Node* StoreroomGridNode() const { return storeroomGrid; }
    engine::Node* EquipUnloadPanelNode() const { return equipUnloadPanel; }
    engine::Node* EquipSlot(int position) const { return equipImages[static_cast<std::size_t>(position)]; }

    // ---- what is shown (for the hero list, tests and benchmarks) ----
    const std::shared_ptr<PlayerHeroData>& Hero() const { return playerHeroData; }
    bool PropWindowShown() const;
    bool UseRepetitionRunning() const;
    engine::Node* PropListNode() const;
    engine::Node* SkillGridNode() const { return grid; }
    engine::Node* AttributeGridNode() const { return attriGrid; }
    engine::Node* LeftButtonNode() const { return leftButton; }
    engine::Node* RightButtonNode() const { return rightButton; }
    int UsedPropId() const;
    enPropUseType PropUseType() const;
    PropUseWindow* Window() const { return propUseWindow_; }

    // ---- what this panel's prop-use window does (PropUseWindowOwner) ----
    bool PropUseServes(enPropUseType type) const override;
    std::shared_ptr<PlayerHeroData> PropUseHero() const override { return playerHeroData; }
    std::shared_ptr<PlayerEquipmentData> PropUseEquipment() const override { return playerEquipmentData; }
    std::vector<int>& PropUseLocks() override { return lockEntryPositionList; }
    std::shared_ptr<PlayerItemData>& PropUseLockOre() override { return lockPlayerItemData; }
    PropUseCellBase* AddPropUseCell(engine::Node& node) override;
    bool PropUseRound(enPropUseType type) override;
    void PropSingleUse(enPropUseType type) override;
    void OnPropUseWindowClosing() override;
    void OnPropUseWindowClosed() override;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& b) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    void OnCover() override;
    void OnExit() override;

    // The cell type that opened the shown equipment detail (kWornCellClass, kChooserCellClass).
    std::string className;

private:
    std::shared_ptr<PlayerItemData> SelectedProp() const;
    void HideSelection();
    void ShowNavigation();
    void ShowHeroAt(int index);
    void RefreshBattleValue();
    template <typename T>
    T* MakeCell(engine::Node* tmpl, engine::Node* parent);
    void BindEquipment(engine::Binder& b);
    void CloseEquipmentWindows();
    void ReleaseEquipDetailButtons();
    PreEquipDetail* MakeEquipDetail(engine::Node* area, const std::shared_ptr<PlayerEquipmentData>& piece,
                                    const std::string& cls);

    engine::Node* detailInterface = nullptr;
    engine::Node* storeroomPanel = nullptr;
    engine::Node* storeroomGrid = nullptr;
    engine::Node* equipUnloadPanel = nullptr;
    engine::Node* equipLowerPart_ = nullptr;
    engine::Node* preStoreRoomItemGo_ = nullptr;
    engine::Node* preEquipDetailGo_ = nullptr;

    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::AnimationView* hero = nullptr;
    engine::Text* heroStar = nullptr;
    std::array<engine::Image*, 5> starImage{};
    engine::Text* heroName = nullptr;
    engine::Image* attackImage = nullptr;
    engine::Image* heroQuality = nullptr;
    engine::Image* peHeroLocation = nullptr;
    engine::Text* heroLevel = nullptr;
    engine::Image* expImage = nullptr;
    engine::Text* expValue = nullptr;
    engine::Text* attackValue = nullptr;
    engine::Node* innateSkillGb = nullptr;
    engine::Node* preHeroDetailInnateSkillGo = nullptr;
    engine::Node* preOwnedFightingSkillGo = nullptr;
    engine::Node* preUnlockedFightingSkillGo = nullptr;
    engine::Node* preLockedFightingSkillGo = nullptr;
    engine::Node* preHeroAttributeGo = nullptr;
    engine::Node* grid = nullptr;
    engine::Node* attriGrid = nullptr;
    std::array<engine::Node*, 6> equipImages{};
    engine::Node* preWearButtonGo = nullptr;
    engine::Node* preWearedEquipmentCellGo = nullptr;
    engine::Node* levelUpgradeButton_ = nullptr;
    engine::Node* risingStarButton_ = nullptr;
    engine::Text* topGoldValue_ = nullptr;

    // The prop-use window.
    PropUseWindow* propUseWindow_ = nullptr;
    engine::Node* risingStarHeroImageTip = nullptr;
    engine::Node* upgradeHeroImageTip = nullptr;
    engine::Node* leftButton = nullptr;
    engine::Node* rightButton = nullptr;

    int zhanJiPositionId = 0;
    engine::Vec2 downPosition{};

    friend class PreWearButton;
    friend class PreWearedEquipmentCell;
    friend class PreStoreroomCellOfHeroDetail;
};

template <typename T>
inline T* PlayerHeroDetailPanel::MakeCell(engine::Node* tmpl, engine::Node* parent) {
    if (tmpl == nullptr || parent == nullptr) return nullptr;
    engine::Node* node = herosc::MakeCell(*tmpl, *parent);
    if (node == nullptr) return nullptr;
    auto* cell = node->AddComponent<T>();
    if (!cell->Bind()) {
        node->DestroyImmediate();
        return nullptr;
    }
    return cell;
}
