// Costs of the common panels, the sound controller, the item cell and the sound generator.
// Run headless: SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy fk_bench_panels
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/media/Audio.h"
#include "player/PlayerDatas.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "shell/PreGameItem.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/GameManager.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"
#include "shell/WaitPanel.h"
#include "soundgen/Synth.h"

namespace {

// One headless scene with the panels, made once for the whole run.
struct Scene {
    // The order here is the app first, then the GameManager node, the audio with its sound
    // controller, and the two panels. All of it is built before any timed loop starts, so set-up
    // cost stays out of the figures.
    Scene() {
        engine::AppConfig c;
        c.headless = true;
        c.width = 960;
        c.height = 540;
        app = std::make_unique<engine::App>(c);
        app->Root().CreateChild("GameManager")->AddComponent<GameManager>();
        audio = std::make_unique<engine::Audio>(engine::AudioOptions{"/nonexistent", engine::AudioBackend::Silent, 8});
        sound = SoundController::Create(app->Root(), audio.get());
        select = SelectPanel::Create(app->Root());
        prompt = PromptPanel::Create(app->Root());
        // Runs the app until the controller reports its sounds loaded, with 100 as the bound on
        // the wait, so that loading does not spill into the timed loops.
        app->RunUntil([this] { return sound->IsLoadingDone(); }, 100);
        auto item = std::make_unique<ItemData>();
        item->itemId = 72;
        item->itemName = "初级经验药水";
        item->itemQuality = enItemQuality::R;
        // Both cell benchmarks call SetDatas(72, ...), so this entry has to be in the shared item
        // table before they run.
        GameDatas::gameItemDatas.insert_or_assign(72, std::move(item));
        // Shared parent of the cells in both cell benchmarks. Each iteration empties it again, so
        // the next one starts from a bare row.
        row = app->Root().CreateChild("Row");
    }
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Audio> audio;
    // These four are plain pointers to things made under the app's root. Nothing here deletes
    // them, and they must not be used once app is gone.
    SoundController* sound = nullptr;
    SelectPanel* select = nullptr;
    PromptPanel* prompt = nullptr;
    engine::Node* row = nullptr;
};

Scene& TheScene() {
    // Built on the first call and kept until exit. Each benchmark that uses it calls this before
    // its loop, so the one that runs first pays for construction outside its timing.
    static Scene scene;
    return scene;
}

void BM_PlaySoundGuarded(benchmark::State& state) {
    SoundController& sound = *TheScene().sound;
    for (auto _ : state) {
        sound.PlaySound(enSoundType::Cj001, true);  // held back by the guard after the first
        sound.PlaySound(enSoundType::Cj012, false);
    }
    // Runs after the loop, so clearing what the two calls per iteration left behind is not timed.
    TheScene().audio->ClearRequests();
}
BENCHMARK(BM_PlaySoundGuarded);

void BM_PromptShowAndFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    int i = 0;
    for (auto _ : state) {
        // Text and flag vary independently, giving a cycle of six: the text changes every call,
        // while the flag is true at i = 0, 3, 6 and so on.
        scene.prompt->ShowPanel(i % 2 == 0 ? "金币不足！" : "成功提升英雄等级！", i % 3 == 0);
        ++i;
        // The frame is inside the loop, so the figure covers showing the prompt plus one update,
        // without a draw.
        scene.app->RunFrame();
    }
}
BENCHMARK(BM_PromptShowAndFrame);

void BM_SelectShowAndAnswer(benchmark::State& state) {
    Scene& scene = TheScene();
    int answered = 0;
    for (auto _ : state) {
        scene.select->ShowPanel("确认消耗30个战神碎片用以合成？", "取  消", "确  定",
                                            [&answered](int) { ++answered; }, false);
        // Answers at once, with no frame in between, so only the show and the click handling are
        // measured.
        scene.select->OnSelectButtonClick(1);
    }
    benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_SelectShowAndAnswer);

// A reward list of n cells made from the layout and filled, then destroyed.
void BM_ItemCellsFromLayout(benchmark::State& state) {
    Scene& scene = TheScene();
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            PreGameItem* cell = PreGameItem::Create(*scene.row);
            cell->SetDatas(72, i + 1);
        }
        // Teardown is part of the timed work. Without the flush in the same iteration, destroyed
        // cells could pile up and their cost would shift to a later one.
        scene.row->DestroyAllChildren(true);
        engine::Node::FlushDestroyed();
    }
    // Counts cells, not lists, so the rates for 10 and 50 cells can be compared directly.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ItemCellsFromLayout)->Arg(10)->Arg(50);

// The same list cloned from one template cell, as list screens do.
void BM_ItemCellsCloned(benchmark::State& state) {
    Scene& scene = TheScene();
    const auto n = static_cast<int>(state.range(0));
    engine::Node* holder = scene.app->Root().CreateChild("Templates");
    // Switched off before the template is made, so the template never sits under an active parent.
    holder->SetActive(false);
    PreGameItem* templ = PreGameItem::Create(*holder);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            engine::Node* copy = templ->Owner()->Instantiate(scene.row);
            // The component must be looked up on the copy; templ still points at the template's
            // own cell.
            copy->GetComponent<PreGameItem>()->SetDatas(72, i + 1);
        }
        scene.row->DestroyAllChildren(true);
        engine::Node::FlushDestroyed();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The library may call this function several times while it settles the iteration count, so
    // each call removes the holder it made.
    holder->DestroyImmediate();
    engine::Node::FlushDestroyed();
}
BENCHMARK(BM_ItemCellsCloned)->Arg(10)->Arg(50);

void BM_SynthesizeEffect(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(soundgen::Synthesize("Cj003"));
}
BENCHMARK(BM_SynthesizeEffect)->Unit(benchmark::kMillisecond);

void BM_SynthesizeMenuMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(soundgen::Synthesize("Yy001"));
}
BENCHMARK(BM_SynthesizeMenuMusic)->Unit(benchmark::kMillisecond);


// The game's generated pictures, one recipe each (what a first look at a screen costs per picture).
void BM_GamePicture(benchmark::State& state, const char* path) {
    // The recipes are registered once per call, ahead of the loop, which leaves only the making
    // and freeing of the picture in the figure.
    engine::PlaceholderArt art;
    RegisterGameArt(art);
    for (auto _ : state) {
        SDL_Surface* s = art.Make(path);
        benchmark::DoNotOptimize(s);
        // Make hands over a surface that the caller must free; skipping this would leak one
        // picture per iteration.
        SDL_FreeSurface(s);
    }
}
BENCHMARK_CAPTURE(BM_GamePicture, item_icon, "ItemImages/101")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GamePicture, damage_digit, "BattlePanel/Number/0/7")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GamePicture, tower, "BattlePanel/TowerSkin/1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GamePicture, vision_layer, "MapItemImages/0/VisionLayer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GamePicture, surface_layer, "MapItemImages/0/SurfaceLayer")->Unit(benchmark::kMillisecond);

}  // namespace
