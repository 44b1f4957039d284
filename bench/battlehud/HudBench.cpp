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
#include "platform/KeyValueStore.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"

namespace {

struct Scene {
    std::filesystem::path dir;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::PlaceholderArt> art;
    BattlePanel* panel = nullptr;
    BattleHud* hud = nullptr;

    Scene() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fk_hudbench_XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        CommonFunctions::SetRandomSeed(7);
        GameDatas::ClearGameDatas();
        auto gold = std::make_unique<ItemData>();
        gold->itemId = 1;
        gold->itemType = enItemType::Gold;
        gold->itemName = "金币";
        GameDatas::gameItemDatas.insert(1, std::move(gold));
        GameDatas::goldItemId = 1;
        for (int i = 0; i < 5; ++i) {
            const int id = 201 + 2 * i;
            auto hero = std::make_unique<HeroData>();
            hero->itemId = id;
            hero->itemType = enItemType::Hero;
            hero->itemName = "战神" + std::to_string(i);
            hero->wuShenJiId = 601;
            hero->set_attack(100);
            hero->set_maxBlood(1000);
            hero->attackSpeed = 1.0f;
            hero->moveSpeed = 100.0f;
            hero->battleUnitItemType = enBattleUnitType::Melee;
            hero->attackDistance = 60.0f;
            GameDatas::gameItemDatas.insert(id, std::move(hero));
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
        GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
        GameCore::Init();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("hud-bench"); };
        store = std::make_unique<platform::KeyValueStore>(dir / "save.db");
        PlayerDatas::SetStore(store.get());
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;
        for (int i = 0; i < 5; ++i) {
            auto h = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(201 + 2 * i, 1));
            if (h) h->arrayingPositionId = i;
        }
        engine::AppConfig config;
        config.headless = true;
        config.width = 960;
        config.height = 540;
        app = std::make_unique<engine::App>(config);
        art = std::make_unique<engine::PlaceholderArt>();
        art->Install();
        panel = app->Root().CreateChild("BattlePanel")->AddComponent<BattlePanel>();
        panel->canvasSize = app->GetCanvas().LogicalSize();
        hud = BattleHud::Create(*panel);
        panel->DoGameStart(enBattleType::Dungeons, 101);
        app->RunFrame();
    }
    ~Scene() {
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
        art.reset();
        app.reset();
        engine::Time::SetTimeScale(1.0f);
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::SetStore(nullptr);
        store.reset();
        GameDatas::ClearGameDatas();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// One number from the event to the end of its rise (about 0.4 s of frames).
void BM_FloatingNumberLife(benchmark::State& state) {
    Scene scene;
    PreBattleUnitItem* unit = scene.panel->teammateBattleUnitItemList.front();
    for (auto _ : state) {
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
    for (int id = 2; id < 14; ++id) scene.panel->battleResultData.dropItemDatas[id] = id;
    for (auto _ : state) {
        scene.hud->Result()->ShowCurrentPanel();
        scene.app->RunFrame();
    }
}
BENCHMARK(BM_ResultScreen)->Unit(benchmark::kMicrosecond);

}  // namespace


