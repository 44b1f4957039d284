// Pixel checks on the headless renderer: pictures laid edge to edge meet without seams at any canvas
// scale, outlines of see-through shapes are rings, and a window follows its size through SDL's events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "TestApp.h"
#include "engine/Texture.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Shape.h"

using namespace engine;

namespace {

constexpr std::uint32_t kTileColour = 0x80C080u;

class Pixels {
public:
    explicit Pixels(App& app) : s_(app.GetRenderer().ReadPixels()) {}
    ~Pixels() { SDL_FreeSurface(s_); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    int W() const { return s_->w; }
    int H() const { return s_->h; }
    std::uint32_t At(int x, int y) const {
        return static_cast<const std::uint32_t*>(s_->pixels)[y * (s_->pitch / 4) + x] & 0xFFFFFFu;
    }

private:
    SDL_Surface* s_;
};

TexturePtr SolidTile(int size, std::uint32_t argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    return MakeTexture(s);
}

// The battle ground: 128-px tiles centred on multiples of 128 over the whole 1920x1080 field, under a
// layer that may be scaled and turned.
void LayGround(App& app, float layerScale, float layerRotation) {
    TexturePtr tile = SolidTile(128, 0xFF000000u | kTileColour);
    Node* ground = app.Root().CreateChild("Ground");
    ground->SetSizeDelta({1920, 1080});
    ground->SetLocalScale({layerScale, layerScale});
    ground->SetRotation(layerRotation);
    for (int x = -960; x < 960 + 128; x += 128) {
        for (int y = -540; y < 540 + 128; y += 128) {
            Node* t = ground->CreateChild("ItemBg");
            t->SetSize({128, 128});
            t->SetAnchoredPosition({static_cast<float>(x), static_cast<float>(y)});
            t->AddComponent<Image>()->SetTexture(tile);
        }
    }
}

}  // namespace

TEST(PixelEdgesTest, GroundTilesMeetWithoutSeamsAtFractionalScales) {
    struct Case {
        int w, h;
        float layerScale, rotation;
    };
    // Odd sizes put tile edges on half pixels; a rotation of a thousandth of a degree is the rounding
    // noise a shaking camera leaves behind.
    const Case cases[] = {
        {1085, 610, 1.0f, 0.0f},  {1677, 943, 1.0f, 0.0f},     {1825, 1026, 1.1f, 0.0f},
        {1366, 768, 1.0f, 0.0f},  {1920, 1080, 1.0f, 0.001f},  {1600, 900, 1.2f, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.layerScale) +
                     " rotation " + std::to_string(c.rotation));
        AppConfig cfg = enginetest::HeadlessConfig(c.w, c.h);
        cfg.clearColor = Color(0, 0, 0, 1);
        App app(cfg);
        ASSERT_TRUE(app.Ok()) << app.Error();
        LayGround(app, c.layerScale, c.rotation);
        app.RunFrame();
        app.Draw();
        Pixels px(app);
        int holes = 0, firstX = -1, firstY = -1;
        for (int y = 2; y < px.H() - 2; ++y) {
            for (int x = 2; x < px.W() - 2; ++x) {
                if (px.At(x, y) == kTileColour) continue;
                if (holes++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(holes, 0) << "first background pixel at " << firstX << "," << firstY;
    }
}

TEST(PixelEdgesTest, PlainPicturesStayWhereTheyAre) {
    // A picture whose edges are whole pixels keeps them exactly; one on half pixels keeps its width.
    AppConfig cfg = enginetest::HeadlessConfig(64, 64);
    cfg.clearColor = Color(0, 0, 0, 1);
    cfg.referenceResolution = {64, 64};
    App app(cfg);
    TexturePtr tile = SolidTile(8, 0xFF000000u | kTileColour);
    Node* a = app.Root().CreateChild("A");
    a->SetSize({10, 10});
    a->SetAnchoredPosition({-10, 0});  // x 17..27
    a->AddComponent<Image>()->SetTexture(tile);
    Node* b = app.Root().CreateChild("B");
    b->SetSize({10, 10});
    b->SetAnchoredPosition({10.5f, 0});  // x 37.5..47.5
    b->AddComponent<Image>()->SetTexture(tile);
    app.Draw();
    Pixels px(app);
    int y = 32;
    EXPECT_NE(px.At(16, y), kTileColour);
    EXPECT_EQ(px.At(17, y), kTileColour);
    EXPECT_EQ(px.At(26, y), kTileColour);
    EXPECT_NE(px.At(27, y), kTileColour);
    int width = 0;
    for (int x = 30; x < 60; ++x) width += px.At(x, y) == kTileColour ? 1 : 0;
    EXPECT_EQ(width, 10);
}

TEST(PixelEdgesTest, SeeThroughShapesDrawOnlyTheirOutline) {
    struct Case {
        Shape::Kind kind;
        float rotation;
        float fillAlpha;
    };
    const Case cases[] = {
        {Shape::Kind::Ellipse, 30.0f, 0.0f},     {Shape::Kind::Ellipse, 0.0f, 0.0f},
        {Shape::Kind::Ellipse, 30.0f, 0.5f},     {Shape::Kind::RoundedRect, 20.0f, 0.0f},
        {Shape::Kind::RoundedRect, 0.0f, 0.5f},  {Shape::Kind::Rect, 45.0f, 0.0f},
        {Shape::Kind::Rect, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " rotation " + std::to_string(c.rotation) +
                     " fill alpha " + std::to_string(c.fillAlpha));
        AppConfig cfg = enginetest::HeadlessConfig(64, 64);
        cfg.clearColor = Color(0, 0, 0, 1);
        cfg.referenceResolution = {64, 64};
        App app(cfg);
        Node* n = app.Root().CreateChild("Ring");
        n->SetSize({48, 48});
        n->SetRotation(c.rotation);
        auto* shape = n->AddComponent<Shape>();
        shape->kind = c.kind;
        shape->cornerRadius = 10;
        shape->color = Color(0, 0, 1, c.fillAlpha);
        shape->outlineWidth = 4;
        shape->outlineColor = Color(1, 0, 0, 1);
        app.Draw();
        Pixels px(app);
        // The middle shows the background through the fill, never the outline colour.
        std::uint32_t expectMiddle = c.fillAlpha > 0 ? 0x000080u : 0x000000u;
        std::uint32_t mid = px.At(32, 32);
        EXPECT_EQ(mid >> 16, 0u) << std::hex << mid;
        EXPECT_NEAR(static_cast<int>(mid & 0xFF), static_cast<int>(expectMiddle & 0xFF), 2) << std::hex << mid;
        // The ring itself is there: the outline colour on the shape's edge, 2 px in from it.
        int edge = 32 - 24 + 2;
        if (c.rotation == 0.0f) {
            EXPECT_EQ(px.At(edge, 32), 0xFF0000u) << std::hex << px.At(edge, 32);
        }
        int red = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) red += px.At(x, y) == 0xFF0000u ? 1 : 0;
        }
        // A 4-px band round a 48-px shape is a few hundred pixels; a filled shape would be well over 1 500.
        EXPECT_GT(red, 300);
        EXPECT_LT(red, 900);
    }
}

TEST(PixelEdgesTest, OpaqueShapesWithOutlinesAreUnchanged) {
    AppConfig cfg = enginetest::HeadlessConfig(64, 64);
    cfg.clearColor = Color(0, 0, 0, 1);
    cfg.referenceResolution = {64, 64};
    App app(cfg);
    Node* n = app.Root().CreateChild("Disc");
    n->SetSize({48, 48});
    n->SetRotation(30);
    auto* shape = n->AddComponent<Shape>();
    shape->kind = Shape::Kind::Ellipse;
    shape->color = Color(0, 0, 1, 1);
    shape->outlineWidth = 4;
    shape->outlineColor = Color(1, 0, 0, 1);
    app.Draw();
    Pixels px(app);
    EXPECT_EQ(px.At(32, 32), 0x0000FFu);
    EXPECT_EQ(px.At(32, 32 - 22), 0xFF0000u);
}

TEST(PixelEdgesTest, WindowResizeThroughSdlEventsRefitsTheCanvas) {
    // A real window (under the dummy video driver in tests) resized the way a player drags its border:
    // SDL sends the size change, the next frame fits the canvas and draws the whole new size.
    AppConfig cfg;
    cfg.headless = false;
    cfg.vsync = false;
    cfg.width = 640;
    cfg.height = 360;
    cfg.fixedStepInWindow = true;
    cfg.clearColor = Color(0, 0, 0, 1);
    App app(cfg);
    ASSERT_TRUE(app.Ok()) << app.Error();
    SDL_Window* window = SDL_RenderGetWindow(app.GetRenderer().Native());
    ASSERT_NE(window, nullptr);
    Node* full = app.Root().CreateChild("Full");
    full->Stretch();
    full->AddComponent<Image>()->color = Color(0, 1, 0, 1);
    app.RunFrame();
    EXPECT_FLOAT_EQ(app.ScreenSize().x, 640.0f);
    EXPECT_NEAR(app.GetCanvas().ScaleFactor(), 640.0f / 1920.0f, 1e-5f);

    SDL_SetWindowSize(window, 960, 720);
    app.RunFrame();
    EXPECT_FLOAT_EQ(app.ScreenSize().x, 960.0f);
    EXPECT_FLOAT_EQ(app.ScreenSize().y, 720.0f);
    EXPECT_NEAR(app.GetCanvas().ScaleFactor(), 960.0f / 1920.0f, 1e-5f);
    EXPECT_NEAR(app.GetCanvas().LogicalSize().y, 1440.0f, 0.01f);
    app.Draw();
    Pixels px(app);
    ASSERT_EQ(px.W(), 960);
    ASSERT_EQ(px.H(), 720);
    EXPECT_EQ(px.At(2, 2), 0x00FF00u);
    EXPECT_EQ(px.At(957, 717), 0x00FF00u);
    // A tap at the new bottom-right corner reaches the right place in the canvas.
    Vec2 world = app.GetCanvas().ScreenToWorld({960, 720});
    EXPECT_NEAR(world.x, 960.0f, 0.01f);
    EXPECT_NEAR(world.y, 0.0f, 0.01f);
}
