// The renderer keeps SDL state (picture tints, the clip rect, solid colour pictures) between draws to save
// work; these checks make sure what is drawn never depends on what was drawn before.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>

#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "support/SoftwareCanvas.h"

using namespace engine;

namespace {

// A software renderer over its own surface.
struct Canvas64 : fktest::SoftwareCanvas {
    Canvas64() : SoftwareCanvas(64, 64) {}
};

// Solid white, so a tinted copy reads back as the tint itself and an untinted one as 0xFFFFFFFF.
TexturePtr White(int size) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
    return MakeTexture(s);
}

// With no transform, the rects in these tests are given directly in canvas pixels.
const Affine2D kScreen = Affine2D::Identity();

}  // namespace

TEST(RendererStateTest, OpaqueFillsWriteTheExactColourAtEveryWidth) {
    struct Case {
        Rect r;
        Color c;
        std::uint32_t expect;
    };
    const Case cases[] = {
        {{0, 0, 40, 10}, Color::FromRGBA(0x336699FF), 0xFF336699u},  // wide: the stretched solid picture
        {{0, 0, 6, 10}, Color::FromRGBA(0xC08040FF), 0xFFC08040u},   // narrow: the plain fill
        {{2.4f, 0, 47.2f, 10}, Color::FromRGBA(0x10E0F0FF), 0xFF10E0F0u},
    };
    for (const Case& c : cases) {
        Canvas64 cv;
        cv.R().Clear(Color(0, 0, 0, 1));
        cv.R().FillRect(kScreen, c.r, c.c);
        // Edges are expected on the nearest whole pixel. For the third case, 2.4 gives 2 and 2.4 +
        // 47.2 = 49.6 gives 50, so pixels 2 to 49 are filled and 50 is the first still black.
        int x0 = static_cast<int>(std::floor(c.r.x + 0.5f)), x1 = static_cast<int>(std::floor(c.r.x + c.r.w + 0.5f));
        EXPECT_EQ(cv.At(x0, 5), c.expect);
        EXPECT_EQ(cv.At(x1 - 1, 5), c.expect);
        EXPECT_EQ(cv.At(x1, 5), 0xFF000000u);
        EXPECT_EQ(cv.At(x0, 10), 0xFF000000u);
    }
}

TEST(RendererStateTest, OverwriteModeWritesAlphaForSolidAndSeeThroughFills) {
    Canvas64 cv;
    cv.R().SetOverwrite(true);
    // Covers the whole canvas without a Clear before it; rows 16 and below get no later fill, so
    // they must still read as zero at the end.
    cv.R().FillRect(kScreen, {0, 0, 64, 64}, Color(0, 0, 0, 0));
    cv.R().FillRect(kScreen, {0, 0, 40, 8}, Color::FromRGBA(0xFF0000FF));
    cv.R().FillRect(kScreen, {0, 8, 40, 8}, Color::FromRGBA(0x00FF0080));
    EXPECT_EQ(cv.At(20, 4), 0xFFFF0000u);
    // The shift keeps only the alpha byte, so the colour stored beside it is not checked here.
    EXPECT_EQ(cv.At(20, 12) >> 24, 0x80u);
    EXPECT_EQ(cv.At(20, 30), 0x00000000u);
}

TEST(RendererStateTest, TintOfOneDrawDoesNotLeakIntoTheNext) {
    TexturePtr tex = White(8);
    Canvas64 cv;
    cv.R().Clear(Color(0, 0, 0, 1));
    cv.R().DrawTexture(kScreen, *tex, {0, 0, 16, 16}, Color(1, 0, 0, 1));
    cv.R().DrawTexture(kScreen, *tex, {16, 0, 16, 16});
    // The turned square is centred on (48, 8), so that pixel lies inside it at any angle.
    Affine2D turned = Affine2D::TRS({48, 8}, 30.0f, {1, 1});
    cv.R().DrawTexture(kScreen, *tex, {32, 16, 16, 16}, Color(0, 0, 1, 1));
    cv.R().DrawTexture(turned, *tex, {-4, -4, 8, 8});  // triangles, untinted, after a tinted copy
    EXPECT_EQ(cv.At(8, 8), 0xFFFF0000u);
    EXPECT_EQ(cv.At(24, 8), 0xFFFFFFFFu);
    EXPECT_EQ(cv.At(40, 24), 0xFF0000FFu);
    EXPECT_EQ(cv.At(48, 8), 0xFFFFFFFFu);
}

TEST(RendererStateTest, ClipHoldsAfterAClearAndAcrossRepeatedPushes) {
    Canvas64 cv;
    // The second pass clears after clips were pushed and popped, then pushes the same rect again.
    // If the renderer took that clip as still set when it was not, white would reach x = 40,
    // beyond the clip's right edge at 32.
    for (int frame = 0; frame < 2; ++frame) {
        cv.R().Clear(Color(0, 0, 0, 1));
        for (int item = 0; item < 3; ++item) {
            cv.R().PushClip({0, 0, 32, 64});
            cv.R().FillRect(kScreen, {0, static_cast<float>(item * 10), 64, 8}, Color(1, 1, 1, 1));
            cv.R().PopClip();
        }
        // Reaches x = 60 only if the last PopClip really lifted the clip.
        cv.R().FillRect(kScreen, {0, 40, 64, 8}, Color(0, 1, 0, 1));  // unclipped
        SCOPED_TRACE(frame);
        EXPECT_EQ(cv.At(10, 4), 0xFFFFFFFFu);
        EXPECT_EQ(cv.At(40, 4), 0xFF000000u);
        EXPECT_EQ(cv.At(40, 24), 0xFF000000u);
        EXPECT_EQ(cv.At(60, 44), 0xFF00FF00u);
    }
}
