#pragma once
// The battle as a screen: the battle field with its HUD, opened full screen over whatever started it
// (the formation screen, the dungeon hub) and left through the result screen or the pause menu.
//
// Opened with the battle to fight:
//   stack.Push("BattleScreen", engine::ScreenArgs(back, BattleStart{enBattleType::GameLevel, levelId}));
// When the battle is left the screen goes back to where the battle kind leads: the campaign screen
// ("AncientBattlePanel", back 0) after a campaign level, the dungeon hub ("GodDomainConqueredPanel",
// back 2) after a dungeon. A target that is not registered in this program only closes the battle.
//
// Layout "ui/BattleScreen": an empty full-screen root; the field and the HUD are built under it.
#include "battle/hud/BattleHud.h"
#include "data/Enums.h"
#include "engine/Screen.h"

class BattlePanel;

// What a battle screen is opened with.
struct BattleStart {
    enBattleType battleType = enBattleType::GameLevel;
    int battlePara = 0;  // level id or dungeon id
};

class BattleScreen : public engine::Screen {
public:
    static constexpr const char* kScreenName = "BattleScreen";
    static constexpr const char* kLayout = "ui/BattleScreen";
    static constexpr const char* kCampaignScreen = "AncientBattlePanel";
    static constexpr const char* kDungeonScreen = "GodDomainConqueredPanel";
    static constexpr int kDungeonReturnMode = 2;

    // The field and the HUD of the battle on show (null before the first opening).
    BattlePanel* Field() const { return field_; }
    BattleHud* Hud() const { return hud_; }

    // The HUD's services; leave openReturnScreen unset for the default (back to the campaign or the hub).
    // Set before the first opening.
    BattleHudServices services;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnExit() override;
    // Esc is the HUD's (pause, resume, go on from the result).
    bool OnBack() override;

private:
    void Build();
    BattlePanel* field_ = nullptr;
    BattleHud* hud_ = nullptr;
};
