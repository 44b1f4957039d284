// What the HUD costs per frame and per event, headless (no drawing): a floating number made and
// risen, one frame of the field with five god-skill buttons and numbers in the air, the result
// screen filled with drops.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/hud/BattleHud.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "platform/KeyValueStore.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "support/GameDataBuilders.h"
#include "support/TempPlayerStore.h"

namespace {

// Builds a whole headless game around one BattleHud and times what the HUD does in it. Each
// benchmark makes its own Scene ahead of its timed loop: the constructor fills the static tables,
// creates a player with five placed heroes, starts the App with generated art and enters dungeon
// 101. The benchmarks then raise HUD events directly and let App::RunFrame carry them on. The
// destructor takes down the nodes, the art and the App in that order and clears the static state,
// since the next Scene is built in the same process.
struct Scene {
    fktest::TempPlayerStore save{"fk_hudbench_", 7};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::PlaceholderArt> art;
    // Not owned here: the panel belongs to the App's node tree and is gone once the root's
    // children are destroyed.
    BattlePanel* panel = nullptr;
    BattleHud* hud = nullptr;

    Scene() {
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        GameDatas::ClearGameDatas();
        fktest::AddItem({.id = 1, .type = enItemType::Gold, .name = "金币"});
        GameDatas::goldItemId = 1;
        for (int i = 0; i < 5; ++i) {
            // All five heroes name skill 601, registered just below.
            fktest::AddHero({.id = 201 + 2 * i, .name = "战神" + std::to_string(i), .wuShenJiId = 601, .attack = 100,
                             .maxBlood = 1000, .attackSpeed = 1.0f, .moveSpeed = 100.0f,
                             .unitType = enBattleUnitType::Melee, .attackDistance = 60.0f});
        }
        SkillData s;
        s.id = 601;
        s.cd = 1000.0f;
        s.skillType = enSkillType::WuShenJi;
        s.skillSpaceTime = -1.0f;
        s.duration = -1.0f;
        GameDatas::skillDatas.insert_or_assign(601, s);
        LevelData level;
        level.levelId = 1;
        level.starOrderList = {0.3f, 0.6f, 1.0f};
        GameDatas::levelDatas.insert(1, std::move(level));
        // A hero dungeon without enemies: its clock counts up and never ends the battle.
        DungeonsData dungeon;
        dungeon.id = 101;
        dungeon.name = "战神副本";
        dungeon.dungeonsType = enDungeonsType::HeroDungeons;
        GameDatas::dungenonsDatas.insert(101, std::move(dungeon));
        GameDatas::playerLevelExpDatas.insert(1, 20);
        GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 0});
        GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
        // The second argument equals the fixed reading of the clock source above, so the game's
        // time stays at this date.
        GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
        GameCore::Init();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("hud-bench"); };
        save.Open();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;
        for (int i = 0; i < 5; ++i) {
            // AddPlayerItem hands back a general item; the cast gives null for anything that is
            // not a hero, and that one gets no position. The benchmarks call front() on the
            // teammate list, so at least one hero has to be placed.
            auto h = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(201 + 2 * i, 1));
            if (h) h->arrayingPositionId = i;
        }
        engine::AppConfig config;
        config.headless = true;
        config.width = 960;
        config.height = 540;
        app = std::make_unique<engine::App>(config);
        art = std::make_unique<engine::PlaceholderArt>();
        // Registered and installed before the panel and the HUD exist, so that pictures they ask
        // for can come from it.
        RegisterGameArt(*art);
        art->Install();
        panel = app->Root().CreateChild("BattlePanel")->AddComponent<BattlePanel>();
        panel->canvasSize = app->GetCanvas().LogicalSize();
        // Created before DoGameStart, so the HUD is already there when the battle begins, and
        // after canvasSize is set on the panel it is given.
        hud = BattleHud::Create(*panel);
        panel->DoGameStart(enBattleType::Dungeons, 101);
        // One frame outside the measurement takes the work that only a first frame has.
        app->RunFrame();
    }
    ~Scene() {
        // The nodes go first, and one more frame runs while the art and the App are still there;
        // only then are those two released.
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
        art.reset();
        app.reset();
        // The time scale is static and would otherwise carry over into the next Scene.
        engine::Time::SetTimeScale(1.0f);
        PlayerDatas::ResetPlayerDatas();
        save.Close();
        GameDatas::ClearGameDatas();
    }
};

// One number from the event to the end of its rise (about 0.4 s of frames).
void BM_FloatingNumberLife(benchmark::State& state) {
    Scene scene;
    PreBattleUnitItem* unit = scene.panel->teammateBattleUnitItemList.front();
    for (auto _ : state) {
        // A number moves on only as frames run, so one iteration covers its creation and all
        // frames until the HUD's list is empty again.
        scene.hud->ShowNumberText(*unit, "-12345", enBattleTextType::Damage);
        while (!scene.hud->Numbers().empty()) scene.app->RunFrame();
    }
}
BENCHMARK(BM_FloatingNumberLife)->Unit(benchmark::kMicrosecond);

// One frame of a field with five god-skill buttons and N numbers in the air (numbers kept topped up).
void BM_HudFrame(benchmark::State& state) {
    Scene scene;
    PreBattleUnitItem* unit = scene.panel->teammateBattleUnitItemList.front();
    const auto wanted = static_cast<std::size_t>(state.range(0));
    // Topping up is part of the measured time. With 40 wanted, the first iteration makes all 40
    // and later ones only replace those that have ended; with 0 the inner loop is never entered.
    for (auto _ : state) {
        while (scene.hud->Numbers().size() < wanted) scene.hud->ShowNumberText(*unit, "-987", enBattleTextType::CriticalDamage);
        scene.app->RunFrame();
    }
}
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

// The result screen opened with twelve drop cells.
void BM_ResultScreen(benchmark::State& state) {
    Scene scene;
    scene.panel->DoGameOver();
    // Ids 2 to 13 give the twelve drops, each with its id as the count. They are filled in after
    // DoGameOver and before the screen is first shown.
    for (int id = 2; id < 14; ++id) scene.panel->battleResultData.dropItemDatas[id] = id;
    for (auto _ : state) {
        scene.hud->Result()->ShowCurrentPanel();
        scene.app->RunFrame();
    }
}
BENCHMARK(BM_ResultScreen)->Unit(benchmark::kMicrosecond);

}  // namespace


