// A window whose picture does not change is not drawn again: the frame loop probes what it would draw
// and presents only a changed picture (or a window event, or twice a second). Runs in a window of SDL's
// dummy video driver, which draws with the software renderer like a virtual display does.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {

engine::AppConfig WindowConfig() {
    engine::AppConfig c;
    c.headless = false;
    c.width = 320;
    c.height = 180;
    c.vsync = false;
    c.fixedStepInWindow = true;  // frames advance by the fixed step, whatever the wall clock says
    return c;
}

TEST(IdleFrameTest, AnUnchangedPictureIsNotDrawnAgainAndAChangeIs) {
    engine::App app(WindowConfig());
    if (!app.Ok()) GTEST_SKIP() << "no window with this video driver: " << app.Error();
    engine::Node* box = app.Root().CreateChild("Box");
    box->SetSize({200, 100});
    box->AddComponent<engine::Image>()->color = engine::Color(0.2f, 0.5f, 0.9f, 1.0f);
    app.RunFrame();  // the first frame is always drawn
    EXPECT_TRUE(app.DrewLastFrame());
    const std::uint64_t drawn = app.FramesDrawn();
    for (int i = 0; i < 10; ++i) app.RunFrame();
    EXPECT_EQ(app.FramesDrawn(), drawn) << "nothing moved";
    EXPECT_EQ(app.FramesSkipped(), 10u);

    for (const auto& change : std::vector<std::function<void()>>{
             [&] { box->SetAnchoredPosition({5, 0}); },
             [&] { box->GetComponent<engine::Image>()->color = engine::Color(0.9f, 0.5f, 0.2f, 1.0f); },
             [&] { box->SetActive(false); },
         }) {
        change();
        app.RunFrame();
        EXPECT_TRUE(app.DrewLastFrame());
        app.RunFrame();
        EXPECT_FALSE(app.DrewLastFrame());
    }
}

TEST(IdleFrameTest, TheProbeDrawsNothingAndTellsPicturesApart) {
    engine::App app(WindowConfig());
    if (!app.Ok()) GTEST_SKIP() << "no window with this video driver: " << app.Error();
    engine::Node* label = app.Root().CreateChild("Label");
    label->SetSize({300, 60});
    auto* text = label->AddComponent<engine::Text>();
    text->SetText("霜原");
    engine::Renderer& r = app.GetRenderer();
    auto probe = [&] {
        r.BeginProbe();
        app.Draw();
        return r.EndProbe();
    };
    const std::uint64_t a = probe();
    EXPECT_EQ(probe(), a);
    text->SetText("白骑士");
    EXPECT_NE(probe(), a);
}

// A countdown's text changes to another of the same size every second; the new picture of the text may
// live where the old one was freed, so the probe must tell pictures apart by more than their address.
TEST(IdleFrameTest, ACountdownTickOfTheSameSizeIsDrawn) {
    engine::App app(WindowConfig());
    if (!app.Ok()) GTEST_SKIP() << "no window with this video driver: " << app.Error();
    engine::Node* label = app.Root().CreateChild("Countdown");
    label->SetSize({300, 60});
    auto* text = label->AddComponent<engine::Text>();
    text->SetText("00:09:59");
    app.RunFrame();
    app.RunFrame();
    EXPECT_FALSE(app.DrewLastFrame());
    for (const char* tick : {"00:09:58", "00:09:57", "00:09:56", "00:09:55", "00:09:54", "00:09:53"}) {
        text->SetText(tick);
        app.RunFrame();
        EXPECT_TRUE(app.DrewLastFrame()) << tick;
        app.RunFrame();
        EXPECT_FALSE(app.DrewLastFrame()) << tick;
    }
}

}  // namespace

namespace {

// A headless run picks the silent audio driver itself; a driver named by the player is kept.
TEST(HeadlessAudioTest, HeadlessRunsChooseTheSilentDriverUnlessOneIsNamed) {
    const char* before = SDL_getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    unsetenv("SDL_AUDIODRIVER");
    {
        engine::AppConfig c;
        c.headless = true;
        engine::App app(c);
        ASSERT_NE(SDL_getenv("SDL_AUDIODRIVER"), nullptr);
        EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "dummy");
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    {
        engine::AppConfig c;
        c.headless = true;
        engine::App app(c);
        EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "disk");
    }
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
