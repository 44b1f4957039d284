#pragma once
// The storeroom: everything the player holds besides the heroes. Three tabs list all, only the equipment
// (worn pieces marked) or only the prop stacks, each part by ascending item id; a tapped cell shows its
// detail beside the list. A prop's detail composes two props into one of the next grade (held down, it
// repeats), composes a hero from its fragments, or uses a hero-dungeon scroll. The storeroom also owns a
// small confirmation dialog with a picture (the scroll's), the prop-use window (PropUseWindow, the same
// window as the hero detail's: level, star, entry-position, washing and lock stones for the shown piece of
// equipment, and every hero for the scroll), and a red mark on the all and prop tabs (and
// on the hub's storeroom button) when some fragments can be composed into a hero.
//
// Layouts "ui/StoreroomPanel" ("TopBar/BackButton", the tab pairs "Tabs/<All|Equip|Prop>Button" and
// "Tabs/Bold<All|Equip|Prop>Button", the list "List/Content", the detail area "DetailInterface", the
// templates "Templates/PreStoreroomCell" and "Templates/PrePropDetail", the dialog "SelectPanel" with
// "Bk", "Window/PromptText", "Window/BgImage" (+ "/ItemImage") and "Window/Buttons/Button<0|1>" (+ "/Text")),
// the prop-use window "PropUsePanel" (included "ui/PropUsePanel"), "ui/PreStoreroomCell" and "ui/PrePropDetail".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "screens/hero/PropUseWindow.h"
#include "screens/inventory/PreEquipDetail.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerItemData;
class PlayerHeroData;
class PlayerEquipmentData;
class StoreroomPanel;

// One cell of the list: a piece of equipment or a prop stack.
class PreStoreroomCell : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;  // always null in the storeroom
    int itemId = 0;
    std::shared_ptr<PlayerItemData> pid;  // for equipment the PlayerEquipmentData
    engine::Image* BgImage = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Node* IsWeared = nullptr;
    engine::Text* itemValue = nullptr;
    engine::Text* itemName = nullptr;
    engine::Node* detailInterface = nullptr;
    engine::Node* isChoose = nullptr;
    engine::Node* promptFlgGo = nullptr;
    StoreroomPanel* panel = nullptr;

    bool Bind();
    void SetStoreroomCell(std::shared_ptr<PlayerItemData> item, engine::Node* detail, std::shared_ptr<PlayerHeroData> hero);
    void OnDetailButtonClick();
    bool IsFragments() const { return isFragments_; }

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreStoreroomCell>(); }
    const char* TypeName() const override { return "PreStoreroomCell"; }

private:
    bool bound_ = false;
    bool isFragments_ = false;
};

// The detail of a prop stack.
class PrePropDetail : public engine::Component {
public:
    // The first wait between two rounds of the hold-to-compose repetition, and how much shorter each
    // following wait is (at least one frame).
    static constexpr float kFirstWait = 0.25f;
    static constexpr float kWaitStep = 0.01f;

    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::Image* propImageBg = nullptr;
    engine::Image* propImage = nullptr;
    engine::Text* propName = nullptr;
    engine::Text* propQuantity = nullptr;
    engine::Text* propDescription = nullptr;
    engine::Node* useButton = nullptr;  // the hold-to-compose area (the compose button itself)
    engine::Node* singleUseButton = nullptr;
    engine::Node* synthesizeButton = nullptr;
    engine::Node* composeHeroButtonGo = nullptr;
    engine::RoutineHandle useButtonRoutine;
    engine::Node* propNameAndImage = nullptr;
    int usedPropId = 0;
    std::shared_ptr<PlayerItemData> pid;
    StoreroomPanel* panel = nullptr;

    bool Bind();
    void SetPrePropDetail(std::shared_ptr<PlayerItemData> stack, std::shared_ptr<PlayerHeroData> hero);
    void OnUseButtonDown();
    void OnUseButtonUp();
    // One compose; false when the repetition has to end (nothing left to compose).
    bool UpgradingProp(int propId);
    void OnSingleUseButton();
    void OnComposeHeroButtonClick();
    bool IsRepeating() const { return useButtonRoutine.IsRunning(); }

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PrePropDetail>(); }
    const char* TypeName() const override { return "PrePropDetail"; }
    void OnDetach() override;

private:
    engine::Routine ComposeRepeatedly();
    void StopRepetition();
    bool bound_ = false;
    engine::Event<bool>::ListenerId focusListener_ = 0;
};

class StoreroomPanel : public engine::Screen, public PropUseWindowOwner, public EquipDetailHost {
public:
    static constexpr const char* kScreenName = "StoreroomPanel";
    static constexpr const char* kLayout = "ui/StoreroomPanel";
    static constexpr int kColumns = 6;
    static constexpr float kCellHeight = 222.0f;
    static constexpr float kCellSpacing = 16.0f;
    static constexpr float kExtraHeight = 60.0f;
    enum class Tab { All, Equipment, Props };

    engine::Node* boldAllButton = nullptr;
    engine::Node* equipButton = nullptr;
    engine::Node* propButton = nullptr;
    engine::Node* allButton = nullptr;
    engine::Node* boldEquipButton = nullptr;
    engine::Node* boldPropButton = nullptr;
    engine::Node* detailInterface = nullptr;
    engine::Node* preStoreRoomItemGo = nullptr;
    engine::Node* grid = nullptr;
    engine::Node* prePropDetailGo = nullptr;
    std::vector<engine::Node*> propPromptFlgList;
    std::shared_ptr<PlayerItemData> usedPropPID;  // the hero-dungeon scroll being used
    int usedPropId = 0;  // the prop (or, for the scroll, the hero) selected in the prop-use window

    // The confirmation dialog.
    engine::Text* promptText = nullptr;
    engine::Image* selectPanelBgImage = nullptr;
    engine::Image* selectPanelitemImage = nullptr;
    std::vector<engine::Text*> buttonTextList;
    std::vector<engine::Node*> buttonList;
    std::function<void(int)> doClick;
    bool isClickBkClose = false;
    engine::Node* selectPanel = nullptr;

    // ---- equipment (the equipment detail; its piece, locks and operations are EquipDetailHost's) ----
    engine::Node* preEquipDetailGo = nullptr;

    // ---- the prop-use window ----
    // Opens or refreshes the window for an operation (SpecifyHeroInstance: every hero, for the scroll).
    // The window selects a prop into usedPropId and calls the operation below once per use.
    void RefreshPropUseInterface(enPropUseType type);
    PropUseWindow* Window() const { return propUseWindow_; }
    // The window closed: the view's upgrade and star buttons can be pressed again.
    void OnPropUseWindowClosed() override;
    bool PropUseServes(enPropUseType type) const override;
    bool PropUseOpensEmpty() const override { return true; }
    std::shared_ptr<PlayerEquipmentData> PropUseEquipment() const override { return playerEquipmentData; }
    std::vector<int>& PropUseLocks() override { return lockEntryPositionList; }
    std::shared_ptr<PlayerItemData>& PropUseLockOre() override { return lockPlayerItemData; }
    PropUseCellBase* AddPropUseCell(engine::Node& node) override;
    void OnPropSelected(int itemId) override { usedPropId = itemId; }
    // One hold-to-use round: the operation, then the list, the detail and the window redrawn.
    bool PropUseRound(enPropUseType type) override;
    // The single-use button: the scroll's confirmation for the chosen hero.
    void PropSingleUse(enPropUseType type) override;

    void ShowEquipDetail(const std::shared_ptr<PlayerEquipmentData>& piece);
    // The equipment detail's host: the view in the detail area, the stone usedPropId, the list redrawn
    // after each use, take-off and dismantle; the star cap answers "已达到最高级！".
    PreEquipDetail* EquipDetail() const override;
    void SynchronousRefreshEquipDetail() override;
    std::shared_ptr<PlayerItemData> EquipStone() const override;
    PropUseWindow* EquipPropWindow() const override;
    void OpenEquipPropWindow(enPropUseType use) override;
    void AfterEquipmentUse(enPropUseType use) override;
    void AfterWearerChanged(PreEquipDetail& view) override;
    void AfterDismantle(const std::shared_ptr<PlayerEquipmentData>& piece) override;
    const char* StarCapPrompt() const override { return "已达到最高级！"; }

    void ShowPanel();
    void OnBoldAllButtonClick() { SelectTab(Tab::All, true); }
    void OnAllButtonClick() { SelectTab(Tab::All, true); }
    void OnEquipButtonClick() { SelectTab(Tab::Equipment, true); }
    void OnBoldEquipButtonClick() { SelectTab(Tab::Equipment, true); }
    void OnPropButtonClick() { SelectTab(Tab::Props, true); }
    void OnBoldPropButtonClick() { SelectTab(Tab::Props, true); }
    void SynchronousRefreshStoreroomPanel();
    void SynchronousRefreshPropDetail(const std::shared_ptr<PlayerItemData>& stack);
    void OnBackButtonClick();

    void ShowSelectPanel(const std::string& prompt, const std::string& bgSprite, const std::string& itemSprite,
                         const std::string& left, const std::string& right, std::function<void(int)> click,
                         bool bkClose);
    void ShowSelectPanel(const std::string& prompt, const std::string& left, const std::string& right,
                         std::function<void(int)> click, bool bkClose);
    void ShowSelectPanel(const std::string& prompt, const std::string& button, std::function<void(int)> click,
                         bool bkClose);
    void OnSelectButtonClick(int index);
    void OnBkButtonClick();
    // The scroll's confirmation for the hero chosen in the window (usedPropId).
    void SecondConfirmation();

    // Shows a cell's detail in the detail area (what a tap on the cell does after its sound).
    void ShowDetailOf(PreStoreroomCell& cell);
    // The compose-mark watch, one pass.
    void RefreshPromptFlags();

    Tab SelectedTab() const;
    std::vector<PreStoreroomCell*> Cells() const;
    PrePropDetail* PropDetail() const;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override { StartWatch(); }
    void OnCover() override;
    void OnExit() override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    void SelectTab(Tab tab, bool withSound);
    void Fill(Tab tab);
    void ClearDetail();
    void StartWatch();
    engine::Routine Watch();
    engine::RoutineHandle watch_;
    PropUseWindow* propUseWindow_ = nullptr;
};
