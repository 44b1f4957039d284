#pragma once
// The tower skin screen (opened from the campaign screen) and the strategy tips (opened from the hub).
//
// TowerSkinPanel lists every skin of the defence tower, unlocked ones first: a skin unlocks for gold or
// for a number of watched rewarded videos, and a tap on an unlocked skin puts it in use. Its sounds play
// without the repeat guard. Layouts "ui/TowerSkinPanel" ("TopBar/ReturnButton", "Skins/Content" with the
// cell template "PreTowerSkin", "PromptText") and "ui/PreTowerSkin".
//
// StrategyPanel lists the tips of the strategy table; a tip with a button leads to the screen it talks
// about, over the tips. Layouts "ui/StrategyPanel" ("Window/CloseButton", "Window/List/Content" whose first
// child is the fixed header, the row template "Window/Templates/PreStrategyItem") and "ui/PreStrategyItem".
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class StrategyData;
class TowerData;

class TowerSkinPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "TowerSkinPanel";
    static constexpr const char* kLayout = "ui/TowerSkinPanel";
    static constexpr const char* kUseHint = "点击已解锁的皮肤并使用";

    engine::Node* preTowerSkinGo = nullptr;
    engine::Node* TowerSkinContentGrid = nullptr;
    engine::Text* promptText = nullptr;
    std::string promptTextString = kUseHint;
    engine::Text* unlockConditionTextTr = nullptr;

    void DoSelectTowerSkin();
    void GenerateSkinItem();
    void OnUnlockButtonClick(bool isTowerUnlock, const TowerData& towerData);
    void OnSkinClick(bool isTowerUnlock, const TowerData& towerData);
    void RefreshUI();
    void ClearSkin();
    void OnReturnClick();

    // The tower ids of the cells, left to right.
    std::vector<int> CellTowerIds() const;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs&) override { RefreshUI(); }
    bool OnBack() override {
        OnReturnClick();
        return true;
    }

private:
    void SetHint(std::string text);
};

class PreStrategyItem : public engine::Component {
public:
    static constexpr float kButtonRowHeight = 120.0f;
    static constexpr float kPlainRowHeight = 60.0f;

    engine::Text* strategyText = nullptr;
    engine::Node* goButtonGo = nullptr;
    engine::Image* bkImage = nullptr;
    // 0: a plain tip, 1: a tip with a button.
    std::vector<std::string> bkSpriteList{"UI/Panel/steel_1300x60", "UI/Panel/steel_1300x120"};
    const StrategyData* strategyData = nullptr;

    bool Bind();
    // Fills the row and returns its height.
    float SetData(const StrategyData& data);
    void OnGoButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreStrategyItem>(); }
    const char* TypeName() const override { return "PreStrategyItem"; }

private:
    bool bound_ = false;
};

class StrategyPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "StrategyPanel";
    static constexpr const char* kLayout = "ui/StrategyPanel";
    static constexpr float kFirstRowY = -80.0f;
    static constexpr float kRowGap = 10.0f;

    engine::Node* preStrategyItemGo = nullptr;
    engine::Node* contentTransfrom = nullptr;

    void ShowPanel() { OpenSelf(); }
    void OnCloseButtonClick();

    // What a tip's go button opens: the screen's name and how (return target, payload); empty name for
    // an id that opens nothing.
    struct Target {
        std::string screen;
        engine::ScreenArgs args;
    };
    static Target TargetOf(int buttonClickId);

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs&) override;
    bool OnBack() override {
        OnCloseButtonClick();
        return true;
    }

private:
    void LayOut();
};
