/*
 * Checks how things change over time: tweens run as routines, smoothing functions, events raised
 * while their listener list changes, and the order of steps within a frame. Most tests advance the
 * app by whole frames of 1/60 second, so the expected values follow from frame counts. The last
 * two cover touch input and an app with a real window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "TestApp.h"
#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

using namespace engine;
using enginetest::AppTest;

TEST_F(AppTest, MoveToGoesAtFixedSpeedOnItsClock) {
    Node* a = Root().CreateChild("Scaled");
    Node* b = Root().CreateChild("Unscaled");
    a->StartRoutine(MoveTo(*a, {120, 0}, 60.0f));
    // The other mover uses the default clock, which follows the time scale; this one ignores it.
    b->StartRoutine(MoveTo(*b, {120, 0}, 60.0f, TimeMode::Unscaled));
    app->RunFrames(60);  // one second
    EXPECT_NEAR(a->LocalPosition().x, 60.0f, 1e-2f);
    Time::SetTimeScale(0.0f);
    app->RunFrames(30);
    EXPECT_NEAR(a->LocalPosition().x, 60.0f, 1e-2f);   // frozen
    EXPECT_NEAR(b->LocalPosition().x, 90.0f, 1e-2f);   // unscaled keeps going
    Time::SetTimeScale(2.0f);
    // 40 frames at double speed would carry the first node 80 units, from 60 to 140, and the
    // second 40, from 90 to 130. Both are stopped at the target.
    app->RunFrames(40);
    EXPECT_FLOAT_EQ(a->LocalPosition().x, 120.0f);  // arrives exactly and stops
    EXPECT_FLOAT_EQ(b->LocalPosition().x, 120.0f);
}

TEST_F(AppTest, FadeAndScaleOverTime) {
    Node* n = Root().CreateChild("N");
    n->StartRoutine(FadeTo(*n, 0.0f, 0.5f));
    n->StartRoutine(ScaleTo(*n, {2, 2}, 1.0f));
    // 15 frames are 0.25 seconds: half of the fade, so alpha is 0.5, and a quarter of the scaling
    // from 1 to 2, so 1.25. Both routines run on the same node at once.
    app->RunFrames(15);
    EXPECT_NEAR(n->Alpha(), 0.5f, 1e-3f);
    EXPECT_NEAR(n->LocalScale().x, 1.25f, 1e-3f);
    app->RunFrames(60);
    EXPECT_FLOAT_EQ(n->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(n->LocalScale().x, 2.0f);
}

TEST(MotionTest, SmoothDampSettlesWithoutOvershoot) {
    // The velocity v is updated by the calls and has to be carried from one to the next.
    float v = 0, x = 0;
    float maxSeen = 0;
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 10.0f, v, 0.3f, 1.0f / 60.0f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_LE(maxSeen, 10.0f + 1e-4f);
    // The distance is 5, so a step of 2 covers 2/5 of (3, 4). The step of 9 below is longer than
    // the way and ends exactly on the target.
    EXPECT_EQ(MoveTowards(Vec2{0, 0}, Vec2{3, 4}, 2.0f), Vec2(1.2f, 1.6f));
    EXPECT_EQ(MoveTowards(Vec2{0, 0}, Vec2{3, 4}, 9.0f), Vec2(3, 4));
}

TEST(EventTest, ListenersMayRemoveThemselvesWhileRaised) {
    Event<int> ev;
    std::vector<std::string> log;
    // Declared ahead of the listener because the lambda captures it by reference; the id is filled
    // in before the first Invoke.
    Event<int>::ListenerId self = 0;
    ev.AddListener([&](int v) { log.push_back("a" + std::to_string(v)); });
    self = ev.AddListener([&](int v) {
        log.push_back("b" + std::to_string(v));
        // The listener goes on running after removing itself, so the event must keep its function
        // alive until it returns.
        ev.RemoveListener(self);
        ev.AddListener([&](int w) { log.push_back("c" + std::to_string(w)); });
    });
    ev.Invoke(1);
    ev.Invoke(2);
    // The listener added during the first raise is not called in that same raise, so there is no
    // c1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "c2"}));
}

TEST_F(AppTest, FrameOrderIsInputUpdateRoutinesEndOfFrameDestroy) {
    std::vector<std::string> log;
    Node* btn = Root().CreateChild("Btn");
    btn->AddComponent<Image>();
    btn->AddComponent<Button>()->onClick.AddListener([&] { log.push_back("click"); });
    struct Probe : ComponentOf<Probe> {
        std::vector<std::string>* log;
        void Update(const FrameTime&) override { log->push_back("update"); }
        void OnDetach() override { log->push_back("destroyed"); }
    };
    Node* probe = Root().CreateChild("Probe");
    // Update and OnDetach use the pointer without a check, so it is set before the first frame.
    probe->AddComponent<Probe>()->log = &log;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the routine; a temporary would leave them dangling.
    auto routine = [&]() -> Routine {
        co_await NextFrame();
        log.push_back("routine");
        co_await EndOfFrame();
        log.push_back("end-of-frame");
        probe->Destroy();
        // Destroy only marks the node for removal, so it still exists here and OnDetach logs after
        // this entry.
        log.push_back(probe->IsDestroyed() ? "gone-now" : "still-there");
    };
    Root().StartRoutine(routine());
    app->PointerDownScreen(app->ScreenPointOf(*btn));
    app->PointerUpScreen(app->ScreenPointOf(*btn));
    app->RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"click", "update", "routine", "end-of-frame", "still-there",
                                             "destroyed"}));
}

TEST_F(AppTest, TouchActsLikeTheMouse) {
    int clicks = 0;
    Node* btn = Root().CreateChild("Btn");
    btn->SetSizeDelta({200, 200});
    btn->AddComponent<Image>();
    btn->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // The centre of the screen in normalised touch coordinates.
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.fingerId = 3;
    down.tfinger.x = 0.5f;
    down.tfinger.y = 0.5f;
    SDL_Event up = down;
    up.type = SDL_FINGERUP;
    app->Input().Push(down);
    app->RunFrame();
    // Finger 3 is tracked as pointer 4, its id plus one.
    EXPECT_TRUE(app->Input().IsPointerDown(4));
    app->Input().Push(up);
    // The mouse events SDL makes up from touches are ignored (no double click).
    SDL_Event synth{};
    synth.type = SDL_MOUSEBUTTONUP;
    synth.button.which = SDL_TOUCH_MOUSEID;
    synth.button.button = SDL_BUTTON_LEFT;
    app->Input().Push(synth);
    app->RunFrame();
    EXPECT_EQ(clicks, 1);
}

TEST(WindowTest, WindowedAppRunsWhereAVideoDriverExists) {
    AppConfig c;
    c.width = 320;
    c.height = 180;
    c.vsync = false;
    App app(c);
    // A machine without a usable video driver skips the test rather than failing it.
    if (!app.Ok()) GTEST_SKIP() << "no video: " << app.Error();
    Node* n = app.Root().CreateChild("Box");
    n->AddComponent<Image>();
    app.RunFrames(3);
    EXPECT_NEAR(app.GetCanvas().ScaleFactor(), 320.0f / 1920.0f, 1e-4f);
}
