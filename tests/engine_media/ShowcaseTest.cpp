// A look at the figures and generated pictures in one headless screenshot (run with
// --gtest_also_run_disabled_tests; the PNG is written next to the test executable, in the build folder).
#include <gtest/gtest.h>

#include <string>

#include "engine/App.h"
#include "engine/widgets/Image.h"
#include "engine/media/AnimationView.h"
#include "engine/media/PlaceholderArt.h"

namespace {

using engine::AnimationView;
using engine::Color;
using engine::FigureAppearance;
using engine::Vec2;
using engine::WeaponKind;

// Adds a child node, named after its path, that shows one picture. The picture is set before the
// native size is requested, because that size comes from the picture.
engine::Node* Picture(engine::Node& parent, const std::string& path, Vec2 at, float scale = 1.0f) {
    engine::Node* n = parent.CreateChild(path);
    auto* img = n->AddComponent<engine::Image>();
    img->SetPicture(path);
    img->SetNativeSize();
    n->SetLocalPosition(at);
    n->SetLocalScale({scale, scale});
    return n;
}

// Builds a figure frozen at t seconds into an animation, so the screenshot does not depend on
// frame timing.
AnimationView* Figure(engine::Node& parent, Vec2 at, const FigureAppearance& look, const std::string& anim, float t,
                      bool flip = false) {
    engine::Node* n = parent.CreateChild("figure");
    n->SetLocalPosition(at);
    // Mirroring is done with a negative x scale on the node, leaving the appearance untouched.
    n->SetLocalScale({flip ? -1.0f : 1.0f, 1.0f});
    auto* v = n->AddComponent<AnimationView>();
    // No blending time, so the pose belongs to the requested animation alone.
    v->SetMixDuration(0);
    v->SetAppearance(look);
    // Dying and attacking play once; the other names loop.
    v->Play(anim, anim != "die" && anim != "attack");
    v->SetTimeScale(0);  // hold the pose chosen below
    v->Advance(0);
    // Advance is scaled by the time scale, so it must be 1 while t is applied and 0 again
    // afterwards, or the frame run before the screenshot would move the pose.
    v->SetTimeScale(1);
    v->Advance(t);
    v->SetTimeScale(0);
    return v;
}

TEST(Showcase, DISABLED_WriteFiguresScreenshot) {
    engine::AppConfig config;
    config.headless = true;
    config.width = 1600;
    config.height = 900;
    engine::App app(config);
    ASSERT_TRUE(app.Ok()) << app.Error();
    engine::PlaceholderArt art;
    // Installed before the first picture is requested, so paths without a file can be generated.
    art.Install();
    art.RegisterIcon("ItemImages/1001", "剑", Color::FromRGBA(0xB35CFFFF));
    art.RegisterIcon("BattlePanel/SkillEffectNameImages/7", "寒冰风暴", Color::FromRGBA(0x1C4C8AFF));
    engine::Node& root = app.Root();

    Picture(root, "MapItemImages/0/VisionLayer", {0, 390}, 1.9f);
    // Columns start at -960 in steps of 128, which gives 15 of them, and rows start at -540, which
    // gives 7. The added 64 is half a step, so the first tile sits at (-896, -476).
    for (int x = -960; x < 960; x += 128) {
        for (int y = -540; y < 260; y += 128) Picture(root, "MapItemImages/0/ItemBg", {x + 64.0f, y + 64.0f});
    }
    Picture(root, "MapItemImages/0/Item0", {-300, 150});
    Picture(root, "MapItemImages/0/Item3", {420, 170});
    Picture(root, "MapItemImages/0/Item1", {640, -80});
    Picture(root, "BattlePanel/TowerSkin/0", {-800, 60});

    FigureAppearance sword;
    FigureAppearance archer;
    archer.weapon = WeaponKind::Bow;
    archer.primary = Color::FromRGBA(0x3FA56AFF);
    archer.accent = Color::FromRGBA(0xE8EEF5FF);
    FigureAppearance mage;
    mage.weapon = WeaponKind::Staff;
    mage.primary = Color::FromRGBA(0x8E5CE0FF);
    mage.glow = Color::FromRGBA(0xC9A0FFFF);
    mage.headgear = engine::Headgear::Hood;
    FigureAppearance brute;
    brute.weapon = WeaponKind::Axe;
    brute.primary = Color::FromRGBA(0xA8323AFF);
    brute.secondary = Color::FromRGBA(0x3A2A2AFF);
    brute.metal = Color::FromRGBA(0x9AA3AEFF);
    brute.headgear = engine::Headgear::Horns;
    brute.skin = Color::FromRGBA(0x9DB7A0FF);
    brute.hair = Color::FromRGBA(0x3A2A2AFF);
    // Copied after the fields above are set, so the boss shares them and differs in size alone.
    FigureAppearance boss = brute;
    boss.size = 1.6f;

    Figure(root, {-560, -60}, sword, "idle", 0.8f);
    Figure(root, {-400, -60}, sword, "move", 0.15f);
    Figure(root, {-240, -60}, sword, "attack", 0.22f);
    Figure(root, {-80, -60}, sword, "attack", 0.4f);
    Figure(root, {80, -60}, archer, "idle", 0.2f);
    Figure(root, {240, -60}, mage, "cast", 0.45f);
    Figure(root, {400, -60}, mage, "skills", 0.4f);
    Figure(root, {620, -60}, boss, "move", 0.45f, true);
    Figure(root, {-500, -400}, brute, "die", 2.0f, true);
    Figure(root, {-250, -400}, brute, "move", 0.3f, true);
    auto* effect = Figure(root, {0, -430}, sword, "skills_7", 0.3f);
    effect->UseDefaultEffect(Color::FromRGBA(0x7CC8F2FF));
    // Figure already played this animation before the effect was chosen, so it is started again,
    // this time without looping, and advanced to the same 0.3 seconds.
    effect->Play("skills_7", false);
    effect->SetTimeScale(1);
    effect->Advance(0.3f);
    effect->SetTimeScale(0);

    Picture(root, "BattlePanel/SkillEffectNameImages/7", {400, -260});
    Picture(root, "ItemImages/1001", {620, -380});
    Picture(root, "HeroDetailImages/star_3", {720, -380});
    // Characters stand 36 units apart, from 200 for the minus sign to 344 for the 4.
    float x = 200;
    for (char c : std::string("-1234")) {
        Picture(root, std::string("BattlePanel/Number/1/") + c, {x, -380}, 2.0f);
        x += 36;
    }
    app.RunFrame();
    ASSERT_TRUE(app.SaveScreenshot("media_showcase.png"));
}

}  // namespace
