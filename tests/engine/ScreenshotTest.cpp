/*
 * Renders scenes without a window and checks the pixels in two ways. One test builds the same
 * scene in two separate Apps and compares the saved PNG files byte for byte. The other draws a
 * single red square and reads pixels straight from the renderer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestApp.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using namespace engine;

namespace {

// Gives an empty string when the file cannot be opened, so callers need their own check that
// something was read.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small scene touching every drawing path: shapes, pictures, fills, text, clipping, spotlight.
void BuildScene(App& app) {
    Node& root = app.Root();
    Node* bg = root.CreateChild("Bg");
    bg->Stretch();
    bg->AddComponent<Image>()->color = Color::FromRGBA(0x203040FF);
    Node* radial = root.CreateChild("Cooldown");
    radial->SetAnchoredPosition({-200, 0});
    auto* img = radial->AddComponent<Image>();
    img->color = Color::FromRGBA(0x66CCFFFF);
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = 2;
    img->fillAmount = 0.3f;
    Node* bar = root.CreateChild("Bar");
    bar->SetSizeDelta({300, 30});
    bar->SetAnchoredPosition({100, -150});
    auto* b = bar->AddComponent<Image>();
    b->fillMethod = FillMethod::Horizontal;
    b->fillAmount = 0.6f;
    b->color = Color::FromRGBA(0xE0B040FF);
    Node* label = root.CreateChild("Label");
    label->SetSizeDelta({600, 80});
    label->SetAnchoredPosition({0, 180});
    auto* t = label->AddComponent<Text>();
    t->fontSize = 40;
    t->SetText("霜原白骑士 <color=#FFD070><b>+25%</b></color>");
    Node* clip = root.CreateChild("Clip");
    clip->SetSizeDelta({120, 60});
    clip->SetAnchoredPosition({250, 40});
    clip->AddComponent<Mask>();
    Node* big = clip->CreateChild("Big");
    // Much larger than its 120 by 60 parent and rotated, so it reaches past the mask on every
    // side.
    big->SetSizeDelta({400, 400});
    big->SetRotation(30);
    big->AddComponent<Image>()->color = Color(1, 0.3f, 0.3f, 0.8f);
    Node* spot = root.CreateChild("Spot");
    spot->Stretch();
    // The hole is centred on the same point as the radial image, which therefore shows through it.
    spot->AddComponent<SpotlightMask>()->SetHoleCircle({-200, 0}, 70);
}

}  // namespace

TEST(ScreenshotTest, SameSceneGivesTheSameBytes) {
    // The process id keeps test processes running side by side out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("fk_engine_shots_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string bytes[2];
    for (int run = 0; run < 2; ++run) {
        // A new App for each run, so no state from the first picture can reach the second.
        App app(enginetest::HeadlessConfig(640, 360));
        BuildScene(app);
        app.RunFrames(3);
        auto file = dir / ("shot" + std::to_string(run) + ".png");
        ASSERT_TRUE(app.SaveScreenshot(file.string()));
        bytes[run] = ReadAll(file);
    }
    // Two empty reads would compare equal, so the size is checked as well.
    EXPECT_GT(bytes[0].size(), 1000u);
    EXPECT_EQ(bytes[0], bytes[1]);
    if (!std::getenv("FK_KEEP_SHOTS")) std::filesystem::remove_all(dir);
}

TEST(ScreenshotTest, DrawsIntoTheHeadlessSurface) {
    App app(enginetest::HeadlessConfig(64, 64));
    app.GetCanvas().scaler.referenceResolution = {64, 64};
    // The scaler has to be applied again after the change; with a 64 by 64 reference on a 64 by 64
    // target, one layout unit is one pixel.
    app.GetCanvas().Apply();
    Node* n = app.Root().CreateChild("Red");
    n->SetSizeDelta({32, 32});
    n->SetAnchoredPosition({-16, 16});  // centred in the top-left quarter
    n->AddComponent<Image>()->color = Color(1, 0, 0, 1);
    app.Draw();
    SDL_Surface* s = app.GetRenderer().ReadPixels();
    ASSERT_NE(s, nullptr);
    // pitch is in bytes and a pixel takes four, hence the division to step by rows.
    auto px = [&](int x, int y) { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; };
    // The mask drops the top byte and keeps the three colour bytes. The square covers 0 to 31 on
    // both axes, so (16, 16) is inside it and (48, 48) is in the opposite quarter.
    EXPECT_EQ(px(16, 16) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NE(px(48, 48) & 0xFFFFFFu, 0xFF0000u);
    // The caller owns the surface that ReadPixels returns.
    SDL_FreeSurface(s);
}
