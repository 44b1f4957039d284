#pragma once
// The prop-use window: lists the props that fit one operation (experience potions, star stones, level
// stones ...), lets the player pick one, shows its picture, name, count, description and the cost of one
// use, and uses it once per press of the single-use button or again and again, faster and faster, while
// the hold-to-use button is held (PropUseRepeater: a second press stops the first repetition; the
// repetition lives on the window node and ends when the window hides, the prop runs out or the
// application's focus changes).
//
// One implementation serves every screen that owns such a window (the hero detail, the storeroom).
// The owner says what differs through PropUseWindowOwner: which operations it serves, the hero and the
// piece of equipment the operation is about, the locks of the next wash, what one use does and what
// happens when the window closes. The owner's layout includes "ui/PropUsePanel" and binds the window on
// that node with PropUseWindow::Attach in its OnBind.
//
// Layout "ui/PropUsePanel": "CloseImage", "PropDisplayInterface" (the movable body) with
// "TopPart/CloseButton", "TopPart/LeftCloseButton", "TopPart/GoldValue", the list "PropList/Content",
// "PropNameAndImage" ("PropBgImage", "PropImage", "PropName", "PropImage/BgImage/PropQuantity",
// "DescriptionText"), "PropArea/UseButton", "PropArea/SingleUseButton", the cost groups
// "PropArea/HoldCost" ("NeedGold", "GoldTip", "NeedProp", "PropTip", "MidNeedProp", "MidPropTip") and
// "PropArea/SingleCost" ("NeedGold", "GoldTip", "NeedProp", "PropTip"); the cell template
// "Templates/PropUseCell" ("BgImage", "BgImage/ItemImage", "ItemCount", "ItemName", "IsChoose").
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "screens/hero/PropUseRepeater.h"

namespace engine {
class App;
class Binder;
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerEquipmentData;
class PlayerHeroData;
class PlayerItemData;
class PropUseWindow;

// What every cell of the window's list has; the owners' cell types add their own fields.
class PropUseCellBase : public engine::Component {
public:
    int itemId = 0;
    engine::Image* BgImage = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Text* itemCount = nullptr;
    engine::Text* itemName = nullptr;
    engine::Node* isChoose = nullptr;
    PropUseWindow* window = nullptr;
    bool pressable = true;

    bool Bind();
    // Frame, picture, "x" + count and the name in its quality colour (a hero counts as one).
    void Fill(int id);
    void OnPropClick();
};

// A cell of the hero detail's window.
class PrePropUseCell : public PropUseCellBase {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    std::shared_ptr<PlayerEquipmentData> playerEquipmentData;
    void SetPropUseCell(int itemId, std::shared_ptr<PlayerHeroData> hero, std::shared_ptr<PlayerEquipmentData> piece);
    const char* TypeName() const override { return "PrePropUseCell"; }
};

// A cell of the storeroom's window. The cost widgets stay empty: the window writes its own cost area.
class PrePropUseCellOfStoreroom : public PropUseCellBase {
public:
    engine::Text* needGold = nullptr;
    engine::Image* goldTip = nullptr;
    engine::Text* midNeedProp = nullptr;
    engine::Image* midPropTip = nullptr;
    engine::Text* needProp = nullptr;
    engine::Image* propTip = nullptr;
    engine::Text* singleNeedGold = nullptr;
    engine::Image* singleGoldTip = nullptr;
    engine::Text* singleNeedProp = nullptr;
    engine::Image* singlePropTip = nullptr;
    void SetPropUseCell(int itemId);
    const char* TypeName() const override { return "PrePropUseCellOfStoreroom"; }
};

// What the screen that owns a window decides.
class PropUseWindowOwner {
public:
    virtual ~PropUseWindowOwner() = default;
    // Whether this window serves the operation; any other opens nothing.
    virtual bool PropUseServes(enPropUseType type) const = 0;
    // With nothing to list the window still opens, empty and without use buttons (else it stays closed).
    virtual bool PropUseOpensEmpty() const { return false; }
    // The hero whose own fragments are listed for star-ups and whose star cost is shown.
    virtual std::shared_ptr<PlayerHeroData> PropUseHero() const { return nullptr; }
    // The piece of equipment the operation is about (qualities and costs).
    virtual std::shared_ptr<PlayerEquipmentData> PropUseEquipment() const = 0;
    // The entry positions locked for the next wash, and the stable ore paying for them.
    virtual std::vector<int>& PropUseLocks() = 0;
    virtual std::shared_ptr<PlayerItemData>& PropUseLockOre() = 0;
    // Adds the owner's cell type to a fresh cell node.
    virtual PropUseCellBase* AddPropUseCell(engine::Node& node) = 0;
    // A prop (or a hero, for the dungeon scroll) was selected.
    virtual void OnPropSelected(int /*itemId*/) {}
    // One round of hold-to-use with the selected prop; false ends the repetition.
    virtual bool PropUseRound(enPropUseType type) = 0;
    // The single-use button.
    virtual void PropSingleUse(enPropUseType type) = 0;
    // The close buttons: before the window hides (it still stands where it stood) and after.
    virtual void OnPropUseWindowClosing() {}
    virtual void OnPropUseWindowClosed() {}
};

class PropUseWindow : public engine::Component {
public:
    static constexpr const char* kLayout = "ui/PropUsePanel";

    // Binds the window on `node` (the included "ui/PropUsePanel") for `owner`; what is missing is
    // reported to the screen's binder, so the screen is not created with a broken window.
    static PropUseWindow* Attach(engine::Node* node, PropUseWindowOwner& owner, engine::Binder& screen);

    ~PropUseWindow() override;

    // Opens or refreshes the window for an operation (the owner's className is its own business).
    void RefreshPropUseInterface(enPropUseType type);
    void GeneratePropCellsOfPropUseInterface(enItemType type);
    // Moves the body to the left or right half, the close buttons following.
    void PropUsePanelLocate(bool left);
    void OnUseButtonDown();
    void OnUseButtonUp();
    void OnSingleUseButton();
    void OnPropDisplayInterfaceCloseButtonClick();
    // Hides the window without sound (its repetition ends).
    void Hide();
    void SelectPropCell(PropUseCellBase& cell);
    // Hides every child of the selected-prop group.
    void HideSelection();
    void StopUseRepetition() { repeater_.Stop(); }
    // "x" + what is left of the selected prop.
    void ShowQuantity();

    bool Shown() const;
    bool Repeating() const { return repeater_.Running(); }
    bool UseButtonShown() const;
    // The selected prop while the player still owns some of it.
    std::shared_ptr<PlayerItemData> SelectedProp() const;
    int UsedPropId() const { return usedPropId; }
    void SetUsedPropId(int id) { usedPropId = id; }
    enPropUseType PropUseType() const { return propUseType; }
    engine::Node* ListNode() const { return propUserPanelGrid; }
    engine::Node* Body() const { return propDisplayInterface_; }
    engine::Node* CloseImage() const { return closeImage_; }
    engine::Text* GoldText() const { return goldValue; }

    const char* TypeName() const override { return "PropUseWindow"; }

private:
    bool Bind(engine::Binder& b);
    PropUseCellBase* MakeCell();
    void ShowCost(engine::Text* gold, int goldCount, engine::Text* count, engine::Image* icon, int itemId, int itemCount,
                  engine::Text* secondCount, engine::Image* secondIcon, int secondId, int secondNeed);

    PropUseWindowOwner* owner_ = nullptr;
    engine::Node* propDisplayInterface_ = nullptr;
    engine::Node* closeButton_ = nullptr;
    engine::Node* leftCloseButton_ = nullptr;
    engine::Node* closeImage_ = nullptr;
    engine::Node* propUserPanelGrid = nullptr;
    engine::Node* prePropUseCellGo = nullptr;
    engine::Node* propNameAndImage = nullptr;
    engine::Text* goldValue = nullptr;
    engine::Image* propBgImage = nullptr;
    engine::Image* propImage = nullptr;
    engine::Text* propName = nullptr;
    engine::Text* propQuantity = nullptr;
    engine::Text* propDescription_ = nullptr;
    engine::Node* useButton_ = nullptr;
    engine::Node* singleUseButton_ = nullptr;
    engine::Node* holdCost_ = nullptr;
    engine::Node* singleCost_ = nullptr;
    engine::Text* needGold = nullptr;
    engine::Image* goldTip = nullptr;
    engine::Text* midNeedProp = nullptr;
    engine::Image* midPropTip = nullptr;
    engine::Text* needProp = nullptr;
    engine::Image* propTip = nullptr;
    engine::Text* singleNeedGold = nullptr;
    engine::Image* singleGoldTip = nullptr;
    engine::Text* singleNeedProp = nullptr;
    engine::Image* singlePropTip = nullptr;

    enPropUseType propUseType = enPropUseType::ExpPotion;
    int usedPropId = 0;
    PropUseRepeater repeater_;
    engine::App* focusApp_ = nullptr;
    engine::Event<bool>::ListenerId focusListener_ = 0;
};
