// The battle simulation: set-up (counters, speed, tower, heroes), enemy waves and bosses, the field
// loop (progress, timer), sounds, drops at each kill, game over and the result. It knows no node,
// widget or picture: BattlePanel (the battle view) and the HUD listen to its events and read its
// state; tools, tests and benchmarks run it alone.
//
// Clock. The battle runs on its own clock in fixed logic steps of 1/60 s of battle time. In the game
// the view turns the engine's scaled frame time (the time scale is the game speed: 1, 2, or 0 while
// paused or over) into whole steps, so at x2 it runs two steps per 1/60 s of real time and a step is
// the same whatever the frame rate; tools and tests call Step() themselves. Every routine of the
// battle (units, skills, buffs, waves) runs on the field's own scheduler, resumed once per step;
// animation time and projectile contacts also move per step. The same seed, player state and tables
// therefore give the same battle, step for step, in a window and headless.
//
// Randomness. Everything that can change the outcome draws from OutcomeRandom(), seeded once per
// battle (DoGameStart's seed, or a draw from the game's shared source). What only looks different
// (map decorations, number drift) draws from CosmeticRandom() or the view's own sources, so no change
// to art or drawing can change a battle's result.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BuffController.h"
#include "battle/PreBattleUnitItem.h"
#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "data/GameRandom.h"
#include "data/OrderedMap.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "rules/GameCore.h"

class HeroBattleUnitController;
class PlayerHeroData;
class PreBallistic;
class SkillController;
class DungeonsData;

class BattleField {
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int kStepsPerSecond = 60;
    static constexpr int progressValueWidth = 1125;
    static constexpr int numOfMaps = 10;
    static constexpr float kCampaignSeconds = 180.0f;

    BattleField();
    virtual ~BattleField();
    BattleField(const BattleField&) = delete;
    BattleField& operator=(const BattleField&) = delete;

    // ---- state ----
    enBattleType battleType = enBattleType::GameLevel;
    int battlePara = 0;
    const DungeonsData* dungeonsData = nullptr;
    int currentEnemyCount = 0, currentOrdinaryEnemyCount = 0, currentBossEnemyCount = 0;
    int enemySumCount = 0, ordinaryEnemySumCount = 0, bossEnemySumCount = 0;
    int killedEnemySumCount = 0;
    BattleSide teammateBattleUnitItemList;
    BattleSide enemyBattleUnitItemList;
    bool isAutoDoSkillButton = true;
    float gameSpeed = 1.0f;
    float previousGameSpeed = 1.0f;
    bool isSpeedUp = false;
    double startTime = 0;
    int battleTime = 0;
    BattleResultData battleResultData;
    int lastPlayerLevel = 0, lastPlayerExp = 0;
    int screenWidth = 1920, screenHeight = 1080;
    std::map<enSoundType, double> lastPlaySoundTimesDict;
    DefenseTower* defenseTowerGo = nullptr;  // the field's own tower
    std::string levelCaption;                // "Lv" + id or the dungeon's name
    std::string combatCaption;               // enemy power or "副本挑战"
    std::string timerCaption;                // "180s"
    std::string goldCaption;                 // gold dungeon: "金币:{n}"
    std::string speedButtonPicture;
    float progressFill = 0;

    static const std::map<std::string, int>& enemyItemIncreaseHeightDict();
    // Formation areas in formation-position order: the place of each formation position.
    std::vector<engine::Vec3> areaList;
    engine::Vec3 towerPosition{-780.0f, -60.0f, 60.0f};
    // Canvas size in layout units used by the map (the game manager's realWidth/realHeight).
    engine::Vec2 canvasSize{1920.0f, 1080.0f};

    // ---- events ----
    // Sound through the sound controller (with its own spacing check) and the battle music.
    std::function<void(enSoundType)> playSound;
    std::function<void(enSoundType)> playMusic;
    // A hit or a cure to show: unit, text ("-123", "+45"), kind.
    engine::Event<PreBattleUnitItem&, const std::string&, enBattleTextType> onShowNumber;
    // A unit entered the field (its view is made here).
    engine::Event<PreBattleUnitItem&> onUnitEntered;
    // A hero entered the field (create its god-skill button here).
    engine::Event<HeroBattleUnitController&, SkillController*> onHeroEntered;
    // A unit's death completed: it has left its side's list.
    engine::Event<PreBattleUnitItem&> onUnitDied;
    // A unit left the field at the end of the step of its death, or the battle was cleared.
    engine::Event<PreBattleUnitItem&> onUnitGone;
    // An ordinary enemy of the gold dungeon dropped this much gold where it died.
    engine::Event<PreBattleUnitItem&, int> onGoldDropped;
    // A skill application hit these units (first application of a cast: the effects are shown then).
    engine::Event<SkillController&, const std::vector<PreBattleUnitItem*>&> onSkillEffect;
    // A skill cast shows its name over the caster.
    engine::Event<SkillController&> onSkillName;
    // A projectile was launched, or ended (hit or lost).
    engine::Event<PreBallistic&> onProjectileLaunched;
    engine::Event<PreBallistic&> onProjectileGone;
    // The battle is over; battleResultData and battleTime are set (open the result screen here).
    engine::Event<const BattleResultData&> onGameOver;
    // Every sound that passed the throttle, for tools and tests.
    std::vector<enSoundType> playedSounds;

    // ---- operations ----
    // Starts a battle with the formation the rules give (GameCore::GetBattleFormation); the outcome
    // stream is seeded with `seed`, or with a draw from the game's shared random source when none is
    // given. The battle changes the player's state only through GameCore::DoBattleOver at its end and
    // GameCore::DoDungeonsKillDrop at each kill.
    void DoGameStart(enBattleType type, int para, std::optional<std::uint64_t> seed = std::nullopt);
    // The same with a formation of the caller's.
    void DoGameStart(enBattleType type, int para, std::optional<std::uint64_t> seed,
                     std::vector<BattleHeroEntry> formation);
    bool IsGameLevel() const { return battleType == enBattleType::GameLevel; }
    bool IsDungeons() const { return battleType == enBattleType::Dungeons; }
    enDungeonsType GetDungeonsType() const;
    float GetBattleTime() const;
    bool IsCreateAllEnemyComplete() const { return currentEnemyCount == enemySumCount; }
    void ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind);
    // Whether anyone shows the numbers (without a listener the texts are not even made).
    bool ShowsNumbers() const { return onShowNumber.ListenerCount() > 0; }
    void PlaySound(enSoundType type);
    void DoDungeonsBattleOver(BattleResultData& result, int dungeonId);
    void DoGameOver();
    void OnSwitchGameSpeedClick();
    void SetAutoDoSkill(bool on);
    virtual void DestoryAllBattleUnitItem();
    // Leaves the battle (result screen or pause menu): clean-up, speed 1, time scale 1.
    virtual void ExitBattle();
    // The game speed in force (0 paused or over); the view applies it to the engine's clock.
    virtual void SetTimeScale(float scale) { timeScale_ = scale; }
    float TimeScale() const { return timeScale_; }

    // ---- random ----
    GameRandom& OutcomeRandom() { return outcome_; }
    GameRandom& CosmeticRandom() { return cosmetic_; }
    int RandomInt(int min, int max) { return outcome_.NextInt(min, max); }
    bool RandomHit(double prob);
    float RandomValue() { return outcome_.NextFloat01(); }

    // ---- clock ----
    // Battle clock in seconds (steps / 60).
    double Now() const { return now_; }
    std::int64_t StepCount() const { return stepCount_; }
    // One logic step of 1/60 s of battle time.
    virtual void Step();
    // Turns scaled seconds (frame time x time scale) into whole steps.
    void AdvanceScaled(double scaledSeconds);
    engine::RoutineScheduler& Scheduler() { return scheduler_; }
    bool IsRunning() const { return running_; }
    bool IsOver() const { return over_; }

    // Starts a routine of the field itself (waves, bosses, loops).
    engine::RoutineHandle StartFieldRoutine(engine::Routine routine);

    // ---- units ----
    // A new unit owned by the field, joined to its steps (give it its place, then SetData).
    PreBattleUnitItem* CreateUnit();
    // Every unit that entered this battle, in order of creation (gone ones included).
    const std::vector<std::unique_ptr<PreBattleUnitItem>>& Units() const { return units_; }
    // A ranged basic attack: a projectile from the shooter to its target.
    PreBallistic* LaunchProjectile(PreBattleUnitItem* shooter, PreBattleUnitItem* target);
    // Projectiles in flight.
    std::size_t ActiveProjectiles() const { return projectiles_.size(); }
    // Called by a unit whose death completed (the last enemy ends the battle).
    void OnEnemyKilled(PreBattleUnitItem& enemy);
    void RemoveAtStepEnd(PreBattleUnitItem* unit);

    // The steppers (units, projectiles) moved on in each step.
    void Register(BattleStepped* s);
    void Unregister(BattleStepped* s);

    // The player's assist talent gains, read once when the battle starts (talents cannot change
    // while it runs).
    const OrderedMap<enTalentGainType, float>& AssistTalentGain() const { return assistTalentGain_; }

    // Battle-wide counts for tools.
    int projectilesLaunched = 0;
    std::vector<PreBattleUnitItem::Totals> unitTotals;  // one entry per unit that entered the field

protected:
    // The map of a battle (index para - 1); the view draws it from the cosmetic stream.
    virtual void GenerateMap(int /*index*/) {}
    virtual void OnBattleStarted() {}
    // Ends a step: units whose death completed and finished projectiles leave.
    void FinishStep();
    // Stops every routine of the battle and the field's own work of each step.
    void StopRoutines();

    bool inAppUpdate_ = false;

private:
    void Initialise();
    void CreateHeroes();
    void CreateEnemy();
    PreBattleUnitItem* CreateEnemyUnit(BattleEnemyData* record, int minY, int maxY);
    BattleResultData GetGameOverResult(int time);
    engine::Routine WaveRoutine(OrdinaryEnemyData* wave);
    engine::Routine BossRoutine(BossEnemyData* boss, BattleEnemyData* record);
    // Progress, the timer and its end, once a step at the start of the end-of-step phase (while the
    // battle runs: from its start until its routines are stopped).
    void FieldTick();
    void RefreshSpeedButton();

    engine::RoutineScheduler scheduler_;
    engine::RoutineHost host_;
    std::int64_t stepCount_ = 0;
    double now_ = 0;  // stepCount_ / kStepsPerSecond, worked out once a step
    double accumulator_ = 0;
    bool running_ = false;
    bool over_ = false;
    bool fieldTicking_ = false;  // FieldTick runs in each step
    float timeScale_ = 1.0f;
    int shownSeconds_ = 0;  // the seconds and kills the captions show
    int shownKills_ = -1;
    // The steppers of contacts (projectiles) and of animation time (units), in order of joining
    // (null once gone, until the end of the step).
    std::vector<BattleStepped*> contactSteppers_;
    std::vector<PreBattleUnitItem*> animationSteppers_;
    int steppingDepth_ = 0;
    bool steppersDirty_ = false;
    std::vector<std::unique_ptr<PreBattleUnitItem>> units_;
    std::vector<std::unique_ptr<PreBallistic>> projectiles_;
    std::vector<PreBattleUnitItem*> leaving_;
    DefenseTower tower_;
    std::vector<BattleHeroEntry> formation_;
    GameRandom outcome_{1};
    GameRandom cosmetic_{1, 0x6a09e667f3bcc909ULL};
    OrderedMap<enTalentGainType, float> assistTalentGain_;
};

// Round half to even, as the battle's clock captions and battle time need.
int BattleRoundHalfEven(double v);
