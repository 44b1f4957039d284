/*
 * Checks the shared question panel in its one-button and two-button forms: labels, reported
 * indexes, closing by background tap, and keys. Most tests pass the handler made by Record, which
 * appends each index to pressed and notes whether the panel was still up at that moment. A test
 * shows a question, taps by path, by screen position or by key, then compares pressed with the
 * panel's visibility. The order under test is that the panel hides first and calls the handler
 * afterwards, which lets a handler show the next question.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <optional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "data/GameDatas.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {

using panelstest::PanelTest;

// The digit in the path equals the index given to the handler: 0 for the left button, 1 for the
// right one.
constexpr const char* kButton0 = "SelectPanel/Window/Buttons/Button0";
constexpr const char* kButton1 = "SelectPanel/Window/Buttons/Button1";

class SelectPanelTest : public PanelTest {
protected:
    // A tap on the dimmed background, away from the window.
    void TapBackground() { app->TapScreen({20.0f, 20.0f}); }
    // Asks about the whole chain of parents, so a button also counts as hidden while its panel is
    // hidden. The path must exist, since the result of FindPath is used unchecked.
    bool ButtonShown(const char* path) { return app->FindPath(path)->ActiveInHierarchy(); }
    SelectPanel& Select() { return *panels.selectPanel; }
    std::vector<int> pressed;
    // The handler captures this fixture and samples the panel's visibility from inside the call,
    // the one moment at which the order of hiding and calling can be seen.
    SelectPanel::DelDoClick Record() {
        return [this](int index) {
            pressed.push_back(index);
            shownDuringHandler = Shown(&Select());
        };
    }
    // Starts as true, so the check for false fails both when the handler runs too early and when
    // it does not run.
    bool shownDuringHandler = true;
};

TEST_F(SelectPanelTest, TwoButtonFormLabelsBothAndReportsTheirIndexes) {
    for (const auto& [path, index] : {std::pair{kButton0, 0}, std::pair{kButton1, 1}}) {
        Select().ShowPanel("确认消耗30个碎片用以合成？", "取  消", "确  定", Record(), false);
        EXPECT_TRUE(Shown(&Select()));
        EXPECT_EQ(Select().titleText->GetText(), "温馨提示");
        EXPECT_EQ(Select().promptText->GetText(), "确认消耗30个碎片用以合成？");
        EXPECT_EQ(Select().buttonTextList[0]->GetText(), "取  消");
        EXPECT_EQ(Select().buttonTextList[1]->GetText(), "确  定");
        EXPECT_TRUE(ButtonShown(kButton0));
        EXPECT_TRUE(ButtonShown(kButton1));
        ASSERT_TRUE(app->TapPath(path));
        EXPECT_FALSE(Shown(&Select()));
        // Guards the back() call below, which needs a non-empty vector.
        ASSERT_FALSE(pressed.empty());
        EXPECT_EQ(pressed.back(), index);
        EXPECT_FALSE(shownDuringHandler);  // hidden first, then the handler runs
    }
    // Two taps, two entries: a handler called twice for one tap would show up here.
    EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(SelectPanelTest, OneButtonFormShowsOnlyTheFirstButtonWhichReportsZero) {
    // A two-button question before must not leave its second button behind.
    Select().ShowPanel("旧问题", "左", "右", nullptr, true);
    // The title is the last argument and may be left out; the two-button test sees the default
    // one.
    Select().ShowPanel("发现新版本", "更  新", Record(), false, std::string("版本更新"));
    EXPECT_EQ(Select().titleText->GetText(), "版本更新");
    EXPECT_EQ(Select().promptText->GetText(), "发现新版本");
    EXPECT_EQ(Select().buttonTextList[0]->GetText(), "更  新");
    EXPECT_TRUE(ButtonShown(kButton0));
    EXPECT_FALSE(ButtonShown(kButton1));
    EXPECT_FALSE(app->TapPath(kButton1));  // hidden: nothing there to tap
    ASSERT_TRUE(app->TapPath(kButton0));
    EXPECT_EQ(pressed, std::vector<int>{0});
    EXPECT_FALSE(Shown(&Select()));
}

TEST_F(SelectPanelTest, BackgroundTapsCloseOnlyWhenAskedAndNeverCallTheHandler) {
    const struct {
        const char* name;
        bool twoButtons;
        bool isClickBkClose;
    } cases[] = {
        {"one button, closing", false, true},
        {"one button, not closing", false, false},
        {"two buttons, closing", true, true},
        {"two buttons, not closing", true, false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that an index from one case cannot blur the next.
        pressed.clear();
        if (c.twoButtons) {
            Select().ShowPanel("问题", "取  消", "确  定", Record(), c.isClickBkClose);
        } else {
            Select().ShowPanel("问题", "确  定", Record(), c.isClickBkClose);
        }
        TapBackground();
        // The panel must stay up exactly when closing was not asked for, whichever form is shown.
        EXPECT_EQ(Shown(&Select()), !c.isClickBkClose) << c.name;
        // A tap on the window itself is not a background tap.
        if (Shown(&Select())) {
            // Reached just in the two cases that stay open; in the others the window is already
            // gone.
            ASSERT_TRUE(app->TapPath("SelectPanel/Window"));
            EXPECT_TRUE(Shown(&Select())) << c.name;
        }
        EXPECT_TRUE(pressed.empty()) << c.name;
    }
}

TEST_F(SelectPanelTest, WithoutAHandlerTheButtonAndTheBackgroundBothJustClose) {
    // An empty handler is a valid argument: the press then has nothing to report and still closes
    // the panel.
    Select().ShowPanel(std::string(GameDatas::NoRewardVedioAd), "确  定", nullptr, true);
    ASSERT_TRUE(app->TapPath(kButton0));
    EXPECT_FALSE(Shown(&Select()));
    Select().ShowPanel("未完整观看赞助商广告，无法获得奖励。", "确  定", nullptr, true);
    TapBackground();
    EXPECT_FALSE(Shown(&Select()));
}

TEST_F(SelectPanelTest, EnterPressesTheRightButtonAndEscIsABackgroundTap) {
    Select().ShowPanel("问题", "退出游戏", "我再想想", Record(), false);
    app->PressKey(SDLK_ESCAPE);
    Frames(1);
    EXPECT_TRUE(Shown(&Select()));  // background closing is off: Esc does not close either
    app->PressKey(SDLK_RETURN);
    Frames(1);
    // With two buttons Enter reports 1, the right one; the one-button form below reports 0 for the
    // same key.
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_FALSE(Shown(&Select()));

    Select().ShowPanel("问题", "确  定", Record(), true);
    app->PressKey(SDLK_RETURN);
    Frames(1);
    EXPECT_EQ(pressed, (std::vector<int>{1, 0}));
    Select().ShowPanel("问题", "确  定", Record(), true);
    app->PressKey(SDLK_ESCAPE);
    Frames(1);
    EXPECT_FALSE(Shown(&Select()));
    // Still the two entries from Enter: closing by Esc reports no index.
    EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(SelectPanelTest, AHandlerMayAskTheNextQuestionAtOnce) {
    // The handler calls ShowPanel while it is itself still running. If the panel hid itself after
    // the handler, the second question would vanish as soon as it was shown.
    Select().ShowPanel("第一问", "取  消", "确  定", [this](int) {
        Select().ShowPanel("第二问", "好", Record(), false);
    }, false);
    ASSERT_TRUE(app->TapPath(kButton1));
    EXPECT_TRUE(Shown(&Select()));
    EXPECT_EQ(Select().promptText->GetText(), "第二问");
    ASSERT_TRUE(app->TapPath(kButton0));
    // The first handler records nothing, so this single 0 comes from the second question.
    EXPECT_EQ(pressed, std::vector<int>{0});
}

TEST_F(SelectPanelTest, TheQuestionCoversTheScreenBelow) {
    engine::Node* under = app->Root().CreateChild("Under", 0);
    // The button below fills the whole screen, so a tap that slips past the panel at either spot
    // would be counted.
    under->Stretch();
    under->AddComponent<engine::Image>();
    int taps = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&taps] { ++taps; });
    Select().ShowPanel("问题", "确  定", nullptr, false);
    // Background closing is off, so the panel is still up for the tap on its window that follows.
    TapBackground();
    ASSERT_TRUE(app->TapPath("SelectPanel/Window"));
    EXPECT_EQ(taps, 0);
}

}  // namespace
