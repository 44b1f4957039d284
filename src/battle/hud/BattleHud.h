// What the player sees and touches around the fighting: floating numbers drawn from digit pictures,
// one god-skill button per hero with its cool-down sweep, the auto/manual switch, the speed and pause
// buttons, the pause menu and the result screen that leads back to the campaign or dungeon screen.
//
// The HUD sits on a BattlePanel and listens to its events (numbers, heroes entering, game over); the
// field knows nothing of it. Layouts: "ui/BattleHud" (captions, buttons, skill row, pause menu) and
// "ui/GameOverPanel" (the result screen and the new-record panel).
//
// Clocks. Numbers and cool-down sweeps follow the battle (they freeze with it). The pause menu, the
// result screen, the "冷却中" notice and the 1.5 s level-up moment run on unscaled time, so they keep
// going while the field is frozen at time scale 0.
//
// The parts of the game around the battle (sound controller, prompt line, campaign screen, dungeon hub,
// item cells) are reached through BattleHudServices; each hook has a working default, so the HUD runs
// on its own in tools and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class BattlePanel;
class BattleUnitBase;
class HeroBattleUnitController;
class PreBattleUnitItem;
class SkillController;

struct BattleHudServices {
    // A sound effect; checkSpacing asks the sound controller for its own minimum spacing.
    std::function<void(enSoundType, bool checkSpacing)> playSound;
    // Makes the sound the music and starts it (Yy001 when the battle is left).
    std::function<void(enSoundType)> switchMusic;
    // Music and sound-effect volumes, 0..1 (the pause menu's switches; not saved).
    std::function<void(float)> setMusicVolume;
    std::function<void(float)> setEffectVolume;
    // Puts the volumes back as the player's settings have them (the sound controller's
    // RefreshVolume). Called when a battle whose pause menu switched music or sound off is left, so
    // the next screens do not stay silent behind settings that say on.
    std::function<void()> restoreVolumes;
    // The floating prompt line; default: GameCore::Services().ShowPrompt.
    std::function<void(std::string_view, bool isError)> showPrompt;
    // Opens the screen the battle was started from: the dungeon hub (mode 2) after a dungeon, the
    // campaign screen after a campaign level.
    std::function<void(enBattleType type, int battlePara)> openReturnScreen;
    // Fills one drop cell (a clone of the "ui/PreGameItem" template) with an item and its count;
    // default: picture, quality frame, name and "x" + count set on the cell's children.
    std::function<void(engine::Node& cell, int itemId, int count)> fillItemCell;
};

// A floating damage, critical or cure number made of digit pictures.
class PreNumberImageRoot : public engine::Component {
public:
    static constexpr float kRiseHeight = 150.0f;
    static constexpr float kDigitScale = 2.0f;

    // Builds the row of pictures for the text over the unit and starts rising. horizontalSpeed is
    // the sideways drift in layout units per second.
    void SetNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind, int horizontalSpeed);

    // Characters that found a picture, in order (the rest of the text is dropped at the first miss).
    const std::string& ShownText() const { return shown_; }
    float RowWidth() const { return rowWidth_; }
    float Risen() const { return risen_; }

    void Update(const engine::FrameTime& time) override;
    const char* TypeName() const override { return "PreNumberImageRoot"; }

private:
    engine::NodeRef unit_;
    BattlePanel* panel_ = nullptr;
    std::string shown_;
    float rowWidth_ = 0;
    float verticalSpeed_ = 400.0f;
    float horizontalSpeed_ = 0;
    float risen_ = 0;
    float ownScale_ = 1.0f;
    engine::Vec2 start_{};
    float drift_ = 0;
    bool started_ = false;
};

// One hero's god-skill button.
class PreSkillButton : public engine::Component {
public:
    engine::Image* heroImage = nullptr;
    engine::Image* skillCdImage = nullptr;
    engine::Image* wuShenJiSkillImage = nullptr;
    engine::Text* promptText = nullptr;
    SkillController* skillController = nullptr;
    HeroBattleUnitController* heroBattleUnitController = nullptr;
    BattleHudServices* services = nullptr;

    void SetData(HeroBattleUnitController& hero, SkillController* skill);
    void ClickSkillButton();
    bool IsHeroDead() const;
    bool ShowsDead() const { return dead_; }

    void Update(const engine::FrameTime& time) override;
    const char* TypeName() const override { return "PreSkillButton"; }

private:
    void Refresh();
    engine::Routine ClearPrompt(std::uint64_t serial);
    engine::NodeRef unit_;
    bool dead_ = false;
    std::uint64_t promptSerial_ = 0;
};

// The auto/manual switch for god-skills.
class PreControllDoSkillButton : public engine::Component {
public:
    engine::Text* buttonText = nullptr;
    engine::Image* bgImage = nullptr;
    BattlePanel* panel = nullptr;
    BattleHudServices* services = nullptr;

    void ToggleText();
    // Shows the panel's mode without changing it.
    void Refresh();
    const char* TypeName() const override { return "PreControllDoSkillButton"; }
};

class BattleHud;

// The pause menu: a modal screen over the frozen field.
class BattlePanelMenuPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "BattlePanelMenuPanel";
    bool isPlayMusic = true;
    bool isPlaySound = true;
    BattleHud* hud = nullptr;

    void OnReturnBattleClick();
    void OnExitBattleClick();
    void OnSwitchMusicClick();
    void OnSwitchSoundEffectClick();
    void RefreshTexts();
    // On leaving the battle: both switches back on, the volumes as the settings have them.
    void ResetSwitches();

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    // Esc resumes the battle.
    bool OnBack() override {
        OnReturnBattleClick();
        return true;
    }
};

// The result screen: a modal screen over the finished field.
class GameOverPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "GameOverPanel";
    static constexpr int kGridRows = 1;           // the drop grid's fixed row count
    static constexpr float kMinGridWidth = 1600;  // narrower grids are centred in this width
    static constexpr float kLevelUpSeconds = 1.5f;

    engine::Image* resultImage = nullptr;
    engine::Node* starImageRoot = nullptr;
    BattleResultData battleResultData;
    engine::Node* preLevelDropItemGo = nullptr;
    engine::Node* rewardsGrid = nullptr;
    engine::Node* lostResultRootGo = nullptr;
    engine::Node* victoryResultRootGo = nullptr;
    engine::Text* battleTimeNumText = nullptr;
    engine::Image* RecordNumOneImage = nullptr;
    engine::Image* RecordNumTwoImage = nullptr;
    engine::Image* RecordNumThreeImage = nullptr;
    engine::Node* newRecordPanelGo = nullptr;
    engine::Node* resultPanelGo = nullptr;
    engine::Text* commanderLevelText = nullptr;
    engine::Text* commanderExperienceText = nullptr;
    BattleHud* hud = nullptr;

    void ShowCurrentPanel();
    void OnResultPanelClick();
    void OnNewRecordPanelClick();
    void ExitGameOverPanel();

    bool IsVictory() const { return victory_; }
    bool InLevelUpMoment() const { return levelUpRunning_; }
    std::vector<engine::Node*> DropCells() const;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    // Esc goes on, as a tap on the screen does.
    bool OnBack() override;
    void OnEnter(const engine::ScreenArgs& args) override;

private:
    void CommanderRoutine();
    engine::Routine LevelUpMoment();
    std::vector<engine::Node*> cells_;
    bool victory_ = false;
    bool levelUpRunning_ = false;
    bool leaving_ = false;
};

// The whole HUD of one battle field: builds both layouts under its node and wires them to the panel.
class BattleHud : public engine::Component {
public:
    static constexpr const char* kHudLayout = "ui/BattleHud";
    static constexpr const char* kResultLayout = "ui/GameOverPanel";
    static constexpr float kNumberRaise = 100.0f;

    BattleHud() = default;
    ~BattleHud() override;
    BattleHud(const BattleHud&) = delete;

    // A HUD node "BattleHud" as the last child of the field's node (so it is shown and hidden with
    // the field and drawn over it), bound to the field. Null (with one log line naming every missing
    // part) when a layout lacks something the HUD needs; the field then runs without a HUD.
    static BattleHud* Create(BattlePanel& panel, BattleHudServices services = {});
    // Attaches to the field: loads the layouts, listens to its events and takes over its sound hooks
    // when they are unset. Call once, after the node is in the scene. False when a layout is incomplete.
    bool Bind(BattlePanel& panel, BattleHudServices services = {});

    BattlePanel* Panel() const { return panel_; }
    BattleHudServices& Services() { return services_; }

    // The pause button.
    void MenuButtonOnClick();
    // The speed button.
    void OnSpeedButtonClick();
    // Leaves the battle (result screen or pause menu).
    void LeaveBattle();

    // The floating number at the unit (the field's number event lands here).
    PreNumberImageRoot* ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind);
    // A hero entered the field: its god-skill button (and the switch after the first hero).
    PreSkillButton* AddSkillButton(HeroBattleUnitController& hero, SkillController* skill);

    // ---- parts, for the game and tests ----
    engine::Node* HudRoot() const { return hudRoot_; }
    engine::Node* SkillRow() const { return skillRow_; }
    engine::Image* PauseButtonImage() const { return pauseImage_; }
    engine::Image* SpeedButtonImage() const { return speedImage_; }
    BattlePanelMenuPanel* Menu() const { return menu_; }
    GameOverPanel* Result() const { return result_; }
    PreControllDoSkillButton* ControlButton() const { return control_; }
    std::vector<PreSkillButton*> SkillButtons() const;
    std::vector<PreNumberImageRoot*> Numbers() const;

    // Called every frame: captions, speed picture, gold counter.
    void Update(const engine::FrameTime& time) override;
    void OnDetach() override;
    const char* TypeName() const override { return "BattleHud"; }

    // Default hooks (used when the services leave one unset).
    void PlaySound(enSoundType sound, bool checkSpacing);
    void ShowPrompt(std::string_view text, bool isError);

private:
    void Unbind();
    void ClearSkillRow();

    BattlePanel* panel_ = nullptr;
    BattleHudServices services_;
    engine::Node* hudRoot_ = nullptr;
    engine::Node* resultRoot_ = nullptr;
    engine::Node* skillRow_ = nullptr;
    engine::Node* skillTemplate_ = nullptr;
    engine::Node* controlTemplate_ = nullptr;
    engine::Image* pauseImage_ = nullptr;
    engine::Image* speedImage_ = nullptr;
    engine::Text* levelText_ = nullptr;
    engine::Node* levelCaption_ = nullptr;
    engine::Text* combatText_ = nullptr;
    engine::Text* timerText_ = nullptr;
    engine::Node* goldCounter_ = nullptr;
    engine::Text* goldText_ = nullptr;
    BattlePanelMenuPanel* menu_ = nullptr;
    GameOverPanel* result_ = nullptr;
    PreControllDoSkillButton* control_ = nullptr;
    std::vector<engine::NodeRef> skillButtons_;
    std::shared_ptr<bool> alive_;  // released when the HUD goes; the field's listeners check it
    std::minstd_rand driftRandom_{20260101u};
    std::string lastSpeedPicture_;
};
