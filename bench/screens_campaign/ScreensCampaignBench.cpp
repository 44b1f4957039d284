// Opening the campaign and formation screens and one frame of each (update and headless draw at
// 1920 x 1080) with a late-game save: 200 heroes, 600 pieces of equipment (400 worn), all 1 000 levels
// passed, the game's own tables and generated pictures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/media/Audio.h"
#include "engine/media/AnimationView.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/campaign/AncientBattlePanel.h"
#include "screens/campaign/LevelDetailPanel.h"
#include "screens/hero/ArrayingHeroPanel.h"
#include "shell/GameManager.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"
#include "shell/StartUp.h"
#include "support/TempDir.h"
#include "support/TempPlayerStore.h"

namespace {

struct Scene {
    fktest::TempPlayerStore save{"fk_bench_screens_campaign_", 7};
    fktest::TempDir sounds{"fk_bench_screens_campaign_sounds_"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::PlaceholderArt> art;
    std::unique_ptr<engine::Audio> audio;
    GameManager* manager = nullptr;

    Scene() {
        engine::AppConfig config;
        config.headless = true;
        config.width = 1920;
        config.height = 1080;
        app = std::make_unique<engine::App>(config);
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        art = std::make_unique<engine::PlaceholderArt>();
        RegisterGameArt(*art);
        art->Install();
        engine::RegisterMediaComponents();
        RegisterShellComponents();
        GameDatas::LoadGameDatas();
        GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
        GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
        GameCore::Init();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("bench"); };
        save.Open();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        FillLateGame();

        manager = app->Root().CreateChild("GameManager")->AddComponent<GameManager>();
        audio = std::make_unique<engine::Audio>(engine::AudioOptions{sounds.Path().string(), engine::AudioBackend::Silent, 8});
        SoundController::Create(app->Root(), audio.get());
        CreateCommonPanels(app->Root(), nullptr);
        app->RunFrames(30);
        // One drawn frame of a screen with texts, so the engine's font and picture caches exist before
        // the scene's own clean-up is registered (and are still there when it runs).
        Stack().Push(AncientBattlePanel::kScreenName, engine::ScreenArgs(0));
        Frame();
        Stack().Pop();
        app->RunFrame();
    }
    ~Scene() {
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
        engine::Fonts::ClearCache();
        art.reset();
        app.reset();
        PlayerDatas::ResetPlayerDatas();
        save.Close();
    }

    static void FillLateGame() {
        std::vector<int> heroIds, equipmentIds, zhanJiIds;
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            if (item->itemType == enItemType::Hero) heroIds.push_back(id);
            if (item->itemType == enItemType::Equipment) equipmentIds.push_back(id);
        }
        for (const auto& [id, skill] : GameDatas::skillDatas) {
            if (skill.skillType == enSkillType::ZhanJi) zhanJiIds.push_back(id);
        }
        PlayerDatas::playerHeroDataList.clear();
        for (int i = 0; i < 200; ++i) {
            auto hero = std::make_shared<PlayerHeroData>(heroIds[static_cast<std::size_t>(i) % heroIds.size()],
                                                         PlayerDatas::GetNewBagPosnr());
            hero->set_heroLevel(40 + i % 60);
            hero->set_heroStar(i % 26);
            hero->arrayingPositionId = i < 5 ? i : -1;
            hero->isNew = false;
            for (int s = 1; s <= 5 && !zhanJiIds.empty(); ++s) {
                hero->zhanJiList.insert(s, zhanJiIds[static_cast<std::size_t>(i + s) % zhanJiIds.size()]);
            }
            PlayerDatas::playerHeroDataList.push_back(hero);
        }
        PlayerDatas::playerEquipmentDataList.clear();
        for (int i = 0; i < 600; ++i) {
            auto piece = std::make_shared<PlayerEquipmentData>(equipmentIds[static_cast<std::size_t>(i) % equipmentIds.size()]);
            piece->set_equipmentLevel(1 + i % 100);
            piece->set_equipmentStar(i % 51);
            piece->playerHeroBagPosnr = i < 400 ? PlayerDatas::playerHeroDataList[static_cast<std::size_t>(i % 200)]->bagPosnr : -1;
            PlayerDatas::playerEquipmentDataList.push_back(piece);
        }
        for (int i = 1; i <= 1000; ++i) {
            PlayerDatas::playerLevelDatas.insert_or_assign(i, PlayerLevelData(i, 1 + i % 3, 30.5f + static_cast<float>(i % 90)));
        }
        PlayerDatas::set_playerLevel(90);
    }

    engine::ScreenStack& Stack() { return *manager->Screens(); }
    // One frame as the game runs it, drawn.
    void Frame() {
        app->RunFrame();
        app->Draw();
    }
};

Scene* theScene = nullptr;

// Built on first use; taken down at exit before the engine's own caches (fonts, pictures) go, which
// were made while it was built.
Scene& TheScene() {
    if (theScene == nullptr) {
        theScene = new Scene();
        std::atexit([] {
            delete theScene;
            theScene = nullptr;
        });
    }
    return *theScene;
}

// Pushes the screen, runs and draws the frame it opens in, closes it again (not timed).
template <typename Open>
void OpenScreenBench(benchmark::State& state, const char* name, Open open, bool fresh) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh) {
            // A screen never opened before: its layout and every cell are built in this frame.
            if (engine::Screen* s = scene.Stack().Find(name)) s->GetNode().DestroyImmediate();
            scene.app->RunFrame();
        }
        state.ResumeTiming();
        open(scene);
        scene.Frame();
        state.PauseTiming();
        scene.Stack().BackTo(name);
        scene.Stack().Pop();
        scene.app->RunFrame();
        state.ResumeTiming();
    }
}

void OpenFormation(Scene& scene) {
    scene.Stack().Push(ArrayingHeroPanel::kScreenName, engine::ScreenArgs(0, GameDatas::levelDatas.find(1000)));
}
void OpenCampaign(Scene& scene) { scene.Stack().Push(AncientBattlePanel::kScreenName, engine::ScreenArgs(0)); }

void BM_OpenFormation200Heroes(benchmark::State& state) {
    OpenScreenBench(state, ArrayingHeroPanel::kScreenName, OpenFormation, false);
}
BENCHMARK(BM_OpenFormation200Heroes)->Unit(benchmark::kMillisecond);

void BM_OpenFormation200HeroesFirstTime(benchmark::State& state) {
    OpenScreenBench(state, ArrayingHeroPanel::kScreenName, OpenFormation, true);
}
BENCHMARK(BM_OpenFormation200HeroesFirstTime)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenCampaign(benchmark::State& state) { OpenScreenBench(state, AncientBattlePanel::kScreenName, OpenCampaign, false); }
BENCHMARK(BM_OpenCampaign)->Unit(benchmark::kMillisecond);

void BM_OpenCampaignFirstTime(benchmark::State& state) {
    OpenScreenBench(state, AncientBattlePanel::kScreenName, OpenCampaign, true);
}
BENCHMARK(BM_OpenCampaignFirstTime)->Unit(benchmark::kMillisecond)->Iterations(20);

// A frame of the open formation screen: the list of 200 cells, five figures animating.
void BM_FormationFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    OpenFormation(scene);
    scene.Frame();
    for (auto _ : state) scene.Frame();
    scene.Stack().Pop();
    scene.app->RunFrame();
}
BENCHMARK(BM_FormationFrame)->Unit(benchmark::kMillisecond);

// A frame of the campaign screen with the level detail open.
void BM_CampaignFrameWithDetail(benchmark::State& state) {
    Scene& scene = TheScene();
    OpenCampaign(scene);
    scene.Frame();
    auto* panel = scene.Stack().Find<AncientBattlePanel>();
    panel->SelectLevelItem(*panel->Groups().at(0)->preLevelItems[2]);
    scene.Frame();
    for (auto _ : state) scene.Frame();
    scene.Stack().BackTo(AncientBattlePanel::kScreenName);
    scene.Stack().Pop();
    scene.app->RunFrame();
}
BENCHMARK(BM_CampaignFrameWithDetail)->Unit(benchmark::kMillisecond);

// A re-sort of the 200 heroes by a key press (the list rebuilt in place).
void BM_FormationSortPress(benchmark::State& state) {
    Scene& scene = TheScene();
    OpenFormation(scene);
    scene.Frame();
    auto* panel = scene.Stack().Find<ArrayingHeroPanel>();
    for (auto _ : state) {
        panel->OnQualitySortButtonClick();
        scene.Frame();
    }
    scene.Stack().Pop();
    scene.app->RunFrame();
}
BENCHMARK(BM_FormationSortPress)->Unit(benchmark::kMillisecond);

}  // namespace
