#include <gtest/gtest.h>

#include <cmath>

#include "PanelFixture.h"
#include "engine/Time.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {

using panelstest::PanelTest;

class PromptPanelTest : public PanelTest {
protected:
    float HolderY() const { return panels.promptPanel->holder->LocalPosition().y; }
};

TEST_F(PromptPanelTest, ErrorsAreRedAndOtherMessagesGreen) {
    const struct {
        bool isError;
        engine::Color colour;
    } cases[] = {{true, {1, 0, 0, 1}}, {false, {0, 1, 0, 1}}};
    for (const auto& c : cases) {
        panels.promptPanel->ShowPanel("金币不足！", c.isError);
        EXPECT_TRUE(Shown(panels.promptPanel));
        EXPECT_EQ(panels.promptPanel->promptText->GetText(), "金币不足！");
        EXPECT_EQ(panels.promptPanel->promptText->color, c.colour) << "isError " << c.isError;
    }
}

TEST_F(PromptPanelTest, BackgroundIsExactlyOneHundredUnitsWiderThanTheText) {
    PromptPanel& prompt = *panels.promptPanel;
    const float height = prompt.bkRectTransfrom->SizeDelta().y;
    for (const char* text : {"短", "装备词条数量已达最大值！这是一条很长很长的提示文字，用来检查背景的宽度"}) {
        prompt.ShowPanel(text, false);
        const float textWidth = prompt.promptText->PreferredWidth();
        EXPECT_GT(textWidth, 0.0f);
        EXPECT_FLOAT_EQ(prompt.bkRectTransfrom->SizeDelta().x, textWidth + 100.0f) << text;
        EXPECT_FLOAT_EQ(prompt.bkRectTransfrom->SizeDelta().y, height);
    }
}

// The float-up runs on the unscaled clock: a frozen battle (time scale 0) moves it exactly like a
// running one.
class PromptFloatTest : public PromptPanelTest, public ::testing::WithParamInterface<float> {};

TEST_P(PromptFloatTest, RisesAtOneHundredFiftyUnitsPerSecondThenHoldsHalfASecond) {
    engine::Time::SetTimeScale(GetParam());
    panels.promptPanel->ShowPanel("成功提升英雄等级！", false);
    EXPECT_FLOAT_EQ(HolderY(), 0.0f);
    // y after n frames of 1/60 s is 2.5 n, until it lands on 150 after one second.
    for (int frame = 1; frame <= 60; ++frame) {
        Frames(1);
        ASSERT_NEAR(HolderY(), std::min(150.0f, 2.5f * frame), 0.01f) << "frame " << frame;
        EXPECT_FLOAT_EQ(panels.promptPanel->holder->LocalPosition().x, 0.0f);
    }
    EXPECT_FLOAT_EQ(HolderY(), 150.0f);
    // Half a second at the top, then it hides: about 1.5 s in all.
    Frames(28);
    EXPECT_TRUE(Shown(panels.promptPanel));
    EXPECT_FLOAT_EQ(HolderY(), 150.0f);
    Frames(4);
    EXPECT_FALSE(Shown(panels.promptPanel));
    EXPECT_FALSE(panels.promptPanel->IsFloating());
    engine::Time::SetTimeScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, PromptFloatTest, ::testing::Values(1.0f, 0.0f, 2.0f));

TEST_F(PromptPanelTest, ASecondPromptRestartsFromTheBottomAndOnlyItStays) {
    PromptPanel& prompt = *panels.promptPanel;
    prompt.ShowPanel("第一条", true);
    Frames(40);
    ASSERT_NEAR(HolderY(), 100.0f, 0.01f);
    prompt.ShowPanel("第二条", false);
    EXPECT_FLOAT_EQ(HolderY(), 0.0f);
    EXPECT_EQ(prompt.promptText->GetText(), "第二条");
    EXPECT_EQ(prompt.promptText->color, PromptPanel::kNormalColor);
    Frames(1);
    EXPECT_NEAR(HolderY(), 2.5f, 0.01f);
    // The first message would have hidden 90 frames after it began (50 frames from now): it does not.
    Frames(60);
    EXPECT_TRUE(Shown(&prompt));
    // The second hides about 1.5 s after it was shown.
    Frames(26);
    EXPECT_TRUE(Shown(&prompt));
    Frames(5);
    EXPECT_FALSE(Shown(&prompt));
}

TEST_F(PromptPanelTest, ThePromptNeverCatchesTheTapsMeantForTheScreenBelow) {
    // A button under the middle of the screen, where the prompt floats.
    engine::Node* under = app->Root().CreateChild("Under", 0);
    under->SetSizeDelta({600, 300});
    under->AddComponent<engine::Image>();
    int taps = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&taps] { ++taps; });
    panels.promptPanel->ShowPanel("提示", false);
    ASSERT_TRUE(app->TapPath("Under"));
    EXPECT_EQ(taps, 1);
}

}  // namespace
