/*
 * Draws small scenes in a headless app, reads the frame back and checks chosen pixels. Each test
 * builds an app, adds nodes and components, sets their fields, calls Draw, and only then takes a
 * Pixels snapshot, which later drawing does not change. Most tests use a 64x64 canvas; the
 * spotlight test uses 200x200 and scans the whole frame. Sample points sit away from edges, so
 * blending there does not decide a result.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "TestApp.h"
#include "engine/Texture.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Shape.h"
#include "engine/widgets/Text.h"

using namespace engine;

namespace {

// A 64x64 headless app whose canvas is 64x64 layout units.
std::unique_ptr<App> SmallApp() {
    auto app = std::make_unique<App>(enginetest::HeadlessConfig(64, 64));
    // The reference resolution equals the window size, so one layout unit is one pixel and tests
    // can work out sample points directly from layout sizes.
    app->GetCanvas().scaler.referenceResolution = {64, 64};
    app->GetCanvas().Apply();
    return app;
}

// Owns the surface returned by ReadPixels and frees it at the end of its scope. The picture is
// taken in the constructor, so build it after Draw.
class Pixels {
public:
    explicit Pixels(App& app) : s_(app.GetRenderer().ReadPixels()) {}
    ~Pixels() { SDL_FreeSurface(s_); }
    std::uint32_t At(int x, int y) const {
        // Pitch counts bytes and a pixel takes four, hence the division to step by rows. The mask
        // drops the top byte, leaving 0xRRGGBB for comparisons. Coordinates are not checked and
        // must lie inside the surface.
        return static_cast<const std::uint32_t*>(s_->pixels)[y * (s_->pitch / 4) + x] & 0xFFFFFFu;
    }

private:
    SDL_Surface* s_;
};

// Left half red, right half blue.
TexturePtr TwoColours() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) p[y * (s->pitch / 4) + x] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    }
    return MakeTexture(s);
}

Image* FullImage(App& app, Color c) {
    Node* n = app.Root().CreateChild("Img");
    n->Stretch();
    auto* img = n->AddComponent<Image>();
    img->color = c;
    return img;
}

}  // namespace

TEST(DrawTest, FillAmountsCoverTheRightPart) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        // sample points (screen, y down) expected filled / empty
        std::vector<std::pair<int, int>> filled, empty;
    };
    // Horizontal origin 1 fills from the right: a quarter of 64 is 16 pixels, so x = 60 is white
    // and x = 40 is not. Vertical origin 0 fills from the bottom, so at one half y = 40 is white
    // and y = 20 is not.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.5f, {{10, 32}, {30, 10}}, {{40, 32}, {60, 60}}},
        {FillMethod::Horizontal, 1, 0.25f, {{60, 32}}, {{40, 32}, {10, 32}}},
        {FillMethod::Vertical, 0, 0.5f, {{10, 50}, {50, 40}}, {{10, 20}, {50, 5}}},
        // from the top, clockwise, a quarter: the top-right quadrant
        {FillMethod::Radial360, 2, 0.25f, {{40, 10}, {60, 30}}, {{20, 10}, {40, 50}, {10, 50}}},
        // from the bottom, clockwise, a half: the left half
        {FillMethod::Radial360, 0, 0.5f, {{10, 10}, {10, 50}}, {{50, 10}, {50, 50}}},
        {FillMethod::Radial360, 2, 0.0f, {}, {{40, 10}, {20, 50}}},
    };
    for (const Case& c : cases) {
        auto app = SmallApp();
        auto* img = FullImage(*app, Color(1, 1, 1, 1));
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        app->Draw();
        Pixels px(*app);
        for (auto [x, y] : c.filled) EXPECT_EQ(px.At(x, y), 0xFFFFFFu) << int(c.method) << " " << x << "," << y;
        // The background comes from the headless configuration, so an empty point is only required
        // not to be white.
        for (auto [x, y] : c.empty) EXPECT_NE(px.At(x, y), 0xFFFFFFu) << int(c.method) << " " << x << "," << y;
    }
}

TEST(DrawTest, NegativeXScaleMirrorsPictures) {
    for (bool mirrored : {false, true}) {
        auto app = SmallApp();
        auto* img = FullImage(*app, Color(1, 1, 1, 1));
        img->SetTexture(TwoColours());
        if (mirrored) img->GetNode().SetLocalScale({-1, 1});
        app->Draw();
        Pixels px(*app);
        // The 16-pixel texture is stretched over 64, four screen pixels per column. x = 8 falls in
        // column 2 (red) and x = 56 in column 14 (blue); mirroring about the middle swaps them.
        EXPECT_EQ(px.At(8, 32), mirrored ? 0x0000FFu : 0xFF0000u);
        EXPECT_EQ(px.At(56, 32), mirrored ? 0xFF0000u : 0x0000FFu);
    }
}

TEST(DrawTest, RotatedPictureTakesTheTransformedPlace) {
    auto app = SmallApp();
    Node* n = app->Root().CreateChild("Bar");
    n->SetSizeDelta({60, 8});
    n->SetRotation(90);  // now a vertical bar
    auto* img = n->AddComponent<Image>();
    img->SetTexture(TwoColours());
    app->Draw();
    Pixels px(*app);
    // The picture's left (red) end turns to the bottom of the screen.
    EXPECT_EQ(px.At(32, 58), 0xFF0000u);
    EXPECT_EQ(px.At(32, 6), 0x0000FFu);
    // Unrotated, the bar would span x 2 to 62 and cover this point in red; turned, it spans only x
    // 28 to 36.
    EXPECT_NE(px.At(8, 32), 0xFF0000u);
}

TEST(DrawTest, GreyMaterialAndMissingPictures) {
    auto app = SmallApp();
    auto* img = FullImage(*app, Color(1, 1, 1, 1));
    img->SetTexture(TwoColours());
    img->grey = true;
    app->Draw();
    {
        Pixels px(*app);
        std::uint32_t left = px.At(8, 32);
        // The source here is pure red, so three equal channels show that the colour was really
        // removed.
        EXPECT_EQ(left & 0xFF, (left >> 8) & 0xFF);
        EXPECT_EQ(left & 0xFF, (left >> 16) & 0xFF);
    }
    // A path that gives no picture draws nothing at all (not a white box).
    img->SetPicture("NoSuchFolder/NoSuchPicture");
    // The image colour is still white, so a fallback box would show up as pure white at the
    // centre.
    app->Draw();
    Pixels px(*app);
    EXPECT_NE(px.At(32, 32), 0xFFFFFFu);
}

TEST(DrawTest, GroupAlphaFadesTheSubtree) {
    auto app = SmallApp();
    // The image itself is opaque white, so only the alpha inherited from the root can hide it.
    app->Root().SetAlpha(0.0f);
    FullImage(*app, Color(1, 1, 1, 1));
    app->Draw();
    Pixels px(*app);
    EXPECT_NE(px.At(32, 32), 0xFFFFFFu);
}

TEST(DrawTest, CachedShapesMatchDirectDrawing) {
    // A translucent rounded panel with an outline: the fill shows the background through it, not the
    // outline colour, whether drawn straight or through the rotated path.
    std::uint32_t centre[2], corner[2];
    // Pass 0 is upright; pass 1 turns by a thousandth of a degree, enough to count as rotated but
    // moving the panel's corners by far less than a pixel, so both passes should look alike.
    for (int pass = 0; pass < 2; ++pass) {
        auto app = SmallApp();
        Node* n = app->Root().CreateChild("Panel");
        n->SetSizeDelta({48, 48});
        if (pass == 1) n->SetRotation(1e-3f);
        auto* s = n->AddComponent<Shape>();
        s->color = Color(0.2f, 0.4f, 0.8f, 0.8f);
        s->outlineWidth = 3;
        s->outlineColor = Color(1, 1, 1, 1);
        s->cornerRadius = 10;
        app->Draw();
        Pixels px(*app);
        centre[pass] = px.At(32, 32);
        // The panel spans 8 to 56, with its corner arc centred on (18, 18). This pixel's centre is
        // about 12 away from there, beyond the radius of 10.
        corner[pass] = px.At(9, 9);  // outside the rounded corner
    }
    // Channels are compared one by one, since packed values can mislead: 0x0100 and 0x00FF differ
    // by 1 as numbers but by 255 in blue.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int sh : {0, 8, 16}) {
            int d = int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF);
            if (d < -3 || d > 3) return false;
        }
        return true;
    };
    // For the blue limit below: the fill alone gives about 0.8 * 204 = 163, and white showing
    // through the remaining 20% would add 51, making 214, above 0xC8 (200).
    EXPECT_TRUE(near(centre[0], centre[1])) << std::hex << centre[0] << " " << centre[1];
    // 80% of (0.2, 0.4, 0.8) over the dark background, no white from the outline below.
    EXPECT_LT(centre[0] & 0xFF, 0xC8u);
    EXPECT_TRUE(near(corner[0], corner[1])) << std::hex << corner[0] << " " << corner[1];
}

TEST(DrawTest, SpotlightCoverIsSolidAroundAClearHole) {
    for (auto shape : {SpotlightMask::Shape::Circle, SpotlightMask::Shape::Rect}) {
        AppConfig c = enginetest::HeadlessConfig(200, 200);
        // White behind a black cover makes both errors visible: a leak is not black, and a covered
        // hole is not white.
        c.clearColor = Color(1, 1, 1, 1);
        App app(c);
        app.GetCanvas().scaler.referenceResolution = {200, 200};
        app.GetCanvas().Apply();
        Node* g = app.Root().CreateChild("Guide");
        g->Stretch();
        auto* m = g->AddComponent<SpotlightMask>();
        m->coverColor = Color(0, 0, 0, 1);
        m->showHoleEdge = false;
        // Deliberately off the pixel grid.
        if (shape == SpotlightMask::Shape::Circle) m->SetHoleCircle({10.3f, -5.7f}, 40.2f);
        else m->SetHoleRect({-29.9f, -45.9f, 80.4f, 80.4f});
        app.Draw();
        Pixels px(app);
        int leaks = 0, covered = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Layout y points up and screen y down, so the hole centre (10.3, -5.7) lands at
                // 100 + 10.3 and 100 + 5.7. The rectangle has the same centre: -29.9 + 40.2 =
                // 10.3. Adding 0.5 measures from pixel centres.
                float dx = static_cast<float>(x) + 0.5f - 110.3f, dy = static_cast<float>(y) + 0.5f - 105.7f;
                // Straight-line distance suits the circle and the larger axis distance suits the
                // square, so both shapes have their edge at d = 40.2.
                float d = shape == SpotlightMask::Shape::Circle ? std::sqrt(dx * dx + dy * dy)
                                                                : std::max(std::fabs(dx), std::fabs(dy));
                // Pixels between 38.5 and 41.5 are not judged, because the off-grid edge may blend
                // there.
                if (d > 41.5f && px.At(x, y) != 0) ++leaks;
                if (d < 38.5f && px.At(x, y) != 0xFFFFFFu) ++covered;
            }
        }
        // Counting first gives one failure per shape instead of one for each bad pixel.
        EXPECT_EQ(leaks, 0) << int(shape);
        EXPECT_EQ(covered, 0) << int(shape);
    }
}
