#pragma once
// The summon screen: one summon or ten, their availability texts (refreshed every frame while the
// screen is shown), the free single summon for watching a sponsor video, and the probability list.
// A summon shows its result panel at once with the 4.8-second summon animation over it; a tap on the
// animation takes it away early.
//
// Return targets (ScreenArgs::back): 0 the main hub, 1 the task list; any other value closes the
// screen only.
//
// Layout "ui/CallHeroPanel": "BackButton", "HelpButton", "One/Tip", "One/CallButton",
// "One/FreeButton" (with "Text"), "One/RestFreeTime", "Ten/Tip", "Ten/CallButton".
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class PreCallHeroAnimation;

class CallHeroPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "CallHeroPanel";
    static constexpr const char* kLayout = "ui/CallHeroPanel";
    static constexpr int kBackToHub = 0;
    static constexpr int kBackToTasks = 1;
    static constexpr const char* kCallFailedText = "召唤失败，你的召唤次数不足！";
    static constexpr const char* kHaveCallOneText = "当前拥有单次召唤次数！";
    static constexpr const char* kNoAdCountText = "观看广告立免次数不足！";

    void ShowPanel(int back);
    void OnCallHeroOneButtonClick();
    void OnCallHeroTenButtonClick();
    void OnImmediatelyFreeButtonClick();
    void OnHelpButtonClick();
    void OnHelpCloseButtonClick();
    void OnBackButtonClick();

    // "HH:MM:SS" of a duration (at least two digits each; more hours give more digits).
    static std::string ConvertSecondsToHMS(double seconds);
    // One pass of each availability routine.
    void RefreshCallOne();
    void RefreshCallTen();

    engine::Text* callHerOneTextTip = nullptr;
    engine::Text* callHerTenTextTip = nullptr;
    engine::Text* immediatelyFreeButtonText = nullptr;
    engine::Text* restFreeTimeText = nullptr;
    int back = kBackToHub;
    // The animation shown now (nullptr when none).
    PreCallHeroAnimation* callHeroAnimationGo = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    void StartRefresh();
    engine::Routine RefreshCallOneEveryFrame();
    engine::Routine RefreshCallTenEveryFrame();
    void ShowAnimation();
    engine::RoutineHandle refreshOne_;
    engine::RoutineHandle refreshTen_;
};
