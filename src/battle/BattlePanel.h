// The battle field: set-up (counters, speed, tower, map, heroes), enemy waves and bosses, the panel
// loop (progress, timer), depth ordering, sounds, dungeon drops, game over and the result.
//
// Clock. The battle runs on its own clock in fixed logic steps of 1/60 s of battle time. In the game
// the panel's Update turns the engine's scaled frame time (the time scale is the game speed: 1, 2, or
// 0 while paused or over) into whole steps, so at x2 it runs two steps per 1/60 s of real time and a
// step is the same whatever the frame rate; tools and tests call Step() themselves. Every routine of
// the battle (units, skills, buffs, waves) runs on the panel's own scheduler, resumed once per step;
// animation time and projectile contacts also move per step. The same seed, player state and tables
// therefore give the same battle, step for step, in a window and headless.
//
// The HUD built on top of the field listens to the events below (numbers, heroes entering with their
// god-skill, game over) and reads the public state; the field itself draws no HUD. Pause:
// SetTimeScale(0); resume: SetTimeScale(gameSpeed). Once the battle is over the field stays frozen
// whatever the time scale (the result screen may run the clock for its level-up notice).
//
// Randomness: the battle draws from CommonFunctions' shared random source, only inside its steps and
// its start. Decoration around it (HUD drift, effects) must keep its own random source, or the same
// seed would no longer give the same battle in a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/PreBattleUnitItem.h"
#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "data/OrderedMap.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "engine/Time.h"

namespace engine {
class Node;
class Image;
}  // namespace engine

class DefenseTower;
class HeroBattleUnitController;
class SkillController;
class DungeonsData;

class BattlePanel : public engine::Component {
public:
    static BattlePanel* insta;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int kStepsPerSecond = 60;
    static constexpr int progressValueWidth = 1125;
    static constexpr int numOfMaps = 10;
    static constexpr float kCampaignSeconds = 180.0f;

    BattlePanel();
    ~BattlePanel() override;
    BattlePanel(const BattlePanel&) = delete;

    // ---- state ----
    enBattleType battleType = enBattleType::GameLevel;
    int battlePara = 0;
    const DungeonsData* dungeonsData = nullptr;
    int currentEnemyCount = 0, currentOrdinaryEnemyCount = 0, currentBossEnemyCount = 0;
    int enemySumCount = 0, ordinaryEnemySumCount = 0, bossEnemySumCount = 0;
    int killedEnemySumCount = 0;
    BattleUnitList teammateBattleUnitItemList;
    BattleUnitList enemyBattleUnitItemList;
    struct BossIcon {
        PreBattleUnitItem* boss = nullptr;
        engine::NodeRef bossRef;
        engine::Node* icon = nullptr;
        bool dead = false;
    };
    std::vector<BossIcon> bossBattleUnitIconDict;
    bool isAutoDoSkillButton = true;
    float gameSpeed = 1.0f;
    float previousGameSpeed = 1.0f;
    bool isSpeedUp = false;
    double startTime = 0;
    int battleTime = 0;
    BattleResultData battleResultData;
    int lastPlayerLevel = 0, lastPlayerExp = 0;
    std::map<int, int> skillIdToSkillEffectIdDatas;
    int screenWidth = 1920, screenHeight = 1080;
    std::map<enSoundType, double> lastPlaySoundTimesDict;
    DefenseTower* defenseTowerGo = nullptr;
    std::string levelCaption;      // "Lv" + id or the dungeon's name
    std::string combatCaption;     // enemy power or "副本挑战"
    std::string timerCaption;      // "180s"
    std::string goldCaption;       // gold dungeon: "金币:{n}"
    std::string speedButtonPicture;
    float progressFill = 0;

    static const std::map<std::string, int>& enemyItemIncreaseHeightDict();
    // Formation areas (the editor's ordered list): the place of each formation position.
    std::vector<engine::Vec3> areaList;
    engine::Vec3 towerPosition{-780.0f, -60.0f, 60.0f};

    // ---- wiring ----
    // Canvas size in layout units used by the map (the game manager's realWidth/realHeight).
    engine::Vec2 canvasSize{1920.0f, 1080.0f};
    // Load pictures and build drawable map tiles (off for fast headless tools: the random draws of
    // the map still happen, so the battle is the same).
    bool drawArt = true;
    // Sound through the sound controller (with its own spacing check) and the battle music.
    std::function<void(enSoundType)> playSound;
    std::function<void(enSoundType)> playMusic;
    // Floating numbers: unit, text ("-123", "+45"), kind.
    engine::Event<PreBattleUnitItem&, const std::string&, enBattleTextType> onShowNumber;
    // A hero entered the field (create its god-skill button here).
    engine::Event<HeroBattleUnitController&, SkillController*> onHeroEntered;
    // The battle is over; battleResultData and battleTime are set (open the result screen here).
    engine::Event<const BattleResultData&> onGameOver;
    // Every sound that passed the throttle, for tools and tests.
    std::vector<enSoundType> playedSounds;

    // ---- operations ----
    void DoGameStart(enBattleType type, int para);
    bool IsGameLevel() const { return battleType == enBattleType::GameLevel; }
    bool IsDungeons() const { return battleType == enBattleType::Dungeons; }
    enDungeonsType GetDungeonsType() const;
    float GetBattleTime() const;
    bool IsCreateAllEnemyComplete() const { return currentEnemyCount == enemySumCount; }
    void ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind);
    void PlaySound(enSoundType type);
    void DoDungeonsBattleOver(BattleResultData& result, int dungeonId);
    void DoGameOver();
    void OnSwitchGameSpeedClick();
    void SetAutoDoSkill(bool on);
    void DestoryAllBattleUnitItem();
    // Leaves the battle (result screen or pause menu): clean-up, speed 1, time scale 1.
    void ExitBattle();
    void SetTimeScale(float scale);

    // ---- clock ----
    // Battle clock in seconds (steps / 60).
    double Now() const { return static_cast<double>(stepCount_) / kStepsPerSecond; }
    std::int64_t StepCount() const { return stepCount_; }
    // One logic step of 1/60 s of battle time.
    void Step();
    // Turns scaled seconds (frame time x time scale) into whole steps.
    void AdvanceScaled(double scaledSeconds);
    void Update(const engine::FrameTime& time) override;
    engine::RoutineScheduler& Scheduler() { return scheduler_; }
    bool IsRunning() const { return running_; }
    bool IsOver() const { return over_; }

    // ---- layers ----
    engine::Node* UnitLayer() const { return unitLayer_; }
    engine::Node* BloodLayer() const { return bloodLayer_; }
    engine::Node* NumberLayer() const { return numberLayer_; }
    engine::Node* MapLayer() const { return mapLayer_; }
    engine::Node* ProgressBar() const { return progressBar_; }
    // The field's size in layout units (the node's, which follows the canvas; canvasSize without one).
    engine::Vec2 FieldSize() const;

    // ---- scenery ----
    // A box in field units (origin in the middle, y up).
    struct SceneryRect {
        float x0, y0, x1, y1;
        bool Overlaps(const SceneryRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool Inside(float w, float h) const { return x0 >= -w / 2 && x1 <= w / 2 && y0 >= -h / 2 && y1 <= h / 2; }
    };
    // Where no scenery stands on a field of that size: the HUD, the tower, the lanes.
    std::vector<SceneryRect> SceneryBlockedRects(engine::Vec2 field) const;
    // The boxes of the scenery laid now.
    const std::vector<SceneryRect>& Scenery() const { return scenery_; }

    // Starts a routine of the field itself (waves, bosses, loops).
    engine::RoutineHandle StartPanelRoutine(engine::Routine routine);

    void OnAttach() override;
    void OnDetach() override;
    const char* TypeName() const override { return "BattlePanel"; }

    // The steppers (units, projectiles, effects) moved on in each step.
    void Register(BattleStepped* s);
    void Unregister(BattleStepped* s);

    // The player's assist talent gains, read once when the battle starts (talents cannot change
    // while it runs).
    const OrderedMap<enTalentGainType, float>& AssistTalentGain() const { return assistTalentGain_; }
    // Whether skeletal data exists at an effect path (asked once per path).
    bool EffectDataExists(const std::string& path);
    // The frame pictures of an effect path, loaded once (empty when there are none, which is logged once).
    const std::vector<engine::TexturePtr>& EffectFrames(const std::string& path);

    // Battle-wide counts for tools.
    int projectilesLaunched = 0;
    std::vector<PreBattleUnitItem::Totals> unitTotals;  // one entry per unit that entered the field

private:
    void Initialise();
    void BuildLayers();
    void GenerateMap(int index);
    // Lays the map's pictures over the field as it is now (again after a resize); takes no draw.
    void LayMapArt();
    void PlaceScenery(const engine::TexturePtr (&decorations)[10], engine::Vec2 field);
    void CreateHeroes();
    void CreateEnemy();
    PreBattleUnitItem* CreateEnemyUnit(BattleEnemyData* record, int minY, int maxY);
    void LoadSkillEffectMap();
    BattleResultData GetGameOverResult(int time);
    engine::Routine WaveRoutine(OrdinaryEnemyData* wave);
    engine::Routine BossRoutine(BossEnemyData* boss, BattleEnemyData* record);
    engine::Routine PanelLoop();
    engine::Routine DepthOrdering();
    void SortDepth();
    void RefreshSpeedButton();

    struct DecorationDraw {
        int which = 0, x = 0, y = 0;
    };
    int mapIndex_ = -1;
    std::vector<DecorationDraw> decorationDraws_;
    std::vector<SceneryRect> scenery_;
    engine::Vec2 laidFor_{};

    engine::RoutineScheduler scheduler_;
    engine::RoutineHost host_;
    std::int64_t stepCount_ = 0;
    double accumulator_ = 0;
    bool running_ = false;
    bool over_ = false;
    bool inAppUpdate_ = false;
    std::vector<BattleStepped*> steppers_;
    int steppingDepth_ = 0;
    bool steppersDirty_ = false;

    engine::Node* mapLayer_ = nullptr;
    engine::Node* unitLayer_ = nullptr;
    engine::Node* bloodLayer_ = nullptr;
    engine::Node* numberLayer_ = nullptr;
    engine::Node* progressBar_ = nullptr;
    engine::Image* progressFillImage_ = nullptr;
    engine::Node* towerNode_ = nullptr;
    std::vector<std::pair<engine::Node*, double>> depthScratch_;
    OrderedMap<enTalentGainType, float> assistTalentGain_;
    std::map<std::string, bool> effectDataCache_;
    std::map<std::string, std::vector<engine::TexturePtr>> effectFrameCache_;
};
