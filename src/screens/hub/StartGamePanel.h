#pragma once
// The main hub: the screen the player comes back to between activities. It shows the gold count,
// opens every other screen and marks with red dots where something can be done. The gold and the
// dots are refreshed once per frame while the hub is shown (the routine lives on the hub's node, so
// it stops while another full screen covers the hub and restarts when the hub comes back).
//
// Buttons of screens that are not part of this build show the prompt "即将开放".
//
// Layout "ui/StartGamePanel": "TopBar/Gold/CountText", "TopBar/Gold/AddButton", the corner buttons
// "TopBar/Buttons/{RankingButton,StrategyButton,WechatButton,SettingsButton}", the navigation buttons
// "Nav/{CallHeroButton,WalhallaButton,RoadOfGuidanceButton,SanctuaryButton,StoreRoomButton,
// GodDomainConqueredButton,StoreButton}" and "AncientBattlefieldButton", each dot a "Tip" child.
#include <string_view>

#include "engine/Routine.h"
#include "engine/Screen.h"
#include "screens/hub/HubRedDots.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class StartGamePanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "StartGamePanel";
    static constexpr const char* kLayout = "ui/StartGamePanel";
    static constexpr const char* kComingSoonText = "即将开放";
    // Return targets other screens are opened with from here.
    static constexpr int kBackToHub = 0;
    static constexpr int kBackToHubFromDungeons = 2;

    // Shows the hub (closing whatever lies over it).
    void ShowPanle();

    void OnRankingButtonClick();
    void OnWalhallaButtonClick();
    void OnCallHeroButtonClick();
    void OnAncientBattlefieldButtonClick();
    void OnRoadOfGuidanceButtonClick();
    void OnSanctuaryButtonClick();
    void OnStoreRoomButtonClick();
    void OnGodDomainConqueredButtonClick();
    void OnStoreButtonClick();
    void OnGoldAddButtonClick();
    void OnSettingsButtonClick();
    void OnStrategyButtonClick();
    void OnWechatButtonClick();
    // Shows or hides the support-code button.
    void RefreshWeChatButton();
    // One pass of the per-frame refresh: the gold count and the eight red dots. The hero dot is asked
    // in full when `full` (the hub was just shown), otherwise spread over frames (hub::HeroRedDotScan).
    void RefreshOnce(bool full = false);

    engine::Text* goldCountText = nullptr;
    engine::Node* callHeroImageTip = nullptr;
    engine::Node* roadOfGuidanceImageTip = nullptr;
    engine::Node* walhallaImageTip = nullptr;
    engine::Node* sanctuaryImageTip = nullptr;
    engine::Node* godDomainConqueredImageTip = nullptr;
    engine::Node* storeImageTip = nullptr;
    engine::Node* storeRoomButtonTipGo = nullptr;
    engine::Node* wechatButtonGo = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    // The hub is the bottom of the game: the back key stays here.
    bool OnBack() override { return true; }

private:
    // Opens a screen by name over the hub, or says it is coming when this build has no such screen.
    void OpenOrComingSoon(std::string_view name, engine::ScreenArgs args);
    void StartRefresh();
    engine::Routine RefreshEveryFrame();
    engine::RoutineHandle refresh_;
    hub::HeroRedDotScan heroDot_;
    int shownGold_ = -1;
};
