// The battle, its HUD and the result screen on every screen shape a player may have, and after the
// window changes shape mid-battle: every button of the HUD lies wholly on the screen, the veils cover
// all of it, the field is laid to the edges and its scenery stays off the HUD, the tower and the lanes.
#include <filesystem>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/Canvas.h"
#include "engine/widgets/Button.h"
#include "support/GameDataBuilders.h"

namespace hud {
namespace {

struct Shape {
    const char* name;
    int width, height;  // small pixel sizes of the same shapes keep the test quick
};

// The names end up in generated test names, where GoogleTest takes only letters, digits and
// underscores. A name with a space, like "wide window" in the resize test, cannot stand in this
// table.
const Shape kShapes[] = {
    {"4x3", 960, 720}, {"16x10", 960, 600}, {"16x9", 960, 540}, {"20x9", 1200, 540}, {"21x9", 1260, 540},
};

// A node's rect on the screen in pixels (y down).
engine::Rect ScreenRect(engine::App& app, const engine::Node& node) {
    // All four corners are converted and the smallest and largest values kept, because an axis may
    // run the other way on the screen and the corner that is lowest locally need not stay so. The
    // bounds start inverted at 1e9 and -1e9, so the first corner replaces them.
    const engine::Rect r = node.LocalRect();
    const engine::Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Vec2& c : corners) {
        const engine::Vec2 s = app.GetCanvas().WorldToScreen(node.LocalToWorld(c));
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// An inactive node ends the walk for its whole subtree, so the buttons of a closed menu are not
// collected. The pointers are borrowed from the tree and hold only while its nodes live.
void Collect(engine::Node& node, std::vector<engine::Node*>& out) {
    if (!node.ActiveSelf()) return;
    if (node.GetComponent<engine::Button>() != nullptr) out.push_back(&node);
    for (const auto& c : node.Children()) Collect(*c, out);
}

class ScreenShapes : public HudTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The canvas setting and the screen size are put back in TearDown, so both changes stay
        // inside this fixture.
        app->GetCanvas().scaler.matchByAspect = true;
        for (int i = 0; i < 3; ++i) {
            fktest::AddHero({.id = 211 + i, .name = "霜原战神" + std::to_string(i), .quality = enItemQuality::SSR,
                             .wuShenJiId = kGodSkill, .attack = 200, .maxBlood = 1000, .criticalDamage = 1.0f,
                             .attackSpeed = 1.0f, .moveSpeed = 200.0f, .unitType = enBattleUnitType::Melee,
                             .attackDistance = 60.0f});
        }
    }
    void TearDown() override {
        app->GetCanvas().scaler.matchByAspect = false;
        app->SetScreenSize(960, 540);
        HudTest::TearDown();
    }

    void Resize(int w, int h) {
        app->SetScreenSize(w, h);
        // One frame runs after the size change, so that the layout has followed before anything is
        // measured.
        app->RunFrame();
    }

    // Five heroes (a full skill row with the switch).
    void PlaceFive() {
        PlaceHero(kHeroA, 0);
        PlaceHero(kHeroB, 1);
        for (int i = 0; i < 3; ++i) PlaceHero(211 + i, 2 + i);
    }

    void ExpectOnScreen(const engine::Node& node, const std::string& what) {
        const engine::Vec2 screen = app->ScreenSize();
        const engine::Rect r = ScreenRect(*app, node);
        // Half a pixel of slack on each side absorbs the rounding of the conversion to screen
        // pixels.
        EXPECT_GE(r.x, -0.5f) << what << " sticks out on the left";
        EXPECT_GE(r.y, -0.5f) << what << " sticks out at the top";
        EXPECT_LE(r.x + r.w, screen.x + 0.5f) << what << " sticks out on the right";
        EXPECT_LE(r.y + r.h, screen.y + 0.5f) << what << " sticks out at the bottom";
    }

    void ExpectCoversScreen(const engine::Node& node, const std::string& what) {
        const engine::Vec2 screen = app->ScreenSize();
        const engine::Rect r = ScreenRect(*app, node);
        // This is the opposite of ExpectOnScreen: each edge has to reach the screen's edge and may
        // go past it, since a veil larger than the screen still covers it.
        EXPECT_LE(r.x, 0.5f) << what;
        EXPECT_LE(r.y, 0.5f) << what;
        EXPECT_GE(r.x + r.w, screen.x - 0.5f) << what;
        EXPECT_GE(r.y + r.h, screen.y - 0.5f) << what;
    }

    void ExpectHudWhole(const std::string& shape) {
        std::vector<engine::Node*> buttons;
        Collect(*battleHud->HudRoot(), buttons);
        // The count guards the loop below, which would pass without checking anything if the walk
        // found no buttons.
        ASSERT_GE(buttons.size(), 8u) << shape;  // speed, pause, five god-skills, the switch
        for (engine::Node* b : buttons) ExpectOnScreen(*b, shape + ": button " + b->Name());
        for (const char* caption : {"LevelCaption", "CombatCaption", "TimerCaption"}) {
            ExpectOnScreen(*battleHud->HudRoot()->Find(caption), shape + ": " + caption);
        }
        ExpectOnScreen(*panel->ProgressBar(), shape + ": progress bar");
    }

    void ExpectSceneryClear(const std::string& shape) {
        const engine::Vec2 field = panel->FieldSize();
        ASSERT_FALSE(panel->Scenery().empty()) << shape;
        for (const auto& s : panel->Scenery()) {
            EXPECT_TRUE(s.Inside(field.x, field.y)) << shape;
            // The blocked rectangles are asked for with the current field size, so after a resize
            // the scenery is compared with the new layout and not with the one the battle started
            // in.
            for (const auto& b : panel->SceneryBlockedRects(field)) EXPECT_FALSE(s.Overlaps(b)) << shape;
        }
    }

    void Shot(const std::string& name) {
        Screenshot(name);
    }
};

TEST_P(ScreenShapes, BattleHudAndResultStayWholeOnTheScreen) {
    const Shape shape = GetParam();
    // The size is set before the battle starts, so everything is built for this shape. Changing
    // the shape of a running battle is the job of the resize test.
    Resize(shape.width, shape.height);
    DrawArt();
    PlaceFive();
    Start(enBattleType::GameLevel, kQuickLevel);
    Frames(30);
    ASSERT_EQ(battleHud->SkillButtons().size(), 5u);
    ExpectHudWhole(shape.name);
    ExpectSceneryClear(shape.name);
    // The field is laid to every edge.
    ExpectCoversScreen(*panel->MapLayer(), std::string(shape.name) + ": map layer");
    Shot(std::string("battle_") + shape.name);

    // The pause menu's veil covers the whole screen and its buttons are on it.
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    engine::Node* menu = Find("BattleHud/MenuPanel");
    ASSERT_TRUE(menu->ActiveSelf());
    ExpectCoversScreen(*menu, std::string(shape.name) + ": pause veil");
    for (const char* b : {"Window/ReturnButton", "Window/ExitButton", "Window/MusicButton", "Window/SoundButton"}) {
        ExpectOnScreen(*menu->Find(b), std::string(shape.name) + ": " + b);
    }
    // The menu has to be closed again, as the battle is expected to run to its end from here.
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/ReturnButton"));

    ASSERT_TRUE(RunToGameOver(60 * 60));
    Frames(2);
    engine::Node* result = Find("GameOverPanel");
    ASSERT_TRUE(result->ActiveInHierarchy());
    ExpectCoversScreen(*result, std::string(shape.name) + ": result veil");
    // The title, stars, drops and the info row stay on the screen and on the window (centred together).
    const engine::Rect window = ScreenRect(*app, *result->Find("ResultPanel/Window"));
    for (const char* part : {"ResultPanel/Window", "ResultPanel/ResultImage", "ResultPanel/InfoRow/TapHint",
                             "ResultPanel/InfoRow/CommanderLevelText", "ResultPanel/RewardsGrid", "ResultPanel/StarRoot"}) {
        ExpectOnScreen(*result->Find(part), std::string(shape.name) + ": " + part);
        // The window is not compared with itself, and the title is free to reach over the window's
        // edge. Both only have to be on the screen.
        if (std::string(part) == "ResultPanel/Window" || std::string(part) == "ResultPanel/ResultImage") continue;
        const engine::Rect r = ScreenRect(*app, *result->Find(part));
        EXPECT_GE(r.y, window.y - 0.5f) << shape.name << ": " << part << " above the window";
        EXPECT_LE(r.y + r.h, window.y + window.h + 0.5f) << shape.name << ": " << part << " below the window";
    }
    Shot(std::string("result_") + shape.name);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ScreenShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string("s") + info.param.name; });

// This is a TEST_F on a parameterised fixture, so it runs once and has no parameter. GetParam
// would fail here, which is why the fixture's helpers take the shape's name as an argument.
TEST_F(ScreenShapes, AResizeMidBattleRefitsTheHudAndRelaysTheMap) {
    DrawArt();
    PlaceFive();
    Start(enBattleType::GameLevel, kEmptyLevel);
    Frames(10);
    const std::int64_t steps = panel->StepCount();
    for (const Shape& shape : {Shape{"21x9", 1260, 540}, Shape{"wide window", 1600, 640}, Shape{"square", 700, 700}}) {
        Resize(shape.width, shape.height);
        Frames(2);
        ExpectHudWhole(shape.name);
        ExpectSceneryClear(shape.name);
        ExpectCoversScreen(*panel->MapLayer(), std::string(shape.name) + ": map layer");
        const engine::Vec2 field = panel->FieldSize();
        // The field is compared with the canvas's logical size and not with the window's pixels,
        // because the field is laid out in logical units.
        EXPECT_NEAR(field.x, app->GetCanvas().LogicalSize().x, 0.5f) << shape.name;
        EXPECT_NEAR(field.y, app->GetCanvas().LogicalSize().y, 0.5f) << shape.name;
    }
    Shot("resized_square");
    EXPECT_GT(panel->StepCount(), steps);  // the battle ran on through the resizes
}

}  // namespace
}  // namespace hud
