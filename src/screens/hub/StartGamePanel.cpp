/*
 * Binds the hub's buttons and dots, keeps the gold count and dots current, and opens the other
 * screens by name. Entering and resuming take the same path: the support button is set, one full
 * refresh runs at once, and a routine then repeats a lighter pass on each following frame. The
 * navigation and corner buttons end in OpenOrComingSoon, which asks the screen registry, so this
 * code depends on screen names and not on the screens' classes.
 */
#include "screens/hub/StartGamePanel.h"

#include <string>

#include "data/Enums.h"
#include "engine/Node.h"
#include "engine/widgets/Text.h"
#include "rules/GameCore.h"
#include "screens/hub/HubRedDots.h"
#include "shell/PromptPanel.h"

FK_REGISTER_SCREEN(StartGamePanel)

namespace {
constexpr int kNavCue = static_cast<int>(enSoundType::Cj017);
constexpr int kClickCue = static_cast<int>(enSoundType::Cj001);

void SetShown(engine::Node* node, bool shown) {
    // Touches a node only when its state really changes, because the dots come through here every
    // frame. A missing node is skipped.
    if (node != nullptr && node->ActiveSelf() != shown) node->SetActive(shown);
}
}  // namespace

void StartGamePanel::OnBind(engine::Binder& binder) {
    goldCountText = binder.Get<engine::Text>("TopBar/Gold/CountText");
    wechatButtonGo = binder.Child("TopBar/Buttons/WechatButton");
    callHeroImageTip = binder.Child("Nav/CallHeroButton/Tip");
    walhallaImageTip = binder.Child("Nav/WalhallaButton/Tip");
    roadOfGuidanceImageTip = binder.Child("Nav/RoadOfGuidanceButton/Tip");
    sanctuaryImageTip = binder.Child("Nav/SanctuaryButton/Tip");
    storeRoomButtonTipGo = binder.Child("Nav/StoreRoomButton/Tip");
    godDomainConqueredImageTip = binder.Child("Nav/GodDomainConqueredButton/Tip");
    storeImageTip = binder.Child("Nav/StoreButton/Tip");

    binder.OnClick("TopBar/Gold/AddButton", [this] { OnGoldAddButtonClick(); }, kClickCue);
    binder.OnClick("TopBar/Buttons/RankingButton", [this] { OnRankingButtonClick(); }, kNavCue);
    binder.OnClick("TopBar/Buttons/StrategyButton", [this] { OnStrategyButtonClick(); }, kClickCue);
    binder.OnClick("TopBar/Buttons/WechatButton", [this] { OnWechatButtonClick(); }, kClickCue);
    binder.OnClick("TopBar/Buttons/SettingsButton", [this] { OnSettingsButtonClick(); }, kClickCue);
    binder.OnClick("Nav/CallHeroButton", [this] { OnCallHeroButtonClick(); }, kNavCue);
    binder.OnClick("Nav/WalhallaButton", [this] { OnWalhallaButtonClick(); }, kNavCue);
    binder.OnClick("Nav/RoadOfGuidanceButton", [this] { OnRoadOfGuidanceButtonClick(); }, kNavCue);
    binder.OnClick("Nav/SanctuaryButton", [this] { OnSanctuaryButtonClick(); }, kNavCue);
    binder.OnClick("Nav/StoreRoomButton", [this] { OnStoreRoomButtonClick(); }, kNavCue);
    binder.OnClick("Nav/GodDomainConqueredButton", [this] { OnGodDomainConqueredButtonClick(); }, kNavCue);
    binder.OnClick("Nav/StoreButton", [this] { OnStoreButtonClick(); }, kNavCue);
    binder.OnClick("AncientBattlefieldButton", [this] { OnAncientBattlefieldButtonClick(); }, kNavCue);
}

void StartGamePanel::ShowPanle() {
    if (Stack() != nullptr) {
        // With a stack, the way back to the hub is a return to the existing entry by name. Only a
        // hub outside any stack opens itself.
        Stack()->BackTo(kScreenName, engine::ScreenArgs(kBackToHub));
    } else {
        OpenSelf(engine::ScreenArgs(kBackToHub));
    }
}

void StartGamePanel::OnEnter(const engine::ScreenArgs&) {
    RefreshWeChatButton();
    StartRefresh();
}

void StartGamePanel::OnResume() {
    RefreshWeChatButton();
    StartRefresh();
}

void StartGamePanel::StartRefresh() {
    // Entering and resuming both land here, so a routine from an earlier showing is stopped first.
    // Otherwise two of them could refresh in the same frame.
    refresh_.Stop();
    RefreshOnce(true);
    // A node that is inactive in the hierarchy gets the single pass above and no routine.
    if (GetNode().ActiveInHierarchy()) refresh_ = GetNode().StartRoutine(RefreshEveryFrame());
}

engine::Routine StartGamePanel::RefreshEveryFrame() {
    for (;;) {
        // Waits before the first pass, since StartRefresh has just made one for the current frame.
        co_await engine::NextFrame();
        RefreshOnce();
    }
}

void StartGamePanel::RefreshOnce(bool full) {
    const int gold = GameCore::GetPlayerGold();
    // The text is rebuilt only when the amount changes. shownGold_ starts at -1, so a player with
    // 0 gold still gets "0" on the first pass. The empty test also fills a blank text when the
    // amount equals the one last shown.
    if (gold != shownGold_ || goldCountText->GetText().empty()) {
        goldCountText->SetText(std::to_string(gold));
        shownGold_ = gold;
    }
    SetShown(callHeroImageTip, hub::IsCallHeroReady());
    SetShown(roadOfGuidanceImageTip, hub::IsAnyTaskReached());
    // The only dot with two ways of asking: Full gives the answer for the pass made on showing the
    // hub, Step carries the scan on by one frame's share.
    SetShown(walhallaImageTip, full ? heroDot_.Full() : heroDot_.Step());
    SetShown(sanctuaryImageTip, hub::HasTalentPointsToSpend());
    SetShown(godDomainConqueredImageTip, hub::IsAnyDungeonEnabled());
    SetShown(storeImageTip, hub::IsAnyShopPrompting());
    SetShown(storeRoomButtonTipGo, GameCore::IsShowStoreRoomPrompt());
}

// Not part of the per-frame pass, so whatever changes the claim state has to call it, as
// SupportPanel does after a right code.
void StartGamePanel::RefreshWeChatButton() { SetShown(wechatButtonGo, hub::IsShowWeChatButton()); }

void StartGamePanel::OpenOrComingSoon(std::string_view name, engine::ScreenArgs args) {
    // Both conditions are checked before Open, so an unregistered name and a hub without a stack
    // end in the same prompt.
    if (engine::ScreenRegistry::Find(name) == nullptr || Stack() == nullptr) {
        PromptPanel::Show(kComingSoonText, false);
        return;
    }
    Open(name, std::move(args));
}

void StartGamePanel::OnRankingButtonClick() { OpenOrComingSoon("RankingPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnWalhallaButtonClick() { OpenOrComingSoon("PlayerHeroPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnCallHeroButtonClick() { OpenOrComingSoon("CallHeroPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnAncientBattlefieldButtonClick() {
    OpenOrComingSoon("AncientBattlePanel", engine::ScreenArgs(kBackToHub));
}
void StartGamePanel::OnRoadOfGuidanceButtonClick() {
    OpenOrComingSoon("RoadOfGuidancePanel", engine::ScreenArgs(kBackToHub));
}
void StartGamePanel::OnSanctuaryButtonClick() { OpenOrComingSoon("SanctuaryPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnStoreRoomButtonClick() { OpenOrComingSoon("StoreroomPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnGodDomainConqueredButtonClick() {
    // The dungeon hub with no hero assigned, coming back here.
    OpenOrComingSoon("GodDomainConqueredPanel", engine::ScreenArgs(kBackToHubFromDungeons));
}
void StartGamePanel::OnStoreButtonClick() { OpenOrComingSoon("StorePanel", engine::ScreenArgs(kBackToHub)); }
// The plus beside the gold leads to the dungeon hub and therefore passes kBackToHubFromDungeons
// (2), not kBackToHub (0).
void StartGamePanel::OnGoldAddButtonClick() { OnGodDomainConqueredButtonClick(); }
void StartGamePanel::OnSettingsButtonClick() { OpenOrComingSoon("SetUpPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnStrategyButtonClick() { OpenOrComingSoon("StrategyPanel", engine::ScreenArgs(kBackToHub)); }
void StartGamePanel::OnWechatButtonClick() { OpenOrComingSoon("SupportPanel", engine::ScreenArgs(kBackToHub)); }
