/*
 * Hosts a battle as an entry of the screen stack by joining a BattlePanel field to a BattleHud.
 * The first OnEnter builds both through Build and later entries reuse them; each entry then takes
 * its BattleStart from the arguments and starts that battle on the field. Sound, prompts and the
 * way out reach the HUD as services, with defaults for those left unset.
 */
#include "screens/battle/BattleScreen.h"

#include <string>

#include "battle/BattlePanel.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(BattleScreen)

void BattleScreen::OnBind(engine::Binder&) {}

void BattleScreen::Build() {
    if (field_ != nullptr) return;
    engine::Node* node = GetNode().CreateChild("BattlePanel");
    node->Stretch();
    field_ = node->AddComponent<BattlePanel>();
    // The defaults go into a copy, so the public services member keeps just what the caller set.
    // The HUD receives this copy once, which is why later changes to the member do not reach it.
    BattleHudServices s = services;
    if (!s.playSound) {
        s.playSound = [](enSoundType sound, bool checkSpacing) {
            if (SoundController* sc = SoundController::Current()) sc->PlaySound(sound, checkSpacing);
        };
    }
    if (!s.switchMusic) {
        s.switchMusic = [](enSoundType sound) {
            if (SoundController* sc = SoundController::Current()) sc->SwitchMusic(sound);
        };
    }
    if (!s.restoreVolumes) {
        s.restoreVolumes = [] {
            if (SoundController* sc = SoundController::Current()) sc->RefreshVolume();
        };
    }
    if (!s.showPrompt) s.showPrompt = [](std::string_view text, bool isError) { PromptPanel::Show(std::string(text), isError); };
    if (!s.openReturnScreen) {
        s.openReturnScreen = [this](enBattleType type, int) {
            const bool dungeon = type == enBattleType::Dungeons;
            const char* target = dungeon ? kDungeonScreen : kCampaignScreen;
            if (Stack() != nullptr && engine::ScreenRegistry::Find(target) != nullptr) {
                Stack()->BackTo(target, engine::ScreenArgs(dungeon ? kDungeonReturnMode : 0));
            } else {
                Close();
            }
        };
    }
    hud_ = BattleHud::Create(*field_, std::move(s));
}

void BattleScreen::OnEnter(const engine::ScreenArgs& args) {
    Build();
    const BattleStart* start = args.Get<BattleStart>();
    if (start == nullptr) {
        engine::LogError("战斗界面打开时没有给出要打的关卡");
        Close();
        return;
    }
    if (engine::Canvas* canvas = GetNode().RootCanvas()) field_->canvasSize = canvas->LogicalSize();
    field_->DoGameStart(start->battleType, start->battlePara);
}

void BattleScreen::OnExit() {
    // Closed from outside while fighting (not through the result screen): the field is cleared.
    if (field_ != nullptr && field_->IsRunning()) field_->ExitBattle();
}

// Passes the key to the close handler of the HUD root. It returns true even when there is no
// handler, so the key counts as handled either way.
bool BattleScreen::OnBack() {
    if (hud_ != nullptr && hud_->HudRoot() != nullptr) {
        if (const auto& handler = hud_->HudRoot()->CloseHandler()) handler();
    }
    return true;
}
