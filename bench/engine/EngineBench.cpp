// Frame costs of the engine core, headless: update + draw of a 2 000-node scene, routine resumption,
// one scheduler's phases on their own, hit testing and text rebuilding.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Shape.h"
#include "engine/widgets/Text.h"

using namespace engine;

// Heap allocations so far (AllocCounter.cpp), to report how many one frame makes.
extern std::atomic<long long> g_allocs;

namespace {

AppConfig Headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    AppConfig c;
    c.headless = true;
    c.width = 1920;
    c.height = 1080;
    return c;
}

struct Spin : ComponentOf<Spin> {
    void Update(const FrameTime& t) override { Owner()->SetRotation(Owner()->Rotation() + 30.0f * t.deltaTime); }
};

// 400 cells of 5 nodes: frame (Shape), icon (Image), count (Text), badge (Image, spinning), cover.
void BuildScene(App& app) {
    Node& root = app.Root();
    for (int i = 0; i < 400; ++i) {
        Node* cell = root.CreateChild("Cell" + std::to_string(i));
        cell->SetSizeDelta({80, 80});
        cell->SetAnchoredPosition({-900.0f + static_cast<float>(i % 20) * 90.0f, 480.0f - static_cast<float>(i / 20) * 50.0f});
        auto* s = cell->AddComponent<Shape>();
        s->color = Color::FromRGBA(0x33597FFF);
        s->outlineWidth = 3;
        cell->AddComponent<Button>();
        Node* icon = cell->CreateChild("Icon");
        icon->SetSizeDelta({60, 60});
        icon->AddComponent<Image>()->color = Color(0.4f, 0.7f, 1.0f, 1.0f);
        Node* count = cell->CreateChild("Count");
        count->SetSizeDelta({80, 24});
        count->SetAnchoredPosition({0, -28});
        count->AddComponent<Text>("x" + std::to_string(i), 18);
        Node* badge = cell->CreateChild("Badge");
        badge->SetSizeDelta({16, 16});
        badge->SetAnchoredPosition({30, 30});
        badge->AddComponent<Image>()->color = Color(1, 0.8f, 0.2f, 1);
        badge->AddComponent<Spin>();
        Node* cd = cell->CreateChild("Cooldown");
        cd->SetSizeDelta({76, 76});
        auto* img = cd->AddComponent<Image>();
        img->color = Color(0, 0, 0, 0.5f);
        img->fillMethod = FillMethod::Radial360;
        img->fillAmount = 0.35f;
        img->raycastTarget = false;
    }
}

void BM_UpdateAndDraw2000Nodes(benchmark::State& state) {
    App app(Headless());
    BuildScene(app);
    app.RunFrame();
    app.Draw();  // warm the text cache
    long long before = g_allocs.load();
    for (auto _ : state) {
        app.RunFrame();
        app.Draw();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocs.load() - before) / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(app.GetRenderer().DrawCalls());
}
BENCHMARK(BM_UpdateAndDraw2000Nodes)->Unit(benchmark::kMillisecond);

void BM_Update2000NodesNoDraw(benchmark::State& state) {
    App app(Headless());
    BuildScene(app);
    app.RunFrame();
    for (auto _ : state) app.RunFrame();
}
BENCHMARK(BM_Update2000NodesNoDraw)->Unit(benchmark::kMicrosecond);

Routine Ticker(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}

Routine Waiter(int& counter) {
    for (;;) {
        co_await WaitSeconds(0.05f);
        ++counter;
    }
}

void BM_Resume1000Routines(benchmark::State& state) {
    App app(Headless());
    int counter = 0;
    for (int i = 0; i < 1000; ++i) app.Root().StartRoutine(state.range(0) == 0 ? Ticker(counter) : Waiter(counter));
    app.RunFrame();
    long long before = g_allocs.load();
    for (auto _ : state) app.RunFrame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocs.load() - before) / static_cast<double>(state.iterations());
    state.counters["resumed_per_frame"] = benchmark::Counter(static_cast<double>(counter) / static_cast<double>(state.iterations() + 1));
}
BENCHMARK(BM_Resume1000Routines)->Arg(0)->Arg(1)->ArgName("wait_seconds")->Unit(benchmark::kMicrosecond);

// One scheduler driven on its own, as a fixed-step simulation drives its own: most routines go on at the
// end of every frame, one in ten waits half a second at a time, and short-lived hosted routines come and
// go (one started every fourth frame to end by itself 20 frames later; every fourth frame one of them is
// stopped early through its host, and every frame a host that has nothing is told to stop its routines).
Routine EveryEndOfFrame(int& counter) {
    for (;;) {
        co_await EndOfFrame();
        ++counter;
    }
}

Routine HalfSeconds(int& counter) {
    for (;;) {
        co_await WaitSeconds(0.5f);
        ++counter;
    }
}

Routine ShortLived(int& counter) {
    for (int i = 0; i < 20; ++i) {
        co_await EndOfFrame();
        ++counter;
    }
}

void BM_SchedulerStep(benchmark::State& state) {
    RoutineScheduler sched;
    const int n = static_cast<int>(state.range(0));
    int counter = 0;
    RoutineHost idle;
    RoutineHost shots[4];
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 9) sched.Start(HalfSeconds(counter));
        else sched.Start(EveryEndOfFrame(counter));
    }
    FrameTime ft;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        ft.frameCount = frame;
        ft.time = ft.unscaledTime = static_cast<double>(frame) / 60.0;
        sched.BeginFrame(ft);
        if (frame % 4 == 0) sched.Start(ShortLived(counter), nullptr, &shots[(frame / 4) % 4]);
        sched.RunResumePhase();
        sched.RunEndOfFramePhase();
        if (frame % 4 == 2) sched.StopAllOn(&shots[(frame / 4 + 2) % 4]);
        sched.StopAllOn(&idle);
    }
    sched.StopAll();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SchedulerStep)->Arg(24)->Arg(1600)->Unit(benchmark::kNanosecond);

void BM_HitTest2000Nodes(benchmark::State& state) {
    App app(Headless());
    BuildScene(app);
    int i = 0;
    for (auto _ : state) {
        Vec2 p{static_cast<float>((i * 37) % 1920), static_cast<float>((i * 91) % 1080)};
        benchmark::DoNotOptimize(InputSystem::HitTest(app.Root(), p));
        ++i;
    }
}
BENCHMARK(BM_HitTest2000Nodes)->Unit(benchmark::kMicrosecond);

void BM_TextChangedEveryFrame(benchmark::State& state) {
    App app(Headless());
    Node* n = app.Root().CreateChild("Label");
    n->SetSizeDelta({600, 60});
    auto* t = n->AddComponent<Text>("", 32);
    int i = 0;
    for (auto _ : state) {
        t->SetText("伤害 " + std::to_string(i++));
        app.Draw();
    }
}
BENCHMARK(BM_TextChangedEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
