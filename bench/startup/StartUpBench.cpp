// From nothing to the game's first frame, headless, as `frostknight --headless` does it: the display
// (a headless surface), the picture provider with the game's families, the start-up scene with its
// common panels, and the first frame (tables loaded, the consent panel opened on a new save).
//
//   first_frame        up to the end of the first frame (a headless run draws only when asked)
//   first_drawn_frame  the same and the first picture of it drawn (what a window shows first)
//   ..._cached         with the picture cache an earlier start left (iteration 1 fills it)
//
//   fk_bench_startup --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/media/PlaceholderArt.h"
#include "net/WebController.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/GameArt.h"
#include "shell/GameManager.h"
#include "shell/StartUp.h"
#include "support/TempDir.h"

namespace {

void StartUp(benchmark::State& state, bool draw, const std::string& cacheFolder = {}) {
    platform::Log::SetStderrEnabled(false);
    engine::Resources::SetRoot(FK_ASSETS_DIR);
    for (auto _ : state) {
        state.PauseTiming();
        WebController::Reset();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::playerSetData.reset();
        PlayerDatas::SetStore(nullptr);
        GameCore::SetServices(nullptr);
        auto folder = std::make_unique<fktest::TempDir>("fk_startup_");
        platform::Settings settings;
        // Nothing answers here: the probes fail in the background, the first frame does not wait.
        settings.Set(platform::Settings::kServerBaseUrl, "http://127.0.0.1:9/");
        settings.Set(platform::Settings::kTimeServiceUrl, "http://127.0.0.1:9/time");
        settings.Set(platform::Settings::kProbeUrlChina, "http://127.0.0.1:9/probe");
        settings.Set(platform::Settings::kProbeUrlWorld, "http://127.0.0.1:9/probe");
        std::optional<platform::KeyValueStore> store;
        store.emplace(folder->Path() / "frostknight.db");
        platform::HttpClient http;
        state.ResumeTiming();

        engine::AppConfig config;
        config.headless = true;
        config.width = 1280;
        config.height = 720;
        config.referenceResolution = {GameManager::kReferenceWidth, GameManager::kReferenceHeight};
        config.matchByAspect = true;
        {
            engine::App app(config);
            engine::PlaceholderArt art;
            RegisterGameArt(art);
            if (!cacheFolder.empty()) art.SetDiskCache(cacheFolder, "bench");
            art.Install();
            engine::Resources::ClearCache();
            GameServices services{&settings, &*store, &http};
            BuildStartUpScene(app.Root(), app.GetCanvas(), services);
            app.RunFrame();
            if (draw) app.Draw();
            state.PauseTiming();
            app.Root().DestroyAllChildren(true);
        }
        store.reset();
        folder.reset();
        state.ResumeTiming();
    }
    WebController::Reset();
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::SetStore(nullptr);
}

void BM_StartUpFirstFrame(benchmark::State& state) { StartUp(state, false); }
void BM_StartUpFirstDrawnFrame(benchmark::State& state) { StartUp(state, true); }
// The same with the picture cache of an earlier start (the slow pictures are loaded, not painted).
void BM_StartUpFirstDrawnFrameCached(benchmark::State& state) {
    fktest::TempDir cache("fk_startup_cache_");
    StartUp(state, true, cache.Str());
}
BENCHMARK(BM_StartUpFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpFirstDrawnFrameCached)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
