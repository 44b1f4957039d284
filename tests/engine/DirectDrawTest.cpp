// A renderer that knows the surface its software SDL renderer draws into writes opaque fills and shapes of
// one colour into it directly (see-through shapes blended by SDL's own blit). These checks draw the same things through both ways and need the same bytes:
// shapes of every kind and winding, slivers, shapes across the edges of the surface and of clips, blended
// drawing in between (the order of direct and SDL drawing holds), and the overwrite mode of pictures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/Renderer.h"
#include "support/SoftwareCanvas.h"

using namespace engine;

namespace {

constexpr int kW = 203, kH = 151;  // odd sizes: rows are not a multiple of any vector width

// A software renderer over its own surface, writing directly into it or only through SDL.
struct Target : fktest::SoftwareCanvas {
    explicit Target(bool direct) : SoftwareCanvas(kW, kH, direct) {}
};

// Draws the scene both ways; the first differing pixel is reported.
void ExpectSamePixels(const std::function<void(Renderer&)>& scene) {
    Target viaSdl(false), direct(true);
    scene(viaSdl.R());
    scene(direct.R());
    const auto a = viaSdl.Pixels(), b = direct.Pixels();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "pixel " << (i % kW) << "," << (i / kW) << ": SDL " << std::hex << a[i] << ", direct "
                          << b[i];
            return;
        }
    }
}

Color Opaque(std::mt19937& rng) {
    std::uniform_int_distribution<int> c(0, 255);
    return Color::FromRGBA((static_cast<std::uint32_t>(c(rng)) << 24) | (static_cast<std::uint32_t>(c(rng)) << 16) |
                           (static_cast<std::uint32_t>(c(rng)) << 8) | 0xFFu);
}

}  // namespace

TEST(DirectDrawTest, RandomConvexShapesMatchSdlInBothWindingsSolidAndSeeThrough) {
    ExpectSamePixels([](Renderer& r) {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> pos(-30.0f, 230.0f), rad(0.3f, 60.0f), ang(0.0f, 6.2831853f);
        std::uniform_int_distribution<int> sides(3, 24);
        r.Clear(Color(0, 0, 0, 1));
        for (int i = 0; i < 400; ++i) {
            const Vec2 c{pos(rng), pos(rng)};
            const float rx = rad(rng), ry = rad(rng), a0 = ang(rng);
            const int n = sides(rng);
            const bool clockwise = i % 2 == 0;
            std::vector<Vec2> pts;
            for (int k = 0; k < n; ++k) {
                const float t = a0 + (clockwise ? -1.0f : 1.0f) * 6.2831853f * static_cast<float>(k) / n;
                pts.push_back({c.x + std::cos(t) * rx, c.y + std::sin(t) * ry});
            }
            const Color colour = Opaque(rng);
            r.FillPolygon(Affine2D::Identity(), pts, i % 3 == 0 ? colour.WithAlpha(static_cast<float>(i % 7) / 7.0f) : colour);
        }
    });
}

TEST(DirectDrawTest, EveryShapeOfTheRendererMatchesSdlUnderClipsAndTurns) {
    struct Case {
        const char* name;
        std::function<void(Renderer&, const Affine2D&, Color)> draw;
    };
    const Case cases[] = {
        {"rect", [](Renderer& r, const Affine2D& xf, Color c) { r.FillRect(xf, {-20, -12, 40, 24}, c); }},
        {"sliver rect", [](Renderer& r, const Affine2D& xf, Color c) { r.FillRect(xf, {-30, -0.4f, 60, 0.9f}, c); }},
        {"line", [](Renderer& r, const Affine2D& xf, Color c) { r.DrawLine(xf, {-40, -30}, {35, 22}, c, 1.0f); }},
        {"thick line", [](Renderer& r, const Affine2D& xf, Color c) { r.DrawLine(xf, {-40, 5}, {45, 9}, c, 5.5f); }},
        {"triangle", [](Renderer& r, const Affine2D& xf, Color c) { r.FillTriangle(xf, {-30, -20}, {25, -5}, {0, 30}, c); }},
        {"circle", [](Renderer& r, const Affine2D& xf, Color c) { r.FillCircle(xf, {0, 0}, 27.3f, c); }},
        {"ellipse", [](Renderer& r, const Affine2D& xf, Color c) { r.FillEllipse(xf, {3, -2}, {44, 9}, c); }},
        {"ellipse ring", [](Renderer& r, const Affine2D& xf, Color c) { r.FillEllipseRing(xf, {0, 0}, {30, 20}, {26, 15}, c); }},
        {"rounded rect", [](Renderer& r, const Affine2D& xf, Color c) { r.FillRoundedRect(xf, {-35, -20, 70, 40}, 9, c); }},
        {"rounded ring", [](Renderer& r, const Affine2D& xf, Color c) { r.FillRoundedRectRing(xf, {-35, -20, 70, 40}, 9, 3, c); }},
        {"outline", [](Renderer& r, const Affine2D& xf, Color c) { r.DrawRect(xf, {-25, -15, 50, 30}, c, 2.0f); }},
        {"reaching far off", [](Renderer& r, const Affine2D& xf, Color c) {
             r.FillTriangle(xf, {-5e8f, -10}, {20, -3e9f}, {15, 25}, c);
             r.FillRect(xf, {-1e9f, -5, 2e9f, 10}, c);
         }},
    };
    const Affine2D places[] = {
        Affine2D::TRS({100, 75}, 0.0f, {1, 1}),      // upright
        Affine2D::TRS({101.5f, 74.5f}, 0.0f, {-1, 1}),  // mirrored, on half pixels
        Affine2D::TRS({100, 75}, 33.0f, {1.7f, 1.7f}),
        Affine2D::TRS({100, 75}, -90.0f, {1, 2.5f}),
        Affine2D::TRS({5, 140}, 12.0f, {1.3f, 1}),     // across two edges of the surface
        Affine2D::TRS({198, 3}, 200.0f, {1, 1}),
    };
    const Rect clips[] = {{0, 0, 0, 0}, {40.5f, 30.2f, 90.0f, 61.7f}, {-10, 70, 300, 300}};
    const Color colours[] = {Color::FromRGBA(0xE0C020FF), Color::FromRGBA(0x20C0E080)};  // solid, see-through
    for (const Case& c : cases) {
        for (std::size_t p = 0; p < std::size(places); ++p) {
            for (std::size_t k = 0; k < std::size(clips); ++k) {
                for (const Color colour : colours) {
                    SCOPED_TRACE(testing::Message() << c.name << ", place " << p << ", clip " << k << ", alpha " << colour.a);
                    ExpectSamePixels([&](Renderer& r) {
                        r.Clear(Color(0.1f, 0.2f, 0.3f, 1));
                        r.FillRect(Affine2D::Identity(), {20, 20, 160, 110}, Color(0.9f, 0.4f, 0.1f, 0.6f));
                        if (k > 0) r.PushClip(clips[k]);
                        c.draw(r, places[p], colour);
                        if (k > 0) r.PopClip();
                    });
                }
            }
        }
    }
}

TEST(DirectDrawTest, BlendedAndDirectDrawingKeepTheirOrder) {
    ExpectSamePixels([](Renderer& r) {
        r.Clear(Color(0, 0, 0, 1));
        for (int i = 0; i < 6; ++i) {
            const float x = 10.0f + static_cast<float>(i) * 25.0f;
            r.FillRect(Affine2D::Identity(), {x, 10, 60, 60}, Color(1, 0.5f, 0, 1));        // direct
            r.FillCircle(Affine2D::Identity(), {x + 20, 50}, 30, Color(0, 0.4f, 1, 0.5f));  // blended by SDL
            r.FillRoundedGradientRect(Affine2D::Identity(), {x, 80, 50, 40}, 6, Color(1, 1, 1, 1),
                                      Color(0, 0, 0, 1));  // shaded: SDL
            r.FillCircle(Affine2D::Identity(), {x + 10, 90}, 12, Color(0.2f, 1, 0.2f, 1));  // direct, on top
        }
        r.PushClip({30, 20, 100, 100});
        r.PushClip({0, 0, 0, 0});
        r.FillRect(Affine2D::Identity(), {0, 0, 203, 151}, Color(1, 1, 1, 1));  // empty clip: nothing
        r.PopClip();
        r.FillRect(Affine2D::Identity(), {0, 0, 203, 151}, Color(1, 1, 1, 0.3f));
        r.FillEllipse(Affine2D::Identity(), {80, 70}, {70, 20}, Color(0.9f, 0.1f, 0.1f, 1));
        r.PopClip();
    });
}

TEST(DirectDrawTest, OverwriteModeWritesTheSameAlphaBothWays) {
    ExpectSamePixels([](Renderer& r) {
        r.SetOverwrite(true);
        r.FillRect(Affine2D::Identity(), {0, 0, 203, 151}, Color(0, 0, 0, 0));
        r.FillRect(Affine2D::Identity(), {0, 0, 203, 151}, Color(0.5f, 0.5f, 0.5f, 0.0f));  // skipped both ways
        r.FillRoundedRect(Affine2D::Identity(), {10, 10, 120, 80}, 14, Color(0.2f, 0.6f, 0.9f, 0.5f));
        r.FillRoundedRectRing(Affine2D::Identity(), {10, 10, 120, 80}, 14, 4, Color(1, 1, 1, 1));
        r.FillCircle(Affine2D::Identity(), {150, 100}, 40, Color(1, 0, 0, 0.25f));
        r.SetOverwrite(false);
    });
}
