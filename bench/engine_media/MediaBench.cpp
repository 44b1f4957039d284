// Costs of the media parts on the frame path: animation stepping and drawing, trigger steps, number
// texts, and making generated pictures.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/media/AnimationView.h"
#include "engine/media/Format.h"
#include "engine/media/PlaceholderArt.h"
#include "engine/media/Trigger.h"

namespace {

// Times the media classes on their own, without an App: number formatting, stepping and drawing
// AnimationView objects, stepping a TriggerWorld and making pictures with PlaceholderArt. Each
// benchmark builds its own objects ahead of its loop and drops them at the end, so none depends on
// another having run. AnimationDraw is the common body of the two drawing benchmarks, which differ
// only in whether the Renderer is given the surface.
void BM_FormatSingle(benchmark::State& state) {
    float v = 0.123456f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::FormatSingle(v));
        v += 1.37f;
    }
}
BENCHMARK(BM_FormatSingle);

void BM_FormatRoundedSingle(benchmark::State& state) {
    float v = 0.123456f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::FormatRoundedSingle(v, 2));
        v += 1.37f;
    }
}
BENCHMARK(BM_FormatRoundedSingle);

// One 60 Hz step of N views, each looping its animation with two completion listeners.
void BM_AnimationAdvance(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<engine::AnimationView>> views;
    int completions = 0;
    for (int i = 0; i < n; ++i) {
        auto v = std::make_unique<engine::AnimationView>();
        // Both listeners add to the same counter, so each finished loop of a view counts twice.
        v->OnComplete().AddListener([&](const std::string&) { ++completions; });
        v->OnComplete().AddListener([&](const std::string&) { ++completions; });
        // Odd views loop "move" and even ones "idle", so the two animations are stepped in equal
        // numbers.
        v->Play(i % 2 ? "move" : "idle", true);
        views.push_back(std::move(v));
    }
    for (auto _ : state) {
        for (auto& v : views) v->Advance(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(completions);
    // Counts views, not steps, so the rates for 100 and 1000 views can be compared directly.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimationAdvance)->Arg(100)->Arg(1000);

// Drawing N figures into a 1280x720 software surface.
void AnimationDraw(benchmark::State& state, bool intoSurface) {
    const int n = static_cast<int>(state.range(0));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner block ends the Renderer and the views before the SDL renderer and surface
        // beneath them are destroyed.
        engine::Renderer renderer(sdl, intoSurface ? surface : nullptr);
        std::vector<std::unique_ptr<engine::AnimationView>> views;
        std::vector<engine::DrawContext> contexts;
        for (int i = 0; i < n; ++i) {
            auto v = std::make_unique<engine::AnimationView>();
            v->Play("move", true);
            // Each figure starts 0.05 s further into the animation than the one before, so they
            // are drawn in different poses; figure 20 is 1 s in.
            v->Advance(0.05f * static_cast<float>(i));
            views.push_back(std::move(v));
            engine::DrawContext ctx;
            // Scales to 0.66 and flips y, because screen rows count downwards. Figures stand 20 to
            // a row: number 45 lands at x = 60 + 5 * 60 = 360 and y = 200 + 2 * 120 = 440. With
            // 100 figures the last row is at y = 680, still inside the 720 high surface.
            ctx.toScreen = engine::Affine2D{0.66f, 0, 0, -0.66f, 60.0f + static_cast<float>(i % 20) * 60.0f,
                                            200.0f + static_cast<float>(i / 20) * 120.0f};
            contexts.push_back(ctx);
        }
        for (auto _ : state) {
            // Clearing the surface is part of each measured frame.
            renderer.Clear(engine::Color(0.2f, 0.3f, 0.4f, 1));
            for (int i = 0; i < n; ++i) views[static_cast<size_t>(i)]->Draw(renderer, contexts[static_cast<size_t>(i)]);
        }
        state.SetItemsProcessed(state.iterations() * n);
    }
    // The software renderer draws into the surface, so it has to go before the surface does.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
// Every shape through SDL's renderer.
void BM_AnimationDraw(benchmark::State& state) { AnimationDraw(state, false); }
BENCHMARK(BM_AnimationDraw)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// As the headless App draws: the renderer knows its surface and writes solid shapes into it directly.
void BM_AnimationDrawIntoSurface(benchmark::State& state) { AnimationDraw(state, true); }
BENCHMARK(BM_AnimationDrawIntoSurface)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// One trigger step with U units walking and P projectiles in flight.
void BM_TriggerStep(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0)), shots = static_cast<int>(state.range(1));
    // Declared before root, so the nodes and their shapes are destroyed while the world they were
    // given still exists.
    engine::TriggerWorld world;
    auto root = engine::Node::Create("Field");
    // A fixed seed puts the shapes in the same places on each run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-900, 900), y(-400, 250);
    std::vector<engine::Node*> moving;
    int contacts = 0;
    for (int i = 0; i < units + shots; ++i) {
        engine::Node* n = root->CreateChild("shape");
        n->SetLocalPosition(engine::Vec2(x(rng), y(rng)));
        auto* s = n->AddComponent<engine::TriggerShape>(&world);
        const bool shot = i >= units;
        s->radius = shot ? 6.0f : 30.0f;
        // Layer and mask are crossed: units sit on layer 1 and look for 2, shots sit on 2 and look
        // for 1. Neither kind looks for its own, so contacts are between a shot and a unit.
        s->layer = shot ? 2u : 1u;
        s->mask = shot ? 1u : 2u;
        s->OnEntered().AddListener([&](engine::TriggerShape&) { ++contacts; });
        // Only the shots are moved in the loop; the units keep their starting positions.
        if (shot) moving.push_back(n);
    }
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (size_t i = 0; i < moving.size(); ++i) {
            const engine::Vec3 p = moving[i]->LocalPosition();
            // Even shots go left and odd ones right, 13 per step.
            moving[i]->SetLocalPosition(engine::Vec2(p.x + 13.0f * ((i % 2) ? 1.0f : -1.0f), p.y));
            // p is the position before this step's move. A shot at 895 goes to 908 now, and on the
            // next step it is put back to x = 0, so the shots keep crossing the field however long
            // the benchmark runs.
            if (p.x > 900 || p.x < -900) moving[i]->SetLocalPosition(engine::Vec2(0, p.y));
        }
        world.Step();
    }
    benchmark::DoNotOptimize(contacts);
}
BENCHMARK(BM_TriggerStep)->Args({50, 20})->Args({300, 100})->Unit(benchmark::kMicrosecond);

void BM_PlaceholderPicture(benchmark::State& state, const char* path) {
    engine::PlaceholderArt art;
    for (auto _ : state) {
        // The caller owns the surface that Make returns, so it is freed in each iteration, inside
        // the measured time.
        SDL_Surface* s = art.Make(path);
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
}
BENCHMARK_CAPTURE(BM_PlaceholderPicture, icon, "UI/Icon/剑")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlaceholderPicture, button, "UI/Button/gold_400x88")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlaceholderPicture, large_panel, "UI/Panel/navy_850x450")->Unit(benchmark::kMillisecond);

}  // namespace
