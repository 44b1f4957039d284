// How fast the battle runs: a whole 180 s campaign battle (5 heroes, 55 enemies in waves and a boss that
// outlasts the timer: 61 units over its course, 15 to 25 on the field at a time), by the simulation
// alone and on the battle view, and one fixed step of crowds of 50 to 1600 units.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "battle/BattlePanel.h"
#include "battle/BattleSimulation.h"
#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "platform/KeyValueStore.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "support/GameDataBuilders.h"
#include "support/TempPlayerStore.h"

namespace {

// Measures battles at two scales: whole runs of one seeded campaign level, and single steps of a
// crowd placed by hand. World fills the static game tables and player records; TheWorld builds it
// once and hands the same object to each benchmark, so they share that global state. The whole
// battles run either through RunHeadlessBattle or on a BattlePanel stepped in a loop, both with
// seed 42. The crowd benchmark starts the same level, removes its units, and then adds its own
// through CreateUnit and SetData before stepping.
constexpr int kLevel = 1;

// Heroes differ only in id, name, unit type and reach. All of them point at skill 600, so World
// has to register that id as well.
void Hero(int id, enBattleUnitType type, float distance) {
    fktest::AddHero({.id = id, .name = "战神" + std::to_string(id), .wuShenJiId = 600, .attack = 60, .maxBlood = 200000,
                     .criticalProb = 0.2f, .criticalDamage = 1.5f, .attackSpeed = 1.0f, .moveSpeed = 150.0f,
                     .unitType = type, .attackDistance = distance});
}

void Skill(int id, enSkillType type, enSkillResultType result, enSkillRangeType range, float r, float cd) {
    SkillData s;
    s.id = id;
    s.skillName = "技能";
    s.cd = cd;
    s.skillType = type;
    s.resultType = result;
    // The result type also picks the target: Damage goes to the enemy with the least blood,
    // anything else to the teammate who has lost the largest share of theirs.
    s.targetType = result == enSkillResultType::Damage ? enSkillTargetType::MinBloodEnemy
                                                       : enSkillTargetType::MaxLoseBloodRateTeammate;
    s.rangeType = range;
    s.rangeValue = r;
    s.valueGetType = enSkillValueGetType::SelfAttack;
    s.skillValue = 1.5f;
    s.skillSpaceTime = 1;
    // Only a Cure gets a positive duration; of the three skills World registers that is 610 alone.
    s.duration = result == enSkillResultType::Cure ? 3.0f : -1.0f;
    GameDatas::skillDatas.insert(id, s);
}

struct World {
    // As a member it outlives the destructor body, which still needs it to close the store.
    fktest::TempPlayerStore save{"fk_bench_battle_", std::nullopt, "bench.db"};

    World() {
        // An empty sink drops the engine's log lines, so writing them does not enter the timings.
        engine::SetLogSink([](bool, const std::string&) {});
        GameDatas::ClearGameDatas();
        fktest::AddItem({.id = 1, .type = enItemType::Gold});
        GameDatas::goldItemId = 1;
        // Gives ids 201, 203, 205, 207 and 209. The odd i, 203 and 207, are Long with a reach of
        // 380; the other three are Melee with 55. The formation below repeats the same id formula
        // and must stay in step with it.
        for (int i = 0; i < 5; ++i) Hero(201 + 2 * i, i % 2 ? enBattleUnitType::Long : enBattleUnitType::Melee, i % 2 ? 380.0f : 55.0f);
        Skill(600, enSkillType::WuShenJi, enSkillResultType::Damage, enSkillRangeType::TargetCircularEnemy, 250, 12);
        Skill(610, enSkillType::ZhanJi, enSkillResultType::Cure, enSkillRangeType::TargetCircularTeammate, 300, 9);
        Skill(611, enSkillType::ZhanJi, enSkillResultType::Damage, enSkillRangeType::AxisXEnemy, 200, 7);
        // 901 and 902 fill the waves with 1500 blood each, and 903 is the boss with 400000. 904
        // and 905 have 50000000 and are used only by the crowd benchmark, where units must survive
        // the whole measurement.
        for (int id : {901, 902, 903, 904, 905}) {
            const bool ranged = id == 902 || id == 905;
            fktest::AddEnemy({.id = id, .type = id == 903 ? enEnemyType::Boss : enEnemyType::Ordinary, .name = "敌人",
                              .unitType = ranged ? enBattleUnitType::Long : enBattleUnitType::Melee, .attack = 20,
                              .maxBlood = id == 903 ? 400000 : id >= 904 ? 50000000 : 1500, .criticalProb = 0.1f,
                              .criticalDamage = 1.5f, .attackSpeed = 1.0f, .moveSpeed = 90.0f,
                              .attackDistance = ranged ? 300.0f : 55.0f});
        }
        LevelData level;
        level.levelId = kLevel;
        level.levelChapter = 1;
        level.starOrderList = {0.3f, 0.6f, 1.0f};
        // delayTime runs from 1 for w = 0 to 161 for w = 10. Waves 2, 5 and 8 bring the ranged 902
        // and the other eight bring 901, so the 55 enemies split into 15 and 40.
        for (int w = 0; w < 11; ++w) {
            auto wave = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
            wave->enemyId = w % 3 == 2 ? 902 : 901;
            wave->enemyLevel = 1;
            wave->delayTime = 1.0f + 16.0f * static_cast<float>(w);
            wave->createSpaceTime = 2.0f;
            wave->createEnemyCount = 1;
            wave->createCount = 5;
            level.enemyDataList.push_back(std::move(wave));
        }
        auto boss = std::make_unique<BossEnemyData>(enBattleType::GameLevel);
        boss->enemyId = 903;
        boss->enemyLevel = 1;
        boss->createBossTimeNode = 0.5f;
        level.enemyDataList.push_back(std::move(boss));
        // Moved in only once the waves and the boss are in its list; level is spent after this
        // line.
        GameDatas::levelDatas.insert(kLevel, std::move(level));
        GameDatas::playerLevelExpDatas.insert(1, 20);
        GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 0});

        // The clock source always answers 0, and the server time below is set against that same
        // reading, so the game's date does not move with the real clock between runs.
        GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{0}; });
        GameCore::SetServerTime(*DateTime::FromParts(2026, 1, 1, 0, 0, 0), 0);
        GameCore::Init();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        // The store has to be open before ReadPlayerDatas, and the static records are emptied
        // first so that nothing from earlier use mixes with what is read.
        save.Open();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        // Set after the read, so a guide step loaded there cannot replace it.
        PlayerDatas::currentGuide = enGuide::End;
        std::vector<SimHeroSpec> formation;
        for (int i = 0; i < 5; ++i) {
            SimHeroSpec h;
            h.heroId = 201 + 2 * i;
            // Each hero carries both the healing skill 610 and the damage skill 611.
            h.warSkills = {610, 611};
            formation.push_back(h);
        }
        SetUpFormation(formation);
    }
    // Runs at program exit, because TheWorld keeps the object in a static.
    ~World() {
        PlayerDatas::ResetPlayerDatas();
        save.Close();
    }
};

// The local static is built on the first call, which each benchmark makes ahead of its timed loop,
// so the setup is not measured.
World& TheWorld() {
    static World world;
    return world;
}

void BM_CampaignBattle180s(benchmark::State& state) {
    TheWorld();
    // Kept outside the loop for the counters below. They describe the last battle, which stands
    // for the others because level and seed are the same each time.
    BattleOutcome last;
    for (auto _ : state) {
        last = RunHeadlessBattle(enBattleType::GameLevel, kLevel, 42);
        benchmark::DoNotOptimize(last.steps);
    }
    state.counters["battle_s"] = last.clockSeconds;
    state.counters["units"] = static_cast<double>(last.heroes + last.enemiesTotal);
    state.counters["steps"] = static_cast<double>(last.steps);
    state.counters["killed"] = static_cast<double>(last.killed);
    // Battle seconds played per second measured: ten battles of 180 s in half a second would show
    // 1800 / 0.5 = 3600.
    state.counters["x_realtime"] =
        benchmark::Counter(last.clockSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CampaignBattle180s)->Unit(benchmark::kMillisecond);

// The same battle on the battle view (BattlePanel with its nodes, pictures off), as the game runs it.
void BM_CampaignBattle180sWithView(benchmark::State& state) {
    TheWorld();
    std::int64_t steps = 0;
    for (auto _ : state) {
        // The random generator is shared state, so it is seeded again for each battle; otherwise
        // an iteration would go on from where the last one left it.
        CommonFunctions::SetRandomSeed(42);
        // Local to the iteration, so building and destroying the node tree count towards the time,
        // as do DoGameStart and ExitBattle.
        engine::Node root("Bench");
        auto* panel = root.AddComponent<BattlePanel>();
        panel->drawArt = false;
        // The loop below gives up at 1800 * 60 = 108000 steps, so a battle that never reports
        // IsOver cannot hang the benchmark.
        panel->DoGameStart(enBattleType::GameLevel, kLevel, 42);
        while (!panel->IsOver() && panel->StepCount() < 1800 * 60) panel->Step();
        steps = panel->StepCount();
        panel->ExitBattle();
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_CampaignBattle180sWithView)->Unit(benchmark::kMillisecond);

// One step of a crowded field: n units, half a side, in blocks of ranks that have met.
template <bool WithView>
void BM_StepCrowd(benchmark::State& state) {
    TheWorld();
    // The argument counts both sides: 50 means 25 heroes against 25 enemies.
    const int perSide = static_cast<int>(state.range(0)) / 2;
    CommonFunctions::SetRandomSeed(7);
    engine::Node root("Bench");
    // Owns the field when there is no view. With a view, the component belongs to root and alone
    // stays empty; panel only points at whichever was made.
    std::unique_ptr<BattleField> alone;
    BattleField* panel = nullptr;
    if (WithView) {
        auto* view = root.AddComponent<BattlePanel>();
        view->drawArt = false;
        panel = view;
    } else {
        alone = std::make_unique<BattleField>();
        panel = alone.get();
    }
    // Starting the level readies the field, but also with units of its own; they are removed next
    // so that only the crowd below is stepped.
    panel->DoGameStart(enBattleType::GameLevel, kLevel);
    panel->DestoryAllBattleUnitItem();
    // Each enemy controller gets a raw pointer to its record, so the records must live longer than
    // the units. Being static, they outlast the field and root.
    static std::vector<std::unique_ptr<OrdinaryEnemyData>> records;
    // front() needs a non-empty list, which is why the player has to be set up by TheWorld first.
    // All teammates below share this one hero record.
    auto hero = PlayerDatas::playerHeroDataList.front();
    for (int i = 0; i < perSide; ++i) {
        // Blocks of 100 a side in five ranks (6.5 apart in y, 40 in x); further blocks stand behind.
        const float y = -400.0f + 6.5f * static_cast<float>(i % 100);
        // Integer division gives the block number. For i = 250 the block is 2, so back is 400, y
        // is -400 + 6.5 * 50 = -75 and the rank is 0: the hero stands at x = -700 and the enemy at
        // x = 700.
        const float back = 200.0f * static_cast<float>(i / 100);
        auto* h = panel->CreateUnit();
        h->SetPosition({-300.0f - back - static_cast<float>(i % 5) * 40.0f, y, 0});
        // SetData takes the unit's own side first and the opposing side second; the enemy call
        // below passes the two lists the other way round.
        h->SetData(std::make_unique<HeroBattleUnitController>(hero, h), &panel->teammateBattleUnitItemList,
                   &panel->enemyBattleUnitItemList);
        panel->teammateBattleUnitItemList.push_back(h);
        auto rec = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
        rec->enemyId = i % 3 == 2 ? 905 : 904;  // tough enough to stay on the field
        rec->enemyLevel = 1;
        auto* e = panel->CreateUnit();
        auto c = std::make_unique<EnemyBattleUnitController>(rec.get(), e, 0.0f);
        e->SetPosition({300.0f + back + static_cast<float>(i % 5) * 40.0f, y, -y});
        panel->enemyBattleUnitItemList.push_back(e);
        e->SetData(std::move(c), &panel->enemyBattleUnitItemList, &panel->teammateBattleUnitItemList);
        records.push_back(std::move(rec));
    }
    for (int i = 0; i < 120; ++i) panel->Step();  // the two sides meet
    for (auto _ : state) panel->Step();
    // Read from both lists after the timed steps, not taken from the argument.
    state.counters["units"] = static_cast<double>(panel->teammateBattleUnitItemList.size() +
                                                  panel->enemyBattleUnitItemList.size());
    panel->ExitBattle();
}
// The simulation alone, and on the battle view (one BattleUnitView per unit).
// A fixed number of steps, so every build measures the same stretch of the fight (steps 120 to 520):
// left to choose, the benchmark would run faster code for more steps, into a later state of the battle.
BENCHMARK(BM_StepCrowd<false>)->Name("BM_StepCrowd")->Arg(50)->Arg(200)->Arg(800)->Arg(1600)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepCrowd<true>)->Name("BM_StepCrowdWithView")->Arg(50)->Arg(200)->Arg(800)->Arg(1600)->Iterations(400)->Unit(benchmark::kMicrosecond);


}  // namespace
