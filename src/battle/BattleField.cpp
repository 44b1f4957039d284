/*
 * Runs one battle as a fixed-step simulation, from creating its units to handing out its result.
 * DoGameStart clears the previous battle, seeds the random streams, resets the state and then
 * brings in heroes and enemy routines. AdvanceScaled cuts the passing time into equal steps, and
 * Step moves contacts, animations, routines and the field's own timer in a set order before
 * FinishStep takes out what has left. The field owns units and projectiles, while the team lists
 * and stepper lists only point at them. A battle ends through DoGameOver, reached by the last kill
 * or the level timer.
 */
#include "battle/BattleField.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/PreBallistic.h"
#include "battle/SkillController.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

using engine::Vec3;

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; the result is whole before it is
// converted to int.
int BattleRoundHalfEven(double v) {
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    return BattleTruncate(r);
}

const std::map<std::string, int>& BattleField::enemyItemIncreaseHeightDict() {
    static const std::map<std::string, int> dict = {
        {"1", -50}, {"2", -50}, {"4", 170},  {"8", 250},  {"10", -50}, {"11", 40},  {"12", 500},
        {"14", 60}, {"15", 50}, {"16", 500}, {"19", 100}, {"20", 270}, {"24", 170}, {"101", 70},
    };
    return dict;
}

BattleField::BattleField() {
    // The formation areas, one per formation position, in front of the tower.
    areaList = {{-380.0f, -80.0f, 0.0f},
                {-470.0f, 110.0f, 0.0f},
                {-470.0f, -270.0f, 0.0f},
                {-590.0f, 10.0f, 0.0f},
                {-590.0f, -180.0f, 0.0f}};
    towerPosition = {-790.0f, -70.0f, 0.0f};
    tower_.field = this;
    defenseTowerGo = &tower_;
}

BattleField::~BattleField() {
    // Steppers may outlive this body, so their link to the field is cleared here. Unregister
    // ignores a stepper whose steppedBy_ is not this field. Empty slots are those of steppers that
    // left earlier.
    for (BattleStepped* s : contactSteppers_) {
        if (s) s->steppedBy_ = nullptr;
    }
    for (BattleStepped* s : animationSteppers_) {
        if (s) s->steppedBy_ = nullptr;
    }
    StopRoutines();
}

void BattleField::StopRoutines() {
    fieldTicking_ = false;
    scheduler_.StopAll();
}

engine::RoutineHandle BattleField::StartFieldRoutine(engine::Routine routine) {
    return scheduler_.Start(std::move(routine), nullptr, &host_);
}

// A stepper may join the contact list, the animation list or both. It remembers its index in each,
// which lets Unregister find its slot without a search.
void BattleField::Register(BattleStepped* s) {
    s->steppedBy_ = this;
    if (s->stepsContacts_) {
        s->contactIndex_ = static_cast<int>(contactSteppers_.size());
        contactSteppers_.push_back(s);
    }
    if (s->animatedUnit_) {
        s->animationIndex_ = static_cast<int>(animationSteppers_.size());
        animationSteppers_.push_back(s->animatedUnit_);
    }
}

void BattleField::Unregister(BattleStepped* s) {
    if (s->steppedBy_ != this) return;
    auto drop = [](auto& list, BattleStepped* s, int& index) {
        if (index >= 0 && static_cast<std::size_t>(index) < list.size() && list[static_cast<std::size_t>(index)] == s) {
            // The slot is emptied, not erased, because Step may be walking the list by index at
            // this moment. Step closes the gaps later, once steppersDirty_ tells it there are
            // some.
            list[static_cast<std::size_t>(index)] = nullptr;
        }
        index = -1;
    };
    drop(contactSteppers_, s, s->contactIndex_);
    drop(animationSteppers_, s, s->animationIndex_);
    s->steppedBy_ = nullptr;
    steppersDirty_ = true;
}

bool BattleField::RandomHit(double prob) {
    // One number is drawn from the outcome stream on each call, whatever the chance, so a changed
    // probability does not shift the draws that follow.
    return CommonFunctions::HitForDraw(prob, outcome_.NextInt(1, CommonFunctions::kHitScale));
}

// ---- start ----

void BattleField::DoGameStart(enBattleType type, int para, std::optional<std::uint64_t> seed) {
    DoGameStart(type, para, seed, GameCore::GetBattleFormation());
}

void BattleField::DoGameStart(enBattleType type, int para, std::optional<std::uint64_t> seed,
                              std::vector<BattleHeroEntry> formation) {
    // The old battle goes first, while its units and shots can still be reported as gone. Type and
    // parameter are then stored before Initialise, which uses them to look up the dungeon and the
    // level's combat value.
    DestoryAllBattleUnitItem();
    formation_ = std::move(formation);
    battleType = type;
    battlePara = para;
    // One draw of the game's shared source seeds the battle when no seed is given; the decorations get
    // a stream of their own, so they never move the battle's draws.
    const std::uint64_t battleSeed = seed ? *seed : CommonFunctions::Random().NextUInt32();
    outcome_.Seed(battleSeed);
    cosmetic_.Seed(battleSeed, 0x6a09e667f3bcc909ULL);
    Initialise();

    running_ = true;
    fieldTicking_ = true;

    if (IsDungeons()) {
        levelCaption = dungeonsData ? dungeonsData->name : std::string();
    } else {
        levelCaption = "Lv" + std::to_string(para);
    }
    screenWidth = BattleTruncate(canvasSize.x);
    screenHeight = BattleTruncate(canvasSize.y);
    OnBattleStarted();
    GenerateMap(para - 1);
    CreateHeroes();
    CreateEnemy();
}

void BattleField::Initialise() {
    StopRoutines();
    stepCount_ = 0;
    now_ = 0;
    accumulator_ = 0;
    {
        engine::FrameTime zero;
        scheduler_.SyncClock(zero);  // waits of this battle count from its own start
    }
    over_ = false;
    currentEnemyCount = currentOrdinaryEnemyCount = currentBossEnemyCount = 0;
    enemySumCount = ordinaryEnemySumCount = bossEnemySumCount = 0;
    killedEnemySumCount = 0;
    startTime = Now();
    progressFill = 0;
    timerCaption.clear();
    goldCaption.clear();
    lastPlaySoundTimesDict.clear();
    playedSounds.clear();
    projectilesLaunched = 0;
    unitTotals.clear();

    // DoGameOver saves the speed before it stops time, so a new battle starts at the speed the
    // last finished one had.
    gameSpeed = previousGameSpeed;
    SetTimeScale(gameSpeed);
    isSpeedUp = gameSpeed == 2.0f;
    RefreshSpeedButton();

    // Stays null in a campaign level and for an id without a row, so each use of it has to test
    // for that.
    dungeonsData = IsDungeons() ? GameDatas::dungenonsDatas.find(battlePara) : nullptr;
    tower_.ResetTower(GameCore::GetActiveTowerId());
    battleResultData = BattleResultData{};
    if (playMusic) playMusic(enSoundType::Yy002);
    lastPlayerLevel = PlayerDatas::playerLevel();
    lastPlayerExp = PlayerDatas::playerExp();
    combatCaption = IsDungeons() ? std::string("副本挑战") : std::to_string(GameCore::GetGameLevelZhanLi(battlePara));
    // At player level 2 the battle starts at double speed whatever was restored above, so this has
    // to come after that restore.
    if (lastPlayerLevel == 2) {
        gameSpeed = 2.0f;
        SetTimeScale(2.0f);
        isSpeedUp = true;
        RefreshSpeedButton();
    }
    assistTalentGain_ = GameCore::GetAssistTalentGain();
}

void BattleField::RefreshSpeedButton() { speedButtonPicture = gameSpeed == 2.0f ? "BattlePanel/x2" : "BattlePanel/x1"; }

// ---- heroes and enemies ----

PreBattleUnitItem* BattleField::CreateUnit() {
    // Each unit has its own allocation, so the raw pointers in the team and stepper lists stay
    // valid as this vector grows. Units that are gone stay here until the whole battle is torn
    // down, unlike projectiles, which are freed at the end of a step.
    units_.push_back(std::make_unique<PreBattleUnitItem>());
    PreBattleUnitItem* unit = units_.back().get();
    unit->Build(this);
    return unit;
}

void BattleField::CreateHeroes() {
    for (const BattleHeroEntry& entry : formation_) {
        if (!entry.hero || !GameDatas::FindHeroData(entry.hero->itemId)) continue;
        // Positions wrap round the areas and negative ones count as 0: with five areas, position 6
        // takes slot 1.
        const std::size_t slot =
            areaList.empty() ? 0 : static_cast<std::size_t>(std::max(0, entry.position)) % areaList.size();
        PreBattleUnitItem* unit = CreateUnit();
        unit->SetPosition(areaList.empty() ? Vec3{} : areaList[slot]);
        auto controller = std::make_unique<HeroBattleUnitController>(entry, unit);
        HeroBattleUnitController* raw = controller.get();
        unit->SetData(std::move(controller), &teammateBattleUnitItemList, &enemyBattleUnitItemList);
        teammateBattleUnitItemList.push_back(unit);
        onHeroEntered.Invoke(*raw, raw->GetWuShenji());
    }
    // A second pass, so that no automatic skill is switched on before the whole team is in place.
    for (PreBattleUnitItem* unit : teammateBattleUnitItemList) {
        if (SkillController* god = unit->battleUnitBase->GetWuShenji()) god->AutoDoWuShenJiSkill(isAutoDoSkillButton);
    }
}

void BattleField::SetAutoDoSkill(bool on) {
    if (isAutoDoSkillButton == on) return;
    isAutoDoSkillButton = on;
    for (PreBattleUnitItem* unit : teammateBattleUnitItemList) {
        if (SkillController* god = unit->battleUnitBase->GetWuShenji()) god->AutoDoWuShenJiSkill(on);
    }
}

void BattleField::CreateEnemy() {
    std::vector<std::unique_ptr<BattleEnemyData>>* list = nullptr;
    if (IsDungeons()) {
        if (auto* d = GameDatas::dungenonsDatas.find(battlePara)) list = &d->enemyDataList;
    } else if (auto* level = GameDatas::levelDatas.find(battlePara)) {
        list = &level->enemyDataList;
    }
    if (!list) {
        engine::LogError("没有这一关或这个副本的敌人表: " + std::to_string(battlePara));
        return;
    }
    for (auto& record : *list) {
        const EnemyData* row = GameDatas::enemyDatas.find(record->enemyId);
        if (!row) continue;
        if (row->enemyType == enEnemyType::Boss) {
            // Totals are counted here in advance, while the current counts grow only as enemies
            // enter. The progress bar and the boss's entry compare the two.
            enemySumCount += 1;
            bossEnemySumCount += 1;
            StartFieldRoutine(BossRoutine(dynamic_cast<BossEnemyData*>(record.get()), record.get()));
        } else if (auto* wave = dynamic_cast<OrdinaryEnemyData*>(record.get())) {
            // A wave record stands for several batches: 4 enemies at a time, created 3 times, adds
            // 12 to the totals.
            enemySumCount += wave->createEnemyCount * wave->createCount;
            ordinaryEnemySumCount += wave->createEnemyCount * wave->createCount;
            StartFieldRoutine(WaveRoutine(wave));
        }
    }
}

PreBattleUnitItem* BattleField::CreateEnemyUnit(BattleEnemyData* record, int minY, int maxY) {
    PreBattleUnitItem* unit = CreateUnit();
    auto controller = std::make_unique<EnemyBattleUnitController>(record, unit, GetBattleTime());
    const int y = RandomInt(minY, maxY);
    // Depth is the negated height, so a unit at y -400 gets z 400 and one at y 200 gets z -200.
    unit->SetPosition({900.0f, static_cast<float>(y), static_cast<float>(-y)});
    enemyBattleUnitItemList.push_back(unit);
    unit->SetData(std::move(controller), &enemyBattleUnitItemList, &teammateBattleUnitItemList);
    return unit;
}

// After the first delay it creates one batch, waits the spacing, and repeats. The enemies of one
// batch enter in the same step.
engine::Routine BattleField::WaveRoutine(OrdinaryEnemyData* wave) {
    co_await engine::WaitSeconds(wave->delayTime);
    for (int c = 0; c < wave->createCount; ++c) {
        for (int e = 0; e < wave->createEnemyCount; ++e) {
            CreateEnemyUnit(wave, -400, 200);
            currentEnemyCount += 1;
            currentOrdinaryEnemyCount += 1;
        }
        co_await engine::WaitSeconds(wave->createSpaceTime);
    }
}

engine::Routine BattleField::BossRoutine(BossEnemyData* boss, BattleEnemyData* record) {
    const float node = boss ? boss->createBossTimeNode : 0.0f;
    // Looks every 0.1 s whether enough ordinary enemies have entered: with a node of 0.5 and 12 in
    // total, the boss waits for the sixth. Without any ordinary enemies the share is 0/0, which is
    // not a number; the comparison is then false and the boss enters at once.
    while (static_cast<float>(currentOrdinaryEnemyCount) / static_cast<float>(ordinaryEnemySumCount) < node) {
        co_await engine::WaitSeconds(0.1f);
    }
    // The controller first (the boss's skill is drawn then), then the place.
    PreBattleUnitItem* unit = CreateUnit();
    auto controller = std::make_unique<EnemyBattleUnitController>(record, unit, GetBattleTime());
    const int y = RandomInt(-400, 250);
    unit->SetPosition({900.0f, static_cast<float>(y), static_cast<float>(-y)});
    enemyBattleUnitItemList.push_back(unit);
    unit->SetData(std::move(controller), &enemyBattleUnitItemList, &teammateBattleUnitItemList);
    currentEnemyCount += 1;
    currentBossEnemyCount += 1;
}

// The field keeps ownership. The returned pointer is good until the end of the step in which the
// shot has hit, when FinishStep frees it, so holders must let go on onProjectileGone.
PreBallistic* BattleField::LaunchProjectile(PreBattleUnitItem* shooter, PreBattleUnitItem* target) {
    projectiles_.push_back(std::make_unique<PreBallistic>());
    PreBallistic* shot = projectiles_.back().get();
    shot->Launch(this, shooter, target);
    onProjectileLaunched.Invoke(*shot);
    return shot;
}

// ---- loop ----

void BattleField::FieldTick() {
    {
        const float share = static_cast<float>(currentOrdinaryEnemyCount) / static_cast<float>(ordinaryEnemySumCount);
        // Without ordinary enemies the division gives no finite value, and the bar stays at 0.
        progressFill = std::isfinite(share) ? share : 0.0f;
        if (IsDungeons()) {
            const int elapsed = BattleTruncate(Now() - startTime);
            // The text is rebuilt only when the whole second changes. The test for an empty
            // caption covers a new battle, since Initialise clears the caption but not
            // shownSeconds_.
            if (elapsed != shownSeconds_ || timerCaption.empty()) timerCaption = std::to_string(elapsed) + "s";
            shownSeconds_ = elapsed;
            if (GetDungeonsType() == enDungeonsType::GoldDungeons && dungeonsData &&
                !dungeonsData->dungeonsDropDataList.empty() &&
                (shownKills_ != killedEnemySumCount || goldCaption.empty())) {
                shownKills_ = killedEnemySumCount;
                goldCaption = "金币:" + std::to_string(dungeonsData->dungeonsDropDataList.front().droppedItemNum() *
                                                       killedEnemySumCount);
            }
        } else {
            const float remaining = static_cast<float>(startTime) - static_cast<float>(Now()) + kCampaignSeconds;
            const int r = BattleRoundHalfEven(remaining);
            if (r != shownSeconds_ || timerCaption.empty()) timerCaption = std::to_string(r) + "s";
            shownSeconds_ = r;
            // The rounded value decides, so with exactly 0.5 s remaining r is already 0 and the
            // level ends.
            if (r <= 0 && running_ && !over_) {
                // Emptying the team first makes running out of time count as no survivors, because
                // GetGameOverResult takes its number from this list.
                teammateBattleUnitItemList.clear();
                DoGameOver();
            }
        }
    }
}

// ---- stepping ----

void BattleField::AdvanceScaled(double scaledSeconds) {
    // Written as a negated test so that a value that is not a number is turned away along with
    // zero and negative ones.
    if (!(scaledSeconds > 0)) return;
    accumulator_ += scaledSeconds;
    const double step = static_cast<double>(kStep);
    int guard = 0;
    // The tolerance lets a step run when rounding leaves the sum a hair short; the tiny debt
    // carries over to the next call. At most 16 steps run per call.
    while (accumulator_ + 1e-7 >= step && guard < 16) {
        accumulator_ -= step;
        ++guard;
        Step();
    }
    if (accumulator_ > step) accumulator_ = 0;  // a long stall does not pile up steps
}

void BattleField::Step() {
    if (!running_ || over_) return;
    ++stepCount_;
    // Time is worked out from the step count instead of being summed, so rounding errors do not
    // build up over a long battle.
    now_ = static_cast<double>(stepCount_) / kStepsPerSecond;
    engine::FrameTime ft;
    ft.deltaTime = kStep;
    ft.unscaledDeltaTime = kStep;
    ft.time = Now();
    ft.unscaledTime = Now();
    ft.frameCount = static_cast<std::uint64_t>(stepCount_);
    ft.timeScale = 1.0f;
    scheduler_.BeginFrame(ft);

    ++steppingDepth_;
    // Contacts first, then animation time, each in the order of joining; steppers that join meanwhile
    // start in the next step.
    const std::size_t contacts = contactSteppers_.size(), animated = animationSteppers_.size();
    for (std::size_t i = 0; i < contacts && i < contactSteppers_.size(); ++i) {
        // A slot is null when its stepper left since the last clean-up, perhaps through a contact
        // handled earlier in this same loop.
        if (BattleStepped* s = contactSteppers_[i]) s->StepContacts();
    }
    // (The list only grows during the step, and may move then: a completion can bring in a unit. It is
    // read afresh after each.)
    PreBattleUnitItem* const* units = animationSteppers_.data();
    for (std::size_t i = 0; i < animated; ++i) {
        PreBattleUnitItem* u = units[i];
        // A true result ends the unit's turn without rereading the list pointer, so
        // animation_.Step must not bring in new steppers. Work that can do so belongs in
        // StepAnimation, after which the pointer is fetched again.
        if (!u || u->animation_.Step(kStep)) continue;
        u->StepAnimation(kStep);
        units = animationSteppers_.data();
    }
    --steppingDepth_;
    // Gaps are closed only when no Step is still walking the lists, which the depth count tells
    // even if steps nest. The stored indices must be renewed right after, or Unregister would look
    // in the wrong slot.
    if (steppingDepth_ == 0 && steppersDirty_) {
        std::erase(contactSteppers_, nullptr);
        std::erase(animationSteppers_, nullptr);
        for (std::size_t i = 0; i < contactSteppers_.size(); ++i) contactSteppers_[i]->contactIndex_ = static_cast<int>(i);
        for (std::size_t i = 0; i < animationSteppers_.size(); ++i) {
            animationSteppers_[i]->animationIndex_ = static_cast<int>(i);
        }
        steppersDirty_ = false;
    }

    scheduler_.RunResumePhase();
    // The field's own work opens the end of the step, ahead of every routine waiting for it.
    if (fieldTicking_) FieldTick();
    scheduler_.RunEndOfFramePhase();
    // Removal comes last, so contacts, animations and routines of this step can still use units
    // and shots that are about to leave.
    FinishStep();
}

void BattleField::RemoveAtStepEnd(PreBattleUnitItem* unit) { leaving_.push_back(unit); }

void BattleField::FinishStep() {
    teammateBattleUnitItemList.EndStep();
    enemyBattleUnitItemList.EndStep();
    for (PreBattleUnitItem* unit : leaving_) {
        // A unit may be queued more than once in a step; the flag makes sure it leaves and is
        // reported once. Handlers of onUnitGone must not queue further units, because leaving_ is
        // being walked here.
        if (unit->gone_) continue;
        unit->gone_ = true;
        unit->StopAllUnitRoutines();
        unit->LeaveBattle();
        onUnitGone.Invoke(*unit);
    }
    leaving_.clear();
    for (auto& shot : projectiles_) {
        if (shot->HasHit() && !shot->gone_) {
            shot->gone_ = true;
            shot->LeaveBattle();
            onProjectileGone.Invoke(*shot);
        }
    }
    // Erasing waits until the loop above is done, as it would otherwise move the elements being
    // walked.
    std::erase_if(projectiles_, [](const std::unique_ptr<PreBallistic>& s) { return s->gone_; });
}

// ---- services ----

enDungeonsType BattleField::GetDungeonsType() const {
    // Without a dungeon row the answer is EquipmentDungeons, also in a campaign level, so callers
    // that need a real dungeon have to test IsDungeons as well.
    return dungeonsData ? dungeonsData->dungeonsType : enDungeonsType::EquipmentDungeons;
}

// Only a gold dungeon gives a running time; elsewhere new enemies are created with 0.
float BattleField::GetBattleTime() const {
    if (IsDungeons() && dungeonsData && dungeonsData->dungeonsType == enDungeonsType::GoldDungeons) {
        return static_cast<float>(Now() - startTime);
    }
    return 0.0f;
}

void BattleField::ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind) {
    onShowNumber.Invoke(unit, text, kind);
}

void BattleField::PlaySound(enSoundType type) {
    const double now = Now();
    const auto it = lastPlaySoundTimesDict.find(type);
    // The same sound plays at most once per half second of battle time: after one at 1.0 s, a
    // request at 1.4 s is dropped and one at 1.5 s plays. The tolerance keeps rounding from
    // refusing the latter.
    if (it != lastPlaySoundTimesDict.end() && now - it->second < 0.5 - 1e-6) return;
    if (playSound) playSound(type);
    lastPlaySoundTimesDict[type] = now;
    playedSounds.push_back(type);
}

void BattleField::OnEnemyKilled(PreBattleUnitItem& enemy) {
    // The cast is unchecked, so only units with an enemy controller may be passed in.
    auto* controller = static_cast<EnemyBattleUnitController*>(enemy.battleUnitBase.get());
    if (IsDungeons() && GetDungeonsType() == enDungeonsType::GoldDungeons && !controller->isEnemyBoss() &&
        dungeonsData && !dungeonsData->dungeonsDropDataList.empty()) {
        onGoldDropped.Invoke(enemy, dungeonsData->dungeonsDropDataList.front().droppedItemNum());
    }
    killedEnemySumCount += 1;
    // Drops go into battleResultData before the end of battle is tested, so the last kill's share
    // is in the result that equipment and gold dungeons return.
    DoDungeonsBattleOver(battleResultData, battlePara);
    // The killed unit must already be out of the enemy list, otherwise the last kill would not end
    // the battle. An empty list between waves is not enough, since enemies may still be due.
    if (IsCreateAllEnemyComplete() && enemyBattleUnitItemList.empty() && !IsOver()) {
        if (IsGameLevel()) {
            PlaySound(enSoundType::Cj006);
        } else {
            battleResultData.battleStar = 0;
            PlaySound(enSoundType::Cj004);
        }
        DoGameOver();
    }
}

void BattleField::DoDungeonsBattleOver(BattleResultData& result, int dungeonId) {
    if (!IsDungeons()) return;
    // Drops draw from the outcome stream, so they follow the battle's seed like its hits, and a
    // changed number of draws here shifts later ones.
    GameCore::DoDungeonsKillDrop(result, dungeonId, outcome_);
}

void BattleField::DoGameOver() {
    // Makes the end happen once, even when the timer and the last kill meet or a handler of
    // onGameOver calls back in.
    if (over_ || !running_) return;
    over_ = true;
    // Must be saved before the speed is set to 0, as Initialise starts the next battle from this
    // value.
    previousGameSpeed = gameSpeed;
    gameSpeed = 0.0f;
    SetTimeScale(0.0f);
    battleTime = BattleRoundHalfEven(Now() - startTime);
    battleResultData = GetGameOverResult(battleTime);
    onGameOver.Invoke(battleResultData);
}

BattleResultData BattleField::GetGameOverResult(int time) {
    const int survivors = static_cast<int>(teammateBattleUnitItemList.size());
    if (IsGameLevel()) {
        return GameCore::DoBattleOver(enBattleType::GameLevel, battlePara, survivors, static_cast<float>(time));
    }
    const enDungeonsType t = GetDungeonsType();
    // These two kinds have gathered their result kill by kill, so it is returned as it stands.
    // Other dungeons get a new one worked out from survivors and time, which replaces anything set
    // before.
    if (t == enDungeonsType::EquipmentDungeons || t == enDungeonsType::GoldDungeons) return battleResultData;
    return GameCore::DoBattleOver(enBattleType::Dungeons, battlePara, survivors, static_cast<float>(time));
}

void BattleField::OnSwitchGameSpeedClick() {
    // Played directly, so the click is neither held back by the half-second limit of PlaySound nor
    // noted in playedSounds.
    if (playSound) playSound(enSoundType::Cj001);
    if (!GameCore::IsDoubleSpeedUnlocked()) {
        GameCore::Services().ShowPrompt(GameCore::kDoubleSpeedLockedPrompt, true);
        return;
    }
    gameSpeed = gameSpeed == 2.0f ? 1.0f : 2.0f;
    isSpeedUp = gameSpeed == 2.0f;
    SetTimeScale(gameSpeed);
    RefreshSpeedButton();
}

void BattleField::DestoryAllBattleUnitItem() {
    // Routines are stopped first, because they could otherwise resume and work on units that are
    // being taken apart.
    StopRoutines();
    for (auto& unit : units_) {
        // Units that left during the battle are still stored but have been reported, so only the
        // remaining ones are announced.
        if (!unit->gone_) {
            unit->gone_ = true;
            unit->LeaveBattle();
            onUnitGone.Invoke(*unit);
        }
    }
    for (auto& shot : projectiles_) {
        if (!shot->gone_) {
            shot->gone_ = true;
            shot->LeaveBattle();
            onProjectileGone.Invoke(*shot);
        }
    }
    // The lists that merely point at units are emptied before the units are freed, and shots go
    // before the units they were launched from and at.
    teammateBattleUnitItemList.clear();
    enemyBattleUnitItemList.clear();
    leaving_.clear();
    projectiles_.clear();
    units_.clear();
}

void BattleField::ExitBattle() {
    DestoryAllBattleUnitItem();
    // From here Step returns at once, until DoGameStart sets the flag again. The normal time scale
    // is restored for whatever follows the battle.
    running_ = false;
    gameSpeed = 1.0f;
    SetTimeScale(1.0f);
}
