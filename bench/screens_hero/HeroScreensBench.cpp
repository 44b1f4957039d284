// The hero screens on a late-game save: opening the hero list (200 cards), opening a hero detail,
// one hold-to-use step with its refresh, and the hub's hero dot question (found at once, and the
// worst case where no hero has anything to do).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/media/Audio.h"
#include "engine/media/AnimationView.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "screens/hero/PlayerHeroPanel.h"
#include "screens_hero/LateGameSave.h"
#include "shell/GameManager.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"
#include "support/HeadlessApp.h"
#include "support/TempDir.h"
#include "support/TempPlayerStore.h"

namespace {

struct Scene {
    fktest::TempPlayerStore save{"fk_bench_heroes_", 7};
    fktest::TempDir sounds{"fk_bench_heroes_sounds_"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Audio> audio;
    GameManager* manager = nullptr;

    Scene() {
        GameDatas::SetAssetsRoot(FK_ASSETS_DIR);
        GameDatas::LoadGameDatas();
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{5000}; });
        GameCore::SetServerTime(*DateTime::FromParts(2026, 12, 1, 9, 0, 0), 5000);
        GameCore::Init();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("bench"); };
        PlayerDatas::playerSetData = PlayerSetData{};
        save.Open();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;
        herotest::FillLateGameSave();
        app = std::make_unique<engine::App>(fktest::HeadlessConfig(1920, 1080));
        engine::RegisterMediaComponents();
        RegisterShellComponents();
        manager = app->Root().CreateChild("GameManager")->AddComponent<GameManager>();
        audio = std::make_unique<engine::Audio>(engine::AudioOptions{sounds.Path().string(), engine::AudioBackend::Silent, 8});
        SoundController::Create(app->Root(), audio.get());
        SelectPanel::Create(app->Root());
        PromptPanel::Create(app->Root());
        app->RunFrames(40);
    }
    engine::ScreenStack& Stack() { return *manager->Screens(); }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_OpenHeroList(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
        state.PauseTiming();
        s.Stack().Pop();
        state.ResumeTiming();
    }
    state.counters["heroes"] = static_cast<double>(PlayerDatas::playerHeroDataList.size());
}
BENCHMARK(BM_OpenHeroList)->Unit(benchmark::kMillisecond);

// The same with the first picture of the list drawn (every card's texts laid out and rasterised).
void BM_OpenHeroListAndDraw(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
        s.app->Draw();
        state.PauseTiming();
        s.Stack().Pop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHeroListAndDraw)->Unit(benchmark::kMillisecond);

// A later frame of the open list (pictures and texts made already).
void BM_DrawOpenHeroList(benchmark::State& state) {
    Scene& s = TheScene();
    s.Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
    s.app->Draw();
    for (auto _ : state) s.app->Draw();
    s.Stack().Pop();
}
BENCHMARK(BM_DrawOpenHeroList)->Unit(benchmark::kMillisecond);

// The same frame with only the first ten cards (what fits on the screen) kept, for the share of the
// cards outside the visible rows.
void BM_DrawHeroListTenCards(benchmark::State& state) {
    Scene& s = TheScene();
    s.Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
    auto* list = s.Stack().Find<PlayerHeroPanel>();
    for (std::size_t i = 11; i < list->Grid()->ChildCount(); ++i) list->Grid()->Child(i)->SetActive(false);
    s.app->Draw();
    for (auto _ : state) s.app->Draw();
    s.Stack().Pop();
}
BENCHMARK(BM_DrawHeroListTenCards)->Unit(benchmark::kMillisecond);

void BM_OpenHeroDetail(benchmark::State& state) {
    Scene& s = TheScene();
    auto hero = PlayerDatas::playerHeroDataList[25];  // 25 stars, five war-skills, six pieces
    for (auto _ : state) {
        s.Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
        state.PauseTiming();
        s.Stack().Pop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHeroDetail)->Unit(benchmark::kMillisecond);

void BM_HoldToUseStep(benchmark::State& state) {
    Scene& s = TheScene();
    auto hero = PlayerDatas::playerHeroDataList[25];
    s.Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
    auto* detail = s.Stack().Find<PlayerHeroDetailPanel>();
    detail->OnUpgradeButtonClick();
    for (auto _ : state) {
        state.PauseTiming();
        hero->set_heroLevel(50);
        hero->set_currentExp(0);
        (*PlayerDatas::playerOrdinaryItemDatas.find(72))->set_itemCount(5000);
        state.ResumeTiming();
        // The press makes the first use at once (one use, its prompt and the refresh of the level part,
        // the attribute rows, the battle value and the window); the release ends the repetition.
        detail->OnUseButtonDown();
        detail->OnUseButtonUp();
    }
    s.Stack().Pop();
}
BENCHMARK(BM_HoldToUseStep)->Unit(benchmark::kMicrosecond);

// The rule alone (one potion, the save of the heroes and statistics committed to disk), to tell the
// screen's share of a step from the rule's.
void BM_UpgradeHeroLevelRuleOnly(benchmark::State& state) {
    TheScene();
    auto hero = PlayerDatas::playerHeroDataList[25];
    auto potion = *PlayerDatas::playerOrdinaryItemDatas.find(72);
    for (auto _ : state) {
        state.PauseTiming();
        hero->set_heroLevel(50);
        hero->set_currentExp(0);
        potion->set_itemCount(5000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(GameCore::UpgradeHeroLevel(hero, potion));
    }
}
BENCHMARK(BM_UpgradeHeroLevelRuleOnly)->Unit(benchmark::kMicrosecond);

void BM_HeroRedDotFound(benchmark::State& state) {
    TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(PlayerHeroPanel::ShowRedPointOnStartGamePanel());
}
BENCHMARK(BM_HeroRedDotFound)->Unit(benchmark::kMicrosecond);

void BM_HeroRedDotNothingToDo(benchmark::State& state) {
    TheScene();
    // No props and every hero at the commander level with all pieces worn: every check of every hero.
    auto items = PlayerDatas::playerOrdinaryItemDatas;
    auto pieces = PlayerDatas::playerEquipmentDataList;
    PlayerDatas::playerOrdinaryItemDatas = {};
    PlayerDatas::playerEquipmentDataList.clear();
    for (auto& hero : PlayerDatas::playerHeroDataList) hero->set_heroLevel(PlayerDatas::playerLevel());
    bool any = true;
    for (auto _ : state) {
        any = PlayerHeroPanel::ShowRedPointOnStartGamePanel();
        benchmark::DoNotOptimize(any);
    }
    state.counters["dot"] = any ? 1 : 0;
    PlayerDatas::playerOrdinaryItemDatas = items;
    PlayerDatas::playerEquipmentDataList = pieces;
}
BENCHMARK(BM_HeroRedDotNothingToDo)->Unit(benchmark::kMicrosecond);

}  // namespace
