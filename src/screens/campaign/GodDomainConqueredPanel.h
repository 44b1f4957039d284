#pragma once
// The dungeon hub: one card per dungeon kind with its stored attempts out of the most, the countdown to
// the next free attempt, a start button that leads to the formation screen in dungeon mode, a button that
// adds an attempt for a rewarded video, and a tip button that explains the dungeon.
//
// Opened with ShowPanle(hero, back): back 0 returns to the hero detail of that hero, 1 to the shop, 2 to
// the main hub. The battle's result screen comes back here with back 2.
//
// Layout "ui/GodDomainConqueredPanel": "TopBar/BackButton" and five cards "Cards/<Kind>Card" (Resource,
// Equipment, Gold, Talent, Hero; layout "ui/GodDomainCard") with "Title", "TipButton", "TextTip",
// "StartButton" (+ "/Text"), "StartCover", "AdButton" and "AdCover".
#include <array>
#include <memory>
#include <string>

#include "data/Enums.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class PlayerHeroData;

class GodDomainConqueredPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "GodDomainConqueredPanel";
    static constexpr const char* kLayout = "ui/GodDomainConqueredPanel";
    static constexpr int kKinds = 5;  // indexed by enDungeonsType value
    static constexpr const char* kFullText = " 可用次数已满！";
    static constexpr const char* kCountdownSuffix = "后次数+1";
    static constexpr const char* kStartCaption = "开始挑战";
    static constexpr const char* kAdAddedText = "可挑战次数+1";
    static constexpr const char* kHeroReadyText = "当前可挑战！";
    static constexpr const char* kConfirmButton = "确  定";
    // What the ad button says when the rules refuse the extra attempt.
    static constexpr const char* kAlreadyFullText = "可用次数已满，无需增加";
    static constexpr const char* kNoAdLeftText = "本小时的视频次数已用完，请稍后再试";
    // The screens "back" leads to.
    static constexpr const char* kHeroDetailScreen = "PlayerHeroDetailPanel";
    static constexpr const char* kStoreScreen = "StorePanel";
    static constexpr const char* kHubScreen = "StartGamePanel";
    static constexpr const char* kFormationScreen = "ArrayingHeroPanel";

    // "{0:D2}:{1:D2}:{2:D2}" of whole hours, minutes and seconds.
    static std::string ConvertSecondsToHMS(double seconds);

    std::array<engine::Text*, kKinds> TextTips{};
    std::array<engine::Text*, kKinds> buttonTexts{};
    std::array<engine::Node*, kKinds> buttonRepeats{};
    std::array<engine::Node*, kKinds> resetRepeats{};
    std::shared_ptr<PlayerHeroData> playerHeroData;
    int back = 2;

    void ShowPanle(std::shared_ptr<PlayerHeroData> hero, int backMode);

    void OnEquipmentBattleButtonClick() { StartBattle(enDungeonsType::EquipmentDungeons); }
    void OnMartialGodBattleButtonClick() { StartBattle(enDungeonsType::HeroDungeons); }
    void OnGoldCoinsBattleButtonClick() { StartBattle(enDungeonsType::GoldDungeons); }
    void OnResourceBattleButtonClick() { StartBattle(enDungeonsType::ResourceDungeons); }
    void OnTalentBattleButtonClick() { StartBattle(enDungeonsType::TalentDungeons); }
    void OnEquipmentResetButtonClick() { AddAttemptByAd(enDungeonsType::EquipmentDungeons); }
    void OnMartialGodResetButtonClick() { AddAttemptByAd(enDungeonsType::HeroDungeons); }
    void OnGoldCoinsResetButtonClick() { AddAttemptByAd(enDungeonsType::GoldDungeons); }
    void OnResourceResetButtonClick() { AddAttemptByAd(enDungeonsType::ResourceDungeons); }
    void OnTalentResetButtonClick() { AddAttemptByAd(enDungeonsType::TalentDungeons); }
    void OnDungeonsTextTipClick(int index);
    void OnBackButtonCick();

    // One pass of the refresh the hub runs at the end of every frame while shown.
    void RefreshCards();

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    bool OnBack() override {
        OnBackButtonCick();
        return true;
    }

private:
    void StartBattle(enDungeonsType type);
    void AddAttemptByAd(enDungeonsType type);
    void StartRefresh();
    engine::Routine RefreshLoop();
    engine::RoutineHandle refresh_;
};
