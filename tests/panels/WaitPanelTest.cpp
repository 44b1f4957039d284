/*
 * Checks that the wait panel keeps taps from what lies below it, by counting the taps that reach a
 * full-screen button underneath.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {

using panelstest::PanelTest;

TEST_F(PanelTest, TheWaitPanelCoversTheScreenUntilTheCallerHidesIt) {
    engine::Node* under = app->Root().CreateChild("Under", 0);
    under->Stretch();
    under->AddComponent<engine::Image>();
    int taps = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&taps] { ++taps; });

    WaitPanel& wait = *panels.waitPanel;
    wait.ShowPanel();
    EXPECT_TRUE(Shown(&wait));
    EXPECT_TRUE(wait.loadingHolder->ActiveInHierarchy());
    Frames(120);  // it stays as long as the wait lasts
    EXPECT_TRUE(Shown(&wait));
    EXPECT_NE(wait.loadingText->GetText().find("正在连接服务器"), std::string::npos);
    // The same point is tapped twice. The count stays 0 while the panel is up and becomes 1 after
    // HidePanel, which proves that the button could be hit all along.
    app->TapScreen({480.0f, 270.0f});
    EXPECT_EQ(taps, 0);
    wait.HidePanel();
    app->TapScreen({480.0f, 270.0f});
    EXPECT_EQ(taps, 1);
}

}  // namespace
