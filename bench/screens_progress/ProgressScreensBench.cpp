// The dungeon hub and the progress screens with a late-game save: opening each one (its whole rebuild
// included) and one frame of the dungeon hub with its countdowns, update and draw, headless.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "screens/campaign/GodDomainConqueredPanel.h"
#include "screens/progress/RoadOfGuidancePanel.h"
#include "screens/progress/SanctuaryPanel.h"
#include "screens/progress/TowerSkinPanel.h"
#include "support/LateGamePlayer.h"
#include "support/ScreenScene.h"
#include "support/WindowFrames.h"

namespace {

struct Scene {
    Scene() : scene("fk_progress_bench_") {
        fktest::FillLateGamePlayer();
        // Half the attempts used, so every card counts down.
        for (const auto& [type, d] : PlayerDatas::playerDungonsDatas) GameCore::DoStartDungeonsBattle(type, false);
    }
    fktest::ScreenScene scene;
};

void OpenScreen(benchmark::State& state, const char* name) {
    Scene s;
    engine::ScreenStack& stack = s.scene.Stack();
    stack.Get(name);  // built once, as in the game
    for (auto _ : state) {
        stack.Push(name);
        stack.Pop();
    }
}

void BM_OpenDungeonHub(benchmark::State& state) { OpenScreen(state, "GodDomainConqueredPanel"); }
void BM_OpenTaskList(benchmark::State& state) { OpenScreen(state, "RoadOfGuidancePanel"); }
void BM_OpenSanctuary(benchmark::State& state) { OpenScreen(state, "SanctuaryPanel"); }
void BM_OpenTowerSkins(benchmark::State& state) { OpenScreen(state, "TowerSkinPanel"); }
BENCHMARK(BM_OpenDungeonHub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTaskList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSanctuary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTowerSkins)->Unit(benchmark::kMicrosecond);

// One frame of the open dungeon hub: its end-of-frame refresh of the five cards, then a draw.
void BM_DungeonHubFrame(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("GodDomainConqueredPanel", engine::ScreenArgs(2));
    s.scene.Frames(2);
    for (auto _ : state) {
        s.scene.App().RunFrame();
        s.scene.App().Draw();
    }
}
BENCHMARK(BM_DungeonHubFrame)->Unit(benchmark::kMicrosecond);

// A second of frames (60) as a window runs them: every frame is updated and probed, and drawn only when
// its picture changed (the countdowns move once a second), reported per frame.
void BM_DungeonHubFrameAsAWindowDrawsIt(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("GodDomainConqueredPanel", engine::ScreenArgs(2));
    s.scene.Frames(2);
    fktest::WindowFrames window(s.scene);
    for (auto _ : state) window.RunSecond();
    window.Report(state);
}
BENCHMARK(BM_DungeonHubFrameAsAWindowDrawsIt)->Unit(benchmark::kMillisecond);

// The frame without the draw: input, updates, routines (the cards' refresh among them).
void BM_DungeonHubUpdate(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("GodDomainConqueredPanel", engine::ScreenArgs(2));
    s.scene.Frames(2);
    for (auto _ : state) s.scene.App().RunFrame();
}
BENCHMARK(BM_DungeonHubUpdate)->Unit(benchmark::kMicrosecond);

// The refresh alone, without drawing.
void BM_DungeonHubRefresh(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("GodDomainConqueredPanel", engine::ScreenArgs(2));
    auto* hub = s.scene.Stack().Find<GodDomainConqueredPanel>();
    for (auto _ : state) hub->RefreshCards();
}
BENCHMARK(BM_DungeonHubRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
