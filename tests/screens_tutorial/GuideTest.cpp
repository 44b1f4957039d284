// The first-run guide over the real screens: its step loop, illustration and click steps, the spotlight
// and the finger on the driven clock, and the drag step kind on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameServices.h"
#include "screens/progress/RoadOfGuidancePanel.h"
#include "screens/tutorial/GuidePanel.h"
#include "shell/PromptPanel.h"
#include "support/ScreenScene.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The rules' prompts go to the prompt panel, as in the game.
class PromptServices : public IGameServices {
public:
    void ShowPrompt(std::string_view text, bool isError) override { PromptPanel::Show(std::string(text), isError); }
};

class GuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_guide_");
        PlayerDatas::currentGuide = enGuide::StartGuideString;
        PlayerDatas::SaveGuide();
        scene->Stack().BackTo("StartGamePanel");
        scene->Frames(1);
        guide = scene->Stack().Get<GuidePanel>();
        ASSERT_NE(guide, nullptr);
        GameCore::SetServices(std::make_shared<PromptServices>());
    }
    void TearDown() override { GameCore::SetServices(nullptr); }
    void Start() {
        guide->OpenSelf();
        scene->Frames(2);
    }
    std::string StepPath(int step) { return "Canvas/GuidePanel/Steps/Step" + std::to_string(step); }
    bool StepShown(int step) { return scene->Shown(StepPath(step)); }
    bool PanelShown() { return guide->GetNode().ActiveSelf(); }
    // Runs frames until the illustration of `step` is typed out and taps it away.
    void ReadIllustration(int step) {
        for (int i = 0; i < 900 && !scene->Shown(StepPath(step) + "/NextText"); ++i) scene->Frames(1);
        ASSERT_TRUE(scene->Shown(StepPath(step) + "/NextText"));
        ASSERT_TRUE(scene->App().TapPath("Canvas/GuidePanel/GuideButton"));
        scene->Frames(1);
    }
    // Taps a click step's target (the tap lands on the guide's button over it) and lets the stack settle.
    void Press(int step, const std::string& path) {
        ASSERT_TRUE(StepShown(step)) << "step " << step;
        ASSERT_TRUE(scene->App().TapPath("Canvas/" + path));
        scene->Frames(2);
    }
    // Through step 3: the welcome text, the hub's summon button, one summon.
    void ThroughStep3() {
        Start();
        ReadIllustration(1);
        Press(2, "StartGamePanel/Nav/CallHeroButton");
        Press(3, "CallHeroPanel/One/CallButton");
    }
    int StoredGuide() {
        PlayerDatas::ReadGuide();
        return static_cast<int>(PlayerDatas::currentGuide);
    }
    // Jumps the running guide to a later step (the steps in between are not played).
    void JumpTo(enGuide step) {
        for (PreGuideBaseItem* item : guide->guideItemList) item->GetNode().SetActive(false);
        guide->ResetGuideButton();
        PlayerDatas::currentGuide = step;
        scene->Frames(2);
    }

    std::unique_ptr<fktest::ScreenScene> scene;
    GuidePanel* guide = nullptr;
};

TEST_F(GuideTest, WelcomeTextNamesTheGameByChannel) {
    EXPECT_EQ(GuidePanel::GameTitle(enChannelId::AppStore), "云岭守望");
    for (enChannelId other : {enChannelId::AppStoreIo, enChannelId::TapTap, enChannelId::Steam, enChannelId::QQ}) {
        EXPECT_EQ(GuidePanel::GameTitle(other), "霜原白骑士");
    }
    auto* welcome = dynamic_cast<PreIllustrateGuideItem*>(guide->Item(enGuide::StartGuideString));
    ASSERT_NE(welcome, nullptr);
    EXPECT_NE(welcome->fullText.find("《霜原白骑士》"), std::string::npos);
    EXPECT_EQ(welcome->fullText.find("{}"), std::string::npos);
    // Every step has its object, of the kind its name says.
    ASSERT_EQ(guide->guideItemList.size(), 32u);
    for (int v = 1; v <= 32; ++v) {
        const auto step = static_cast<enGuide>(v);
        const std::string name(EnumName(step));
        const enGuideType kind = guide->Item(step)->GuideType();
        if (name.ends_with("String")) {
            EXPECT_EQ(kind, enGuideType::Illustrate) << name;
        } else {
            EXPECT_EQ(kind, enGuideType::Click) << name;
        }
    }
}

TEST_F(GuideTest, TapsWhileTypingAreIgnored) {
    Start();
    ASSERT_TRUE(StepShown(1));
    auto* text = scene->App().FindPath(StepPath(1) + "/Text")->GetComponent<engine::Text>();
    scene->Frames(10);
    const std::string partly = text->GetText();
    EXPECT_FALSE(partly.empty());
    // The colour markup stays closed while the title is being typed.
    EXPECT_FALSE(scene->Shown(StepPath(1) + "/NextText"));
    ASSERT_TRUE(scene->App().TapPath("Canvas/GuidePanel/GuideButton"));
    scene->Frames(1);
    EXPECT_TRUE(StepShown(1));
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::StartGuideString);
    ReadIllustration(1);
    EXPECT_EQ(text->GetText(), dynamic_cast<PreIllustrateGuideItem*>(guide->Item(enGuide::StartGuideString))->fullText);
    EXPECT_FALSE(StepShown(1));
    EXPECT_EQ(StoredGuide(), static_cast<int>(enGuide::ClickCallHeroButton));
    scene->Frames(1);
    EXPECT_TRUE(StepShown(2));
}

TEST_F(GuideTest, TypedColourMarkupIsClosedAtEveryCharacter) {
    Start();
    auto* text = scene->App().FindPath(StepPath(1) + "/Text")->GetComponent<engine::Text>();
    bool sawOpenTitle = false;
    for (int i = 0; i < 300 && !scene->Shown(StepPath(1) + "/NextText"); ++i) {
        scene->Frames(1);
        const std::string& t = text->GetText();
        const auto opens = t.find("<color=");
        if (opens != std::string::npos) {
            EXPECT_NE(t.find("</color>", opens), std::string::npos) << t;
            if (t.find("》") == std::string::npos) sawOpenTitle = true;
        }
    }
    EXPECT_TRUE(sawOpenTitle);
}

TEST_F(GuideTest, QuittingAfterStep5EndsTheGuideAtTheNextStart) {
    // The save of a player who left after step 5.
    PlayerDatas::currentGuide = enGuide::GameLevelString;
    PlayerDatas::SaveGuide();
    Start();
    scene->Frames(30);
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::End);
    EXPECT_EQ(StoredGuide(), static_cast<int>(enGuide::End));
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(guide->Running());
    for (int v = 1; v <= 32; ++v) EXPECT_FALSE(StepShown(v)) << v;
    // The hub takes taps as usual.
    ASSERT_TRUE(scene->App().TapPath("Canvas/StartGamePanel/Nav/CallHeroButton"));
    scene->Frames(2);
    EXPECT_TRUE(scene->Stack().IsOpen("CallHeroPanel"));
}

struct AnimationCase {
    const char* name;
    bool tapAway;
};

class GuideAnimationTest : public GuideTest, public ::testing::WithParamInterface<AnimationCase> {};

TEST_P(GuideAnimationTest, Step4WaitsUntilTheSummonAnimationIsGone) {
    ThroughStep3();
    ASSERT_TRUE(scene->Shown("Canvas/PreCallHeroAnimation"));
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::ClickCloseCallResultButton);
    scene->Frames(30);
    // While the animation runs the panel is out of the way and step 4 waits.
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(StepShown(4));
    if (GetParam().tapAway) {
        ASSERT_TRUE(scene->App().TapPath("Canvas/PreCallHeroAnimation/Bk"));
        scene->Frames(3);
    } else {
        scene->Frames(static_cast<int>(4.8f * 60.0f) - 60);
        EXPECT_FALSE(StepShown(4));
        scene->Frames(40);
    }
    EXPECT_FALSE(scene->Shown("Canvas/PreCallHeroAnimation"));
    EXPECT_TRUE(StepShown(4));
    Press(4, "CallOneHeroSucessPanle/Window/BackButton");
    EXPECT_FALSE(scene->Stack().IsOpen("CallOneHeroSucessPanle"));
    EXPECT_EQ(StoredGuide(), static_cast<int>(enGuide::ClickCloseCallPanelButton));
}

INSTANTIATE_TEST_SUITE_P(Ends, GuideAnimationTest,
                         ::testing::Values(AnimationCase{"TappedAway", true}, AnimationCase{"ByItself", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuideTest, ClickStepWaitsHiddenUntilItsScreenShows) {
    Start();
    ReadIllustration(1);
    ASSERT_TRUE(StepShown(2));
    // Step 3 points at the summon panel, which is not open: a press elsewhere does nothing.
    JumpTo(enGuide::ClickCallOneButton);
    for (int i = 0; i < 60; ++i) {
        scene->Frames(1);
        ASSERT_FALSE(PanelShown());
    }
    EXPECT_FALSE(StepShown(3));
    // A full screen over a screen keeps its buttons away too.
    scene->Stack().Push("CallHeroPanel");
    scene->Stack().Push("StoreroomPanel");
    scene->Frames(10);
    EXPECT_FALSE(PanelShown());
    scene->Stack().Pop();
    scene->Frames(3);
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(StepShown(3));
    // The tap does what the button does and ends the step.
    Press(3, "CallHeroPanel/One/CallButton");
    EXPECT_TRUE(scene->Stack().IsOpen("CallOneHeroSucessPanle"));
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::ClickCloseCallResultButton);
}

TEST_F(GuideTest, ThePressOfAnotherButtonIsSwallowed) {
    Start();
    ReadIllustration(1);
    ASSERT_TRUE(StepShown(2));
    ASSERT_TRUE(scene->App().TapPath("Canvas/StartGamePanel/Nav/StoreButton"));
    scene->Frames(3);
    EXPECT_FALSE(scene->Stack().IsOpen("StorePanel"));
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::ClickCallHeroButton);
    EXPECT_TRUE(StepShown(2));
}

TEST_F(GuideTest, LastStepShowsTheEndPromptAndThePanelGoes) {
    Start();
    JumpTo(enGuide::ClickStrategyButton);
    ASSERT_TRUE(StepShown(32));
    ASSERT_TRUE(scene->App().TapPath("Canvas/StartGamePanel/TopBar/Buttons/StrategyButton"));
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::End);
    EXPECT_EQ(StoredGuide(), static_cast<int>(enGuide::End));
    engine::Node* prompt = scene->App().FindPath("Canvas/PromptPanel/Holder/Text");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetComponent<engine::Text>()->GetText(), GuidePanel::kDoneText);
    scene->Frames(2);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(guide->Running());
    EXPECT_TRUE(scene->Stack().IsOpen("StrategyPanel"));
}

TEST_F(GuideTest, AClickStepFindsItsButtonAgainWhenTheScreenRebuildsIt) {
    auto* tasks = scene->Stack().Get<RoadOfGuidancePanel>();
    ASSERT_NE(tasks, nullptr);
    tasks->ShowPanle();
    scene->Frames(2);
    Start();
    JumpTo(enGuide::ClickOneTask);
    ASSERT_TRUE(StepShown(15));
    auto* step = dynamic_cast<PreClickGuideItem*>(guide->Item(enGuide::ClickOneTask));
    ASSERT_NE(step->Target(), nullptr);
    const std::string path = step->Target()->Path();
    // The list is built anew: the old rows (and the step's button) are destroyed at once.
    tasks->ReFreshPanel();
    scene->Frames(2);
    ASSERT_TRUE(StepShown(15));
    ASSERT_NE(step->Target(), nullptr);
    EXPECT_EQ(step->Target()->Path(), path);
    const engine::Rect button = step->Target()->WorldRect();
    const engine::Rect borrowed = guide->guideButton->WorldRect();
    EXPECT_NEAR(borrowed.Center().x, button.Center().x, 0.5f);
    EXPECT_NEAR(borrowed.Center().y, button.Center().y, 0.5f);
}

struct HoleCase {
    float w, h;
    bool fixed;
    float side;
};

TEST(GuideMaskRule, HoleSide) {
    const HoleCase cases[] = {
        {100, 80, false, 300}, {200, 200, false, 300}, {300, 120, false, 450},
        {120, 400, false, 600}, {600, 100, true, 300}, {50, 50, true, 300},
    };
    for (const HoleCase& c : cases) {
        EXPECT_FLOAT_EQ(GuideMask::HoleSide({c.w, c.h}, c.fixed), c.side) << c.w << "x" << c.h;
    }
}

TEST_F(GuideTest, SpotlightShrinksOntoItsButtonByDamping) {
    Start();
    ReadIllustration(1);
    ASSERT_TRUE(StepShown(2));
    GuideMask* mask = guide->guideMask;
    engine::Node* target = scene->App().FindPath("Canvas/StartGamePanel/Nav/CallHeroButton");
    const engine::Rect button = target->WorldRect();
    const float side = GuideMask::HoleSide(button.Size(), false);
    EXPECT_FLOAT_EQ(mask->TargetSide(), side);
    // It started at three times its size one frame ago and shrinks without ever going under it.
    EXPECT_GT(mask->CurrentSide(), side * 2.0f);
    float last = mask->CurrentSide();
    int frames = 0;
    while (!mask->Settled() && frames < 120) {
        scene->Frames(1);
        ++frames;
        EXPECT_LE(mask->CurrentSide(), last);
        EXPECT_GE(mask->CurrentSide(), side);
        last = mask->CurrentSide();
    }
    // A smooth time of 0.1 s settles within a second, not in a few frames.
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 60);
    EXPECT_FLOAT_EQ(mask->CurrentSide(), side);
    // The hole is centred on the button; the cover stays on the screen.
    const engine::Rect hole = mask->rectTransform->WorldRect();
    EXPECT_NEAR(hole.Center().x, button.Center().x, 0.5f);
    EXPECT_NEAR(hole.Center().y, button.Center().y, 0.5f);
    const engine::Rect cover = mask->bkTransfrom->WorldRect();
    const engine::Rect screen = guide->GetNode().WorldRect();
    EXPECT_NEAR(cover.Center().x, screen.Center().x, 0.5f);
    EXPECT_NEAR(cover.Center().y, screen.Center().y, 0.5f);
    EXPECT_TRUE(mask->spotlight->InHole(mask->bkTransfrom->WorldToLocal(button.Center())));
    EXPECT_FALSE(mask->spotlight->InHole(mask->bkTransfrom->WorldToLocal(screen.Center())));
}

TEST(GuideSmoothDampRule, ApproachesWithoutOvershoot) {
    float v = 0.0f, x = 900.0f;
    float afterSmoothTime = 0.0f;
    for (int i = 1; i <= 60; ++i) {
        x = GuideSmoothDamp(x, 300.0f, v, 0.1f, kFrame);
        ASSERT_GE(x, 300.0f);
        if (i == 6) afterSmoothTime = x;
    }
    // After one smooth time a good part of the way is done, but not all of it.
    EXPECT_LT(afterSmoothTime, 900.0f - 0.4f * 600.0f);
    EXPECT_GT(afterSmoothTime, 300.0f + 0.1f * 600.0f);
    EXPECT_NEAR(x, 300.0f, 0.01f);
}

TEST_F(GuideTest, FingerGoesBackAndForthOnTheDrivenClock) {
    Start();
    ReadIllustration(1);
    ASSERT_TRUE(StepShown(2));
    auto* step = dynamic_cast<PreClickGuideItem*>(guide->Item(enGuide::ClickCallHeroButton));
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->fingerTransfrom, nullptr);
    const engine::Vec2 p1 = step->fingerPosition1.XY();
    const engine::Vec2 p2 = step->fingerPosition2.XY();
    EXPECT_NEAR(engine::Vec2::Distance(p1, p2), 40.0f, 1e-3f);
    // 80 units a second: 40 units take half a second each way.
    auto at = [&] { return step->fingerTransfrom->LocalPosition().XY(); };
    const float before = engine::Vec2::Distance(at(), p1);
    scene->Frames(15);
    EXPECT_NEAR(engine::Vec2::Distance(at(), p1) - before, 20.0f, 1.5f);
    scene->Frames(15 + 2);
    EXPECT_LT(engine::Vec2::Distance(at(), p2), 3.0f);
    scene->Frames(30);
    EXPECT_LT(engine::Vec2::Distance(at(), p1), 3.0f);
    // The borrowed button lies on the target at twice its size.
    const engine::Rect button = scene->App().FindPath("Canvas/StartGamePanel/Nav/CallHeroButton")->WorldRect();
    const engine::Rect borrowed = guide->guideButton->WorldRect();
    EXPECT_NEAR(borrowed.w, button.w * 2.0f, 0.5f);
    EXPECT_NEAR(borrowed.h, button.h * 2.0f, 0.5f);
    EXPECT_NEAR(borrowed.Center().x, button.Center().x, 0.5f);
    EXPECT_NEAR(borrowed.Center().y, button.Center().y, 0.5f);
}

TEST_F(GuideTest, DragStepHandsTheDragOnAndTheFingerShowsTheWay) {
    // A drag source of its own on the hub, with drag listeners that count.
    engine::Node* hub = scene->App().FindPath("Canvas/StartGamePanel");
    engine::Node* source = hub->CreateChild("DragSource");
    source->SetSizeDelta({120, 120});
    source->SetAnchoredPosition({-300, 0});
    auto* trigger = source->AddComponent<engine::EventTrigger>();
    int begins = 0, drags = 0, ends = 0;
    trigger->onBeginDrag.AddListener([&](engine::PointerEvent&) { ++begins; });
    trigger->onDrag.AddListener([&](engine::PointerEvent&) { ++drags; });
    trigger->onEndDrag.AddListener([&](engine::PointerEvent&) { ++ends; });

    guide->GetNode().SetActive(true);
    engine::Node* node = guide->GetNode().Find("Steps")->CreateChild("DragStep");
    node->Stretch();
    engine::Node* finger = node->CreateChild("Finger");
    finger->SetSizeDelta({40, 40});
    finger->SetAnchoredPosition({0, 0});
    auto* step = node->AddComponent<PreDragGuideItem>();
    step->panel = guide;
    step->dragGo = source;
    step->SetFinger(finger);
    step->SetTargetPosition(engine::Vec3(200.0f, 300.0f, 0.0f));
    EXPECT_FLOAT_EQ(step->targetPosition.y, 200.0f);
    step->InitData(enGuide::NULL_);
    scene->Frames(1);

    engine::Node& proxy = guide->dragGuideButton->GetNode();
    ASSERT_TRUE(proxy.ActiveInHierarchy());
    EXPECT_NEAR(proxy.WorldRect().Center().x, source->WorldRect().Center().x, 0.5f);
    const engine::Vec3 home = proxy.LocalPosition();
    // The proxy follows the pointer and hands on every drag event, then jumps back.
    scene->App().DragPath("Canvas/GuidePanel/DragGuideButton", {150, 0}, 8);
    EXPECT_EQ(begins, 1);
    EXPECT_GE(drags, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(proxy.LocalPosition().x, home.x, 1e-3f);

    // The finger: from its start to 100 below the point at 200 units a second (about 1.1 s for 224 units),
    // a rest of 0.2 s there, then from the start again.
    const engine::Vec2 goal = step->targetPosition.XY();
    for (int i = 0; i < 50; ++i) scene->Frames(1);
    EXPECT_GT(engine::Vec2::Distance(finger->LocalPosition().XY(), goal), 1.0f);
    for (int i = 0; i < 25; ++i) scene->Frames(1);
    EXPECT_LE(engine::Vec2::Distance(finger->LocalPosition().XY(), goal), 1.0f);
    float nearestStart = 1e9f;
    for (int i = 0; i < 20; ++i) {
        scene->Frames(1);
        nearestStart = std::min(nearestStart, engine::Vec2::Distance(finger->LocalPosition().XY(), step->fingerPosition1.XY()));
    }
    EXPECT_LT(nearestStart, 1e-3f);

    step->DoDragGuideOver();
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_FALSE(proxy.ActiveSelf());
}

}  // namespace
