/*
 * Drives the summon screen: single and tenfold summons, the free single summon earned by a
 * rewarded video, and the countdowns for them. Two routines reread the player's summon record
 * every frame, so the click handlers need not update the tips after a summon or a video. A
 * successful summon pushes the result panel and then the animation over it. The back target
 * received in OnEnter is kept until OnBackButtonClick decides where to go.
 */
#include "screens/summon/CallHeroPanel.h"

#include <cmath>
#include <cstdio>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/summon/CallOneHeroSucessPanle.h"
#include "screens/summon/CallTenHeroSucessPanle.h"
#include "screens/summon/CallHeroHelpPanel.h"
#include "screens/summon/PreCallHeroAnimation.h"
#include "shell/InterfaceManager.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(CallHeroPanel)

namespace {
constexpr engine::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Runs every frame from the refresh methods, so the text is set only when it differs; the colour
// is simply assigned.
void SetTip(engine::Text& text, const std::string& value, engine::Color colour) {
    if (text.GetText() != value) text.SetText(value);
    text.color = colour;
}
}  // namespace

// Negative and non-finite times read 00:00:00. Fractions are cut, and hours do not wrap at a day:
// 3725.9 gives 01:02:05 and 90000 gives 25:00:00.
std::string CallHeroPanel::ConvertSecondsToHMS(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long long hours = static_cast<long long>(seconds / 3600.0);
    const long long rest = static_cast<long long>(std::fmod(seconds, 3600.0));
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, rest / 60, rest % 60);
    return text;
}

void CallHeroPanel::OnBind(engine::Binder& binder) {
    callHerOneTextTip = binder.Get<engine::Text>("One/Tip");
    callHerTenTextTip = binder.Get<engine::Text>("Ten/Tip");
    immediatelyFreeButtonText = binder.Get<engine::Text>("One/FreeButton/Text");
    restFreeTimeText = binder.Get<engine::Text>("One/RestFreeTime");
    // The summon buttons play the summon sound, the others the click.
    const int summonCue = static_cast<int>(enSoundType::Cj003);
    binder.OnClick("One/CallButton", [this] { OnCallHeroOneButtonClick(); }, summonCue);
    binder.OnClick("Ten/CallButton", [this] { OnCallHeroTenButtonClick(); }, summonCue);
    binder.OnClick("One/FreeButton", [this] { OnImmediatelyFreeButtonClick(); });
    binder.OnClick("HelpButton", [this] { OnHelpButtonClick(); });
    // Silent here because OnBackButtonClick plays the button sound itself.
    binder.OnClick("BackButton", [this] { OnBackButtonClick(); }, engine::kSilentClick);
}

void CallHeroPanel::ShowPanel(int backTarget) { OpenSelf(engine::ScreenArgs(backTarget)); }

void CallHeroPanel::OnEnter(const engine::ScreenArgs& args) {
    back = args.back;
    StartRefresh();
}

void CallHeroPanel::OnResume() { StartRefresh(); }

// Called on entering and on resuming, so the old routines are stopped first; otherwise each return
// to the screen would add another pair. The direct refresh makes the tips right at once, without
// waiting a frame, and it also runs when the node is inactive and no routines are started.
void CallHeroPanel::StartRefresh() {
    refreshOne_.Stop();
    refreshTen_.Stop();
    RefreshCallOne();
    RefreshCallTen();
    if (!GetNode().ActiveInHierarchy()) return;
    refreshOne_ = GetNode().StartRoutine(RefreshCallOneEveryFrame());
    refreshTen_ = GetNode().StartRoutine(RefreshCallTenEveryFrame());
}

// Waits before refreshing, since StartRefresh has just done so. The loop has no end of its own;
// StartRefresh stops it through refreshOne_.
engine::Routine CallHeroPanel::RefreshCallOneEveryFrame() {
    for (;;) {
        co_await engine::NextFrame();
        RefreshCallOne();
    }
}

engine::Routine CallHeroPanel::RefreshCallTenEveryFrame() {
    for (;;) {
        co_await engine::NextFrame();
        RefreshCallTen();
    }
}

void CallHeroPanel::RefreshCallOne() {
    if (!PlayerDatas::playerCallHeroData) return;
    const PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    // The flag wins over the timer: a summon enabled by it is shown as ready even while the
    // countdown still has time left.
    if (call.isCallOneEnable) {
        SetTip(*callHerOneTextTip, "当前可召唤！", kGreen);
    } else {
        const double r = call.GetEnableCallOneHeroRemainder();
        if (r <= 0) {
            SetTip(*callHerOneTextTip, "当前可召唤", kGreen);
        } else {
            SetTip(*callHerOneTextTip, ConvertSecondsToHMS(r) + " 后可召唤", kRed);
        }
    }
    // This countdown belongs to the number of free-summon videos and not to the summon itself, so
    // it is shown whether or not a summon is ready.
    const std::string rest = ConvertSecondsToHMS(call.GetAdEnableCallOneHeroCountRemainder()) + "后重置";
    if (restFreeTimeText->GetText() != rest) restFreeTimeText->SetText(rest);
    const std::string free = "立免次数" + std::to_string(call.adEnableCallOneHeroCount) + "/" +
                             std::to_string(GameDatas::MaxAdEnableCallOneHeroCount);
    if (immediatelyFreeButtonText->GetText() != free) immediatelyFreeButtonText->SetText(free);
}

void CallHeroPanel::RefreshCallTen() {
    if (!PlayerDatas::playerCallHeroData) return;
    const PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    // With 65 seconds left and the flag unset the tip is red and starts with 00:01:05; at zero or
    // with the flag set it turns green.
    const double r = call.GetEnableCallTenHeroRemainder();
    if (call.isCallTenEnable || r <= 0) {
        SetTip(*callHerTenTextTip, "当前可召唤", kGreen);
    } else {
        SetTip(*callHerTenTextTip, ConvertSecondsToHMS(r) + " 后可召唤", kRed);
    }
}

// Must follow the push of the result panel. Called first, the animation would lie beneath the
// result instead of covering it.
void CallHeroPanel::ShowAnimation() {
    if (Stack() == nullptr) return;
    // Opened after the result panel, so it lies over it; it closes itself after 4.8 s or on a tap.
    Stack()->Push(PreCallHeroAnimation::kScreenName);
    callHeroAnimationGo = Stack()->Get<PreCallHeroAnimation>();
}

void CallHeroPanel::OnCallHeroOneButtonClick() {
    // The rules make the summon and return the item; a null result means it failed and just brings
    // up the message. The item travels to the result panel as the screen's payload.
    const std::shared_ptr<PlayerItemData> item = GameCore::DoCallOneHero();
    if (!item) {
        PromptPanel::Show(kCallFailedText, true);
        return;
    }
    if (Stack() == nullptr) return;
    Stack()->Push(CallOneHeroSucessPanle::kScreenName, engine::ScreenArgs(0, item));
    ShowAnimation();
}

void CallHeroPanel::OnCallHeroTenButtonClick() {
    std::vector<std::shared_ptr<PlayerItemData>> items = GameCore::DoCallTenHero();
    if (items.empty()) {
        PromptPanel::Show(kCallFailedText, true);
        return;
    }
    if (Stack() == nullptr) return;
    // The list is moved into the payload, so items is not to be read after this line.
    Stack()->Push(CallTenHeroSucessPanle::kScreenName, engine::ScreenArgs(0, std::move(items)));
    ShowAnimation();
}

// The tests run from the cheapest refusal on: a single summon that is already enabled needs no
// video, then a used-up count and then a missing platform bridge each bring up their own message.
// No video is asked for in these cases.
void CallHeroPanel::OnImmediatelyFreeButtonClick() {
    if (!PlayerDatas::playerCallHeroData) return;
    const PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    if (call.isCallOneEnable) {
        PromptPanel::Show(kHaveCallOneText, true);
        return;
    }
    if (call.adEnableCallOneHeroCount == 0) {
        PromptPanel::Show(kNoAdCountText, true);
        return;
    }
    InterfaceManager* bridge = InterfaceManager::interfaceManagerInsta;
    if (bridge == nullptr) {
        PromptPanel::Show(std::string(GameDatas::NoRewardVedioAd), true);
        return;
    }
    // The reward callback only informs GameCore; the tip and the count follow when RefreshCallOne
    // next reads the record.
    bridge->ShowRewardVideoAd([] { GameCore::ShowAdToSetCallOneEnable(); },
                              [] { PromptPanel::Show(std::string(GameDatas::NoUserRewardString), true); },
                              [] { PromptPanel::Show(std::string(GameDatas::NoRewardVedioAd), true); });
}

void CallHeroPanel::OnHelpButtonClick() { Open(CallHeroHelpPanel::kScreenName, engine::ScreenArgs(back)); }

// Closes the help through its own handler, so its sound and cell clean-up run as well; nothing
// happens if it is not open.
void CallHeroPanel::OnHelpCloseButtonClick() {
    if (Stack() == nullptr) return;
    if (auto* help = Stack()->Find<CallHeroHelpPanel>()) help->OnHelpCloseButtonClick();
}

void CallHeroPanel::OnBackButtonClick() {
    SoundController::PlayButtonSound();
    if (Stack() == nullptr) {
        Close();
        return;
    }
    // The task screen is looked up first because it may not be registered; then, as for any
    // unlisted target, this screen just closes and uncovers what lies beneath. The hub is returned
    // to without such a test.
    switch (back) {
        case kBackToHub: Stack()->BackTo("StartGamePanel"); return;
        case kBackToTasks:
            if (engine::ScreenRegistry::Find("RoadOfGuidancePanel") != nullptr) {
                Stack()->BackTo("RoadOfGuidancePanel");
                return;
            }
            Close();
            return;
        default: Close(); return;
    }
}
